/*
 * Checks the PDF layout blocks at two depths. Geometry tests ask blocks for sizes or paginate a
 * layout and inspect the placed rectangles, in points; the others render a whole file and read
 * back its text, fonts, images or QR codes. They share one fixture, created before the first test,
 * which supplies the fonts, the layout context and a folder for the read-back.
 */
#include "core/pdf/pdf_box_block.h"
#include "core/pdf/pdf_font_registration.h"
#include "core/pdf/pdf_image_block.h"
#include "core/pdf/pdf_jpeg_pass_through.h"
#include "core/pdf/pdf_page_layout.h"
#include "core/pdf/pdf_stack_blocks.h"
#include "core/pdf/pdf_table_block.h"
#include "core/pdf/pdf_text_block.h"
#include "support/pdf_layout_fixture.h"
#include "support/pdf_read_back.h"

#include <QBuffer>
#include <QTest>

#include <memory>

using namespace kelmor;
using namespace kelmor::pdf;

namespace {

// Numbers from 1, so a count of 3 gives line-1, line-2 and line-3 on separate lines. No item
// contains a space, which lets tests split extracted text at whitespace and get the items back
// whole.
QString numberedLines(int count, const QString &prefix = QStringLiteral("line"))
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("%1-%2").arg(prefix).arg(i));
    return lines.join(QLatin1Char('\n'));
}

// A table of `rows` single-line rows, each `height` high.
BlockPtr fixedRowsTable(int rows, qreal height)
{
    QList<TableRow> tableRows;
    for (int i = 0; i < rows; ++i) {
        TableCell cell;
        cell.content = space(height);
        tableRows.append(TableRow{{cell}, std::nullopt});
    }
    return std::make_shared<TableBlock>(QList<TableColumn>{TableColumn::weighted(1)}, tableRows);
}

// The footer is a function of the page context, because its text needs the page number and the
// total. The word is captured by value, as the function outlives this call.
PageFrame frameWithFooter(const QString &word)
{
    PageFrame frame;
    frame.margins = QMarginsF(40, 40, 40, 40);
    frame.footerGap = 6;
    frame.footer = [word](const PageContext &page) {
        return text(QStringLiteral("%1 %2 of %3").arg(word).arg(page.pageNumber).arg(page.pageCount),
                    TextStyle{9, false, Qt::darkGray}, HAlign::Right);
    };
    return frame;
}

} // namespace

class TestPdfLayout : public QObject {
    Q_OBJECT

private:
    // Owns what m_context points into, so it must live as long as any test uses the context.
    std::unique_ptr<test::PdfLayoutFixture> m_pdf;
    // Borrowed from m_pdf and null until initTestCase has run.
    LayoutContext *m_context = nullptr;

    // Lays out without writing a file, for tests that need just the rectangles.
    QList<LaidOutPage> paginate(const PdfPageLayout &layout) { return layout.paginate(*m_context); }
    // Takes the full route: writes the PDF to bytes and opens them again, so checks see what a
    // reader of the file would.
    test::PdfReadBack render(const PdfPageLayout &layout)
    {
        return test::PdfReadBack::fromBytes(layout.render(m_pdf->fonts(), QStringLiteral("test")), m_pdf->folder());
    }

private slots:
    void initTestCase()
    {
        // Qt Test calls initTestCase once before the other tests. The fixture comes first, since
        // the context is taken from it.
        m_pdf = std::make_unique<test::PdfLayoutFixture>();
        m_context = &m_pdf->context();
    }

    void fontsThatAreNoFontsAreRefused()
    {
        QVERIFY_THROWS_EXCEPTION(PdfLayoutError, RegisteredFonts(QByteArray("not a font"), QByteArray("nor this")));
    }

    // Each index describes one column by a fixed width and a weight; a fixed width of 0 marks a
    // column that lives on its weight.
    void columnWidths_data()
    {
        QTest::addColumn<QList<qreal>>("fixed");
        QTest::addColumn<QList<qreal>>("weights");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QList<qreal>>("expected");
        // The weights add up to 4, so 400 gives 100 per unit: 115 and 285.
        QTest::newRow("weights share the width") << QList<qreal>{0, 0} << QList<qreal>{1.15, 2.85} << 400.0
                                                 << QList<qreal>{115, 285};
        // 636 less the fixed 26 leaves 610 for weights totalling 6.1, again 100 per unit.
        QTest::newRow("fixed first, weights share the rest")
            << QList<qreal>{26, 0, 0, 0, 0} << QList<qreal>{0, 1.2, 2.8, 1.1, 1.0} << 636.0
            << QList<qreal>{26, 120, 280, 110, 100};
        // The remainder would be 200 - 300, below zero; the weighted column must get 0 rather than
        // a negative width, and the fixed one is not shrunk.
        QTest::newRow("fixed wider than the table leaves weights nothing")
            << QList<qreal>{300, 0} << QList<qreal>{0, 1} << 200.0 << QList<qreal>{300, 0};
    }

    void columnWidths()
    {
        QFETCH(QList<qreal>, fixed);
        QFETCH(QList<qreal>, weights);
        QFETCH(qreal, width);
        QFETCH(QList<qreal>, expected);
        QList<TableColumn> columns;
        for (qsizetype i = 0; i < fixed.size(); ++i)
            columns.append(TableColumn{fixed[i], weights[i]});
        const QList<qreal> widths = TableBlock(columns, {}).columnWidths(width);
        QCOMPARE(widths.size(), expected.size());
        // Shares of fractional weights are not exact in floating point, hence the tolerance.
        for (qsizetype i = 0; i < widths.size(); ++i)
            QVERIFY2(qAbs(widths[i] - expected[i]) < 1e-6, qPrintable(QString::number(widths[i])));
    }

    void textWrapsOnlyWhenNarrowerThanItsNaturalWidth()
    {
        TextBlock block(QStringLiteral("Акт осмотра техники and some words"), TextStyle{12, true});
        const qreal natural = block.naturalWidth(*m_context);
        QVERIFY(natural > 50);
        // Exactly the natural width must still hold the text on one line; a rounding slip here
        // would wrap text in boxes sized to fit it.
        QCOMPARE(block.lineCount(*m_context, natural), 1);
        QVERIFY(block.lineCount(*m_context, natural / 2) >= 2);
        const qreal oneLine = block.height(*m_context, natural);
        QVERIFY(block.height(*m_context, natural / 2) >= 2 * oneLine - 0.01);
        // A hard line break starts a line; an empty text is one line high.
        QCOMPARE(TextBlock(QStringLiteral("a\nb\r\nc")).lineCount(*m_context, 300), 3);
        QVERIFY(TextBlock(QString()).height(*m_context, 300) > 10);
    }

    void cellsKeepTheirHeightsAndRowsTakeTheTallest()
    {
        // Row one is 40 of content plus insets of 6 above and below, 52, which beats its
        // neighbour. In row two the content of 10 is raised to the minimum height of 30.
        TableCell tall;
        tall.content = space(40);
        tall.inset = QMarginsF(6, 6, 6, 6);
        TableCell small;
        small.content = space(10);
        small.minHeight = 30;
        TableBlock table({TableColumn::weighted(1), TableColumn::weighted(1)},
                         {TableRow{{tall, small}, std::nullopt}, TableRow{{small, small}, std::nullopt}});
        QCOMPARE(table.rowHeights(*m_context, 200), (QList<qreal>{52, 30}));
    }

    void rowsSpreadTheirChildrenOverTheWholeWidth()
    {
        auto left = box();
        left->setWidth(180).setHeight(72);
        auto right = box();
        right->setWidth(82).setHeight(82);
        ColumnBlock page({row({{left, 0}, {right, 0}}, MainAlign::SpaceBetween)});
        // The children need 180 + 82 = 262, but the spread row must take all 500, or there would
        // be no free space to put between them.
        QCOMPARE(page.childRects(*m_context, QRectF(0, 0, 500, 800)).first().width(), 500.0);
        // Asked for its own size, a row adds the widths, 262, and takes the larger height, 82
        // rather than 72.
        RowBlock packed({{left, 0}, {right, 0}});
        QCOMPARE(packed.naturalWidth(*m_context), 262.0);
        QCOMPARE(packed.height(*m_context, 500), 82.0);
    }

    void flexibleSpacesShareTheFreeHeight()
    {
        ColumnBlock page({space(100), flexSpace(), space(50), flexSpace(), space(30)});
        // The fixed spaces use 180 of 700, and the remaining 520 is split into two shares of 260,
        // so the last child ends exactly at the bottom.
        const QList<QRectF> rects = page.childRects(*m_context, QRectF(0, 0, 300, 700));
        QCOMPARE(rects[1].height(), 260.0);
        QCOMPARE(rects[3].height(), 260.0);
        QCOMPARE(rects[4].bottom(), 700.0);
        // In a flow the same column takes only what it needs.
        QCOMPARE(page.height(*m_context, 300), 180.0);
    }

    void conditionalBreakMovesContentWhenTooLittleIsFree_data()
    {
        QTest::addColumn<qreal>("used");
        QTest::addColumn<bool>("breaks");
        // The page has 841.89 - 80 = 761.89 of room; the footer takes its line and 6.
        QTest::newRow("plenty free") << 100.0 << false;
        QTest::newRow("just enough free") << 400.0 << false;
        // 761.89 - 6 - 620 leaves 135.89 even before the footer's own line is taken off, already
        // under the 144 the break asks for.
        QTest::newRow("too little free") << 620.0 << true;
    }

    void conditionalBreakMovesContentWhenTooLittleIsFree()
    {
        QFETCH(qreal, used);
        QFETCH(bool, breaks);
        PdfPageLayout layout;
        const PageFrame frame = frameWithFooter(QStringLiteral("Page"));
        layout.addFlow(frame, {space(used), conditionalBreak(144), text(QStringLiteral("heading"))});
        const QList<LaidOutPage> pages = paginate(layout);
        // Measured from the laid-out page, because the height of the footer line depends on the
        // font.
        const qreal footer = pages.first().footerRect.height();
        const qreal free = 841.89 - 80 - footer - 6 - used;
        // Checks the row's own expectation first: if font metrics or margins shift a case across
        // the limit, this fails instead of the page count below.
        QCOMPARE(free < 144, breaks);
        QCOMPARE(pages.size(), breaks ? 2 : 1);
        // After a break the heading sits at the top margin, 40. Without one it follows the space
        // directly, so the conditional break itself takes up no height.
        QCOMPARE(pages.last().blocks.last().rect.top(), breaks ? 40.0 : 40.0 + used);
    }

    void pageBreakStartsAPageButNeverAnEmptyOne()
    {
        PdfPageLayout layout;
        // The leading break meets an empty page and the second of the pair meets a page just
        // started; neither may add a page, so two texts give two pages.
        layout.addFlow(frameWithFooter(QStringLiteral("Page")),
                       {pageBreak(), text(QStringLiteral("one")), pageBreak(), pageBreak(), text(QStringLiteral("two"))});
        QCOMPARE(paginate(layout).size(), 2);
    }

    void tablesBreakBetweenRows()
    {
        PdfPageLayout layout;
        layout.addFlow(PageFrame{QMarginsF(40, 40, 40, 40), {}, 0}, {space(700), fixedRowsTable(30, 50)});
        const QList<LaidOutPage> pages = paginate(layout);
        // 761.89 per page: 1 row after the 700, then 15 rows a page.
        QCOMPARE(pages.size(), 3);
        int rows = 0;
        for (const LaidOutPage &page : pages) {
            for (const PlacedBlock &placed : page.blocks) {
                // A split table arrives as a TableBlock on each page, holding that page's share of
                // the rows. The cast passes over the leading space.
                if (auto *table = dynamic_cast<TableBlock *>(placed.block.get())) {
                    // A height of exactly 50 per row shows that rows were moved whole, not cut.
                    QCOMPARE(placed.rect.height(), 50.0 * table->rows().size());
                    QVERIFY(placed.rect.bottom() <= 841.89 - 40 + 0.001);
                    rows += int(table->rows().size());
                }
            }
        }
        // 1 + 15 + 14: no row is lost or repeated at a page boundary.
        QCOMPARE(rows, 30);
    }

    // One row of 150 lines cannot fit on a page, so the break has to fall inside the row, between
    // lines of the value cell.
    void aRowTallerThanAPageIsSplitBetweenItsLines()
    {
        TableCell label;
        label.content = text(QStringLiteral("Description"), TextStyle{12, true});
        label.inset = QMarginsF(6, 6, 6, 6);
        label.fill = QColor(0xF5, 0xF5, 0xF5);
        label.fillRow = true;
        TableCell value;
        value.content = text(numberedLines(150));
        value.inset = QMarginsF(6, 6, 6, 6);
        auto table = std::make_shared<TableBlock>(QList<TableColumn>{TableColumn::weighted(1), TableColumn::weighted(3)},
                                                  QList<TableRow>{TableRow{{label, value}, std::nullopt}},
                                                  TableBorder{0.6, Qt::gray});
        PdfPageLayout layout;
        layout.addFlow(frameWithFooter(QStringLiteral("Page")), {text(QStringLiteral("before")), table,
                                                                 text(QStringLiteral("after"))});
        const test::PdfReadBack pdf = render(layout);
        QVERIFY(pdf.pageCount() >= 3);
        // The row starts right under the text before it: the first page is not left nearly empty.
        const QStringList firstPage =
            pdf.pageText(1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        QVERIFY(firstPage.contains(QStringLiteral("before")));
        QVERIFY(firstPage.contains(QStringLiteral("line-1")));
        const QStringList words = pdf.allText().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        QStringList lines;
        // The prefix filters out the footer words and the other texts, leaving the value cell's
        // lines in reading order.
        for (const QString &word : words) {
            if (word.startsWith(QLatin1String("line-")))
                lines.append(word);
        }
        // Comparing the full ordered list catches a line dropped, doubled or cut in two where the
        // row crosses pages.
        QCOMPARE(lines, numberedLines(150).split(QLatin1Char('\n')));
        // The label belongs to the first part of the row and is not drawn again on the pages that
        // continue it.
        QCOMPARE(words.count(QStringLiteral("Description")), 1);
        QVERIFY(words.indexOf(QStringLiteral("after")) > words.indexOf(QStringLiteral("line-150")));
    }

    void aLongParagraphFlowsOverPages()
    {
        PdfPageLayout layout;
        layout.addFlow(frameWithFooter(QStringLiteral("Page")), {text(numberedLines(120, QStringLiteral("para")))});
        const QList<LaidOutPage> pages = paginate(layout);
        QVERIFY(pages.size() >= 2);
        // Each piece must end above the footer's top edge, so the paragraph is cut to the room
        // left by the footer and not to the bottom margin; 0.001 allows for rounding.
        for (const LaidOutPage &page : pages) {
            for (const PlacedBlock &placed : page.blocks)
                QVERIFY(placed.rect.bottom() <= page.footerRect.top() + 0.001);
        }
    }

    void contentThatCannotBeSplitAndIsTallerThanAPageFails()
    {
        PdfPageLayout layout;
        auto tall = box();
        // 900 exceeds the 761.89 between the margins, and an empty box has no place to be cut.
        // Moving it to a fresh page would not help, so the layout has to throw.
        tall->setHeight(900);
        layout.addFlow(PageFrame{QMarginsF(40, 40, 40, 40), {}, 0}, {tall});
        QVERIFY_THROWS_EXCEPTION(PdfLayoutError, paginate(layout));
    }

    // The cover has no footer but still counts, so the flow's first footer reads 2. The total
    // compared is the page count of the finished file, which covers single pages and flows
    // together.
    void footersCountEveryPageOfTheFile()
    {
        PdfPageLayout layout;
        layout.addSinglePage(QMarginsF(40, 40, 40, 40),
                             column({text(QStringLiteral("Cover")), flexSpace(), text(QStringLiteral("bottom"))}));
        layout.addFlow(frameWithFooter(QStringLiteral("Seite")), {text(numberedLines(110)), pageBreak(),
                                                                  text(QStringLiteral("last page"))});
        const test::PdfReadBack pdf = render(layout);
        const int count = pdf.pageCount();
        QVERIFY(count >= 3);
        QVERIFY(!pdf.pageText(1).contains(QStringLiteral("Seite")));
        for (int page = 2; page <= count; ++page)
            QCOMPARE(pdf.pageLines(page).last(), QStringLiteral("Seite %1 of %2").arg(page).arg(count));
        // The cover's flexible space pushed its last line to the foot of the page.
        QCOMPARE(pdf.pageLines(1), (QStringList{QStringLiteral("Cover"), QStringLiteral("bottom")}));
    }

    void textReadsBackAsTypedWithoutLigatures()
    {
        // Serial numbers and ids are copied out of the PDF: "ff", "fi" and "fl" must stay
        // two letters each, in both faces.
        const QString typed = QStringLiteral("ffa1e-official-fluid WVWZZZ1Kffi");
        PdfPageLayout layout;
        layout.addFlow(PageFrame{QMarginsF(40, 40, 40, 40), {}, 0},
                       {text(typed), text(typed, TextStyle{12, true})});
        // One line per face, regular then bold, and both must match the typed text exactly.
        QCOMPARE(render(layout).pageLines(1), (QStringList{typed, typed}));
    }

    void bothFacesAreEmbedded()
    {
        PdfPageLayout layout;
        layout.addFlow(PageFrame{QMarginsF(40, 40, 40, 40), {}, 0},
                       {text(QStringLiteral("Обычный")), text(QStringLiteral("Жирный"), TextStyle{12, true})});
        const QStringList fonts = render(layout).embeddedFonts();
        // Two texts in two weights give two fonts, one for each face; the Cyrillic letters add no
        // fallback font.
        QCOMPARE(fonts.size(), 2);
        for (const QString &font : fonts) {
            QVERIFY2(font.endsWith(QLatin1String(" yes")), qPrintable(font));
            QVERIFY2(font.contains(QLatin1String("DejaVuSans")), qPrintable(font));
        }
    }

    void imagesFitTheirBoxWithTheirAspectKept()
    {
        QImage wide(400, 100, QImage::Format_RGB32);
        wide.fill(Qt::red);
        ImageBlock block{PdfImage(wide), 180, 72, HAlign::Left, VAlign::Center};
        // The scale is the smaller of 180/400 and 72/100, which is 0.45, so the picture becomes
        // 180 by 45. The spare height of 27 is halved, putting its top at 13.5.
        QCOMPARE(block.imageRect(QRectF(0, 0, 180, 72)), QRectF(0, 13.5, 180, 45));
        // Without explicit alignment the picture is centred: scale 1.15 gives 460 by 115, and (260
        // - 115) / 2 is 72.5.
        ImageBlock centred{PdfImage(wide), 460, 260};
        QCOMPARE(centred.imageRect(QRectF(0, 0, 460, 260)), QRectF(0, 72.5, 460, 115));
    }

    void jpegPhotographsKeepTheirBytes()
    {
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(QColor(30, 120, 200));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // Encoded in memory so the test holds the exact bytes to look for in the PDF later. The
        // pixel size is handed over separately from them.
        picture.save(&buffer, "JPEG", 75);
        const PdfImage photo = PdfImage::jpeg(jpeg, picture.size());

        PdfPageLayout layout;
        layout.addFlow(PageFrame{QMarginsF(40, 40, 40, 40), {}, 0},
                       {image(photo, 460, 260), pageBreak(), image(photo, 200, 100)});
        const QByteArray bytes = layout.render(m_pdf->fonts(), QStringLiteral("photos"));
        // The very bytes, once, although the photograph is on two pages.
        QCOMPARE(bytes.count(jpeg), 1);
        const test::PdfReadBack pdf = test::PdfReadBack::fromBytes(bytes, m_pdf->folder());
        // An empty warning text shows that the file stays well formed with the original JPEG bytes
        // inside it.
        QCOMPARE(pdf.readerWarnings(), QString());
        // Both pages report the full 800 by 600, whatever size the picture is drawn at.
        QCOMPARE(pdf.imageSizes(), (QList<QSize>{QSize(800, 600), QSize(800, 600)}));
        const QImage page = pdf.renderPage(2);
        // Points are turned into pixels at 50 per inch. The 200 by 100 box starts at the margins,
        // so its centre is at 140, 90 in points, which is pixel 97, 62.
        const QRgb centre = page.pixel(int((40 + 100) * 50 / 72.0), int((40 + 50) * 50 / 72.0));
        // JPEG is lossy, so each channel may be off by a little under 20. Checking blue and red
        // together also catches swapped channels, which would give 30 and 200.
        QVERIFY2(qAbs(qBlue(centre) - 200) < 20 && qAbs(qRed(centre) - 30) < 20, qPrintable(QColor(centre).name()));

        // A file not laid out as expected is left alone.
        JpegPassThrough passThrough;
        passThrough.standIn(photo);
        // With a photograph registered but no cross-reference table to work from, apply has to
        // report false.
        QVERIFY(!passThrough.apply(QByteArray("%PDF-1.4 no cross-reference table")));
    }

    void qrCodesDecodeToTheirText()
    {
        PdfPageLayout layout;
        // The code is drawn 82 points wide and decoded from the finished page, so the test covers
        // legibility at that size as well as the encoding.
        layout.addFlow(PageFrame{QMarginsF(40, 40, 40, 40), {}, 0},
                       {std::make_shared<QrBlock>(QStringLiteral("https://example.test/v/abc"), 82)});
        QCOMPARE(render(layout).qrCodes(1), QStringList{QStringLiteral("https://example.test/v/abc")});
    }
};

// Unlike a test of plain bytes, this one needs the GUI application object, because fonts are
// registered and text is measured through Qt.
QTEST_MAIN(TestPdfLayout)
#include "test_pdf_layout.moc"
