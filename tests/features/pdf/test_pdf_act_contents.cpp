#include "core/pdf/pdf_box_block.h"
#include "core/pdf/pdf_page_layout.h"
#include "core/pdf/pdf_stack_blocks.h"
#include "core/pdf/pdf_text_block.h"
#include "features/pdf/data/pdf_act_layout.h"
#include "support/pdf_layout_fixture.h"
#include "support/pdf_read_back.h"

#include <QTest>

#include <memory>

using namespace kelmor;
using namespace kelmor::pdf;

Q_DECLARE_METATYPE(QList<QList<int>>)

namespace {

const QDateTime kCreated(QDate(2025, 3, 10), QTime(9, 30));

PdfImage solidImage(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return PdfImage(image);
}

PdfPhoto portrait() { return PdfPhoto{solidImage(QSize(300, 400), QColor(30, 120, 200)), false, std::nullopt}; }
PdfPhoto landscape() { return PdfPhoto{solidImage(QSize(400, 300), QColor(200, 60, 40)), true, std::nullopt}; }
PdfPhoto missing(const QString &id) { return PdfPhoto{PdfImage(), true, id}; }

Defect defect(qint64 number, const QString &description, std::optional<QString> severity = std::nullopt)
{
    Defect result;
    result.id = QStringLiteral("defect-%1").arg(number);
    result.number = number;
    result.description = description;
    result.severity = std::move(severity);
    return result;
}

Signature signature(const QString &id, const QString &type, const QString &name, std::optional<QString> position,
                    std::optional<QDateTime> signedAt = std::nullopt)
{
    Signature result;
    result.id = id;
    result.signatureType = type;
    result.personName = name;
    result.personPosition = std::move(position);
    result.signedAt = std::move(signedAt);
    return result;
}

PdfInputs inputsFor(DocumentType type, const QString &language)
{
    PdfInputs inputs;
    inputs.document.documentType = type;
    inputs.document.documentNumber = QStringLiteral("DR-1");
    inputs.document.createdAt = kCreated;
    inputs.labels = PdfLabels(language);
    inputs.title = QStringLiteral("Act");
    return inputs;
}

// The non-empty lines of every page in page order, the body pages' footers left out.
QStringList allLines(const test::PdfReadBack &pdf)
{
    QStringList lines = pdf.pageLines(1);
    for (int page = 2, pages = pdf.pageCount(); page <= pages; ++page)
        lines.append(pdf.pageLines(page).mid(0, pdf.pageLines(page).size() - 1));
    return lines;
}

// The words of a line, so that column spacing from the layout does not matter.
QString words(const QString &line)
{
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

QStringList wordLines(const QStringList &lines)
{
    QStringList result;
    for (const QString &line : lines)
        result.append(words(line));
    return result;
}

// The sorted words of the signature table's body: the lines after its header, the
// page's footer left out. Cells that wrap may interleave their lines, words stay.
QStringList signatureWords(const QStringList &lines, qsizetype header)
{
    QStringList result = lines.mid(header + 1, lines.size() - header - 2).join(QLatin1Char(' ')).split(
        QLatin1Char(' '), Qt::SkipEmptyParts);
    result.sort();
    return result;
}

QStringList sortedWords(const QString &text)
{
    QStringList result = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    result.sort();
    return result;
}

// Horizontal runs of at least `minLength` pixels near `color`, counted once per line
// of consecutive pixel rows.
int horizontalRules(const QImage &page, const QColor &color, int minLength)
{
    int rules = 0;
    bool previous = false;
    for (int y = 0; y < page.height(); ++y) {
        int run = 0;
        int longest = 0;
        for (int x = 0; x < page.width(); ++x) {
            const QColor p = page.pixelColor(x, y);
            const bool near = qAbs(p.red() - color.red()) < 30 && qAbs(p.green() - color.green()) < 30 &&
                              qAbs(p.blue() - color.blue()) < 30;
            run = near ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        const bool rule = longest >= minLength;
        if (rule && !previous)
            ++rules;
        previous = rule;
    }
    return rules;
}

} // namespace

class TestPdfActContents : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::PdfLayoutFixture> m_pdf;
    LayoutContext *m_context = nullptr;

    test::PdfReadBack render(const PdfInputs &inputs)
    {
        PdfPageLayout layout;
        const PdfActLayout act(inputs);
        act.addTo(layout);
        return m_pdf->render(layout, inputs.title);
    }

    // The page (1-based) on which `block` was placed as a block of the flow, or 0.
    static int pageOf(const QList<LaidOutPage> &pages, const BlockPtr &block)
    {
        for (qsizetype i = 0; i < pages.size(); ++i) {
            for (const PlacedBlock &placed : pages[i].blocks) {
                if (placed.block == block)
                    return int(i) + 1;
            }
        }
        return 0;
    }

private slots:
    void initTestCase()
    {
        m_pdf = std::make_unique<test::PdfLayoutFixture>();
        m_context = &m_pdf->context();
    }

    void photoLayoutRows_data()
    {
        QTest::addColumn<QList<bool>>("landscape");
        QTest::addColumn<QList<QList<int>>>("rows");
        const bool L = true;
        const bool P = false;
        QTest::newRow("none") << QList<bool>{} << QList<QList<int>>{};
        QTest::newRow("one portrait") << QList<bool>{P} << QList<QList<int>>{{0}};
        QTest::newRow("three portraits pair the first two")
            << QList<bool>{P, P, P} << QList<QList<int>>{{0, 1}, {2}};
        QTest::newRow("a landscape breaks a pair")
            << QList<bool>{P, L, P, P} << QList<QList<int>>{{0}, {1}, {2, 3}};
        QTest::newRow("four portraits make two pairs")
            << QList<bool>{P, P, P, P} << QList<QList<int>>{{0, 1}, {2, 3}};
        QTest::newRow("landscapes stand alone") << QList<bool>{L, L} << QList<QList<int>>{{0}, {1}};
        QTest::newRow("portrait before a landscape stands alone")
            << QList<bool>{L, P, L, P} << QList<QList<int>>{{0}, {1}, {2}, {3}};
    }

    void photoLayoutRows()
    {
        QFETCH(QList<bool>, landscape);
        QFETCH(QList<QList<int>>, rows);
        QCOMPARE(PdfActLayout::photoLayoutRows(landscape), rows);
    }

    void photoBoxSizes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("paired");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("single landscape") << "landscape" << false << QSizeF(460, 260);
        QTest::newRow("single portrait") << "portrait" << false << QSizeF(460, 280);
        QTest::newRow("paired portrait") << "portrait" << true << QSizeF(210, 280);
        QTest::newRow("unavailable") << "missing" << false << QSizeF(460, 260);
    }

    void photoBoxSizes()
    {
        QFETCH(QString, kind);
        QFETCH(bool, paired);
        QFETCH(QSizeF, size);
        const PdfInputs inputs = inputsFor(DocumentType::DefectReport, QStringLiteral("en"));
        const PdfActLayout act(inputs);
        const PdfPhoto photo = kind == QLatin1String("landscape") ? landscape()
                               : kind == QLatin1String("portrait") ? portrait()
                                                                   : missing(QStringLiteral("p1"));
        const BlockPtr box = act.photoBox(photo, paired);
        QCOMPARE(QSizeF(box->naturalWidth(*m_context), box->height(*m_context, 511)), size);
    }

    void threePortraitsGiveAPairAndASingle()
    {
        const PdfInputs inputs = inputsFor(DocumentType::DefectReport, QStringLiteral("en"));
        const PdfActLayout act(inputs);
        const QList<BlockPtr> blocks = act.photoGroup({portrait(), portrait(), portrait()}, QStringLiteral("After wash"));
        // Pair, 8 of space, single, 8 of space, the comment.
        QCOMPARE(blocks.size(), 5);
        auto *pair = dynamic_cast<RowBlock *>(blocks[0].get());
        QVERIFY(pair);
        QCOMPARE(pair->childWidths(*m_context, 511), (QList<qreal>{210, 10, 210}));
        QCOMPARE(pair->height(*m_context, 511), 280.0);
        QCOMPARE(blocks[1]->height(*m_context, 511), 8.0);
        QCOMPARE(blocks[2]->height(*m_context, 511), 280.0);
    }

    void headingGuardsAskForTheFirstPhotograph_data()
    {
        QTest::addColumn<bool>("isDefect");
        QTest::addColumn<QString>("firstPhoto");
        QTest::addColumn<qreal>("required");
        QTest::newRow("defect without photos") << true << "" << 160.0;
        QTest::newRow("defect, landscape first") << true << "landscape" << 160.0 + 268;
        QTest::newRow("defect, portrait first") << true << "portrait" << 160.0 + 288;
        QTest::newRow("defect, unavailable first") << true << "missing" << 160.0 + 268;
        QTest::newRow("stage without photos") << false << "" << 72.0;
        QTest::newRow("stage, landscape first") << false << "landscape" << 72.0 + 268;
        QTest::newRow("stage, portrait first") << false << "portrait" << 72.0 + 288;
    }

    void headingGuardsAskForTheFirstPhotograph()
    {
        QFETCH(bool, isDefect);
        QFETCH(QString, firstPhoto);
        QFETCH(qreal, required);
        const PdfInputs inputs = inputsFor(DocumentType::DefectReport, QStringLiteral("en"));
        const PdfActLayout act(inputs);
        QList<PdfPhoto> photos;
        if (firstPhoto == QLatin1String("landscape"))
            photos = {landscape(), portrait()};
        else if (firstPhoto == QLatin1String("portrait"))
            photos = {portrait(), landscape()};
        else if (firstPhoto == QLatin1String("missing"))
            photos = {missing(QStringLiteral("gone")), portrait()};
        InspectionStage stage;
        stage.number = 2;
        stage.title = QStringLiteral("Hydraulic system");

        const qreal pageContent = kA4Height - 80;
        for (const qreal slack : {1.0, -1.0}) {
            const QList<BlockPtr> detail = isDefect ? act.defectDetail(defect(3, QStringLiteral("Leak")), photos)
                                                    : act.stageDetail(stage, photos);
            auto *heading = dynamic_cast<TextBlock *>(detail[1].get());
            QVERIFY(heading);
            QCOMPARE(heading->text(), isDefect ? QStringLiteral("Defect 3") : QStringLiteral("2. Hydraulic system"));
            PdfPageLayout layout;
            QList<BlockPtr> flow{space(pageContent - required - slack)};
            flow.append(detail);
            layout.addFlow(PageFrame{QMarginsF(40, 40, 40, 40), {}, 0}, flow);
            const QList<LaidOutPage> pages = layout.paginate(*m_context);
            // With one point more free than asked the heading stays; one less moves it.
            QCOMPARE(pageOf(pages, detail[1]), slack > 0 ? 1 : 2);
        }
    }

    void aDefectReportPrintsItsSummaryAndDetails_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("summaryHeader");
        QTest::addColumn<QString>("defectHeading");
        QTest::addColumn<QString>("noPhotos");
        QTest::newRow("en") << "en" << QStringList{"#", "Category", "Description", "Severity", "Photos"} << "Defect"
                            << "No photos";
        QTest::newRow("ru") << "ru" << QStringList{"#", "Категория", "Описание", "Критичность", "Фото"} << "Дефект"
                            << "Нет фотографий";
    }

    void aDefectReportPrintsItsSummaryAndDetails()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, summaryHeader);
        QFETCH(QString, defectHeading);
        QFETCH(QString, noPhotos);
        PdfInputs inputs = inputsFor(DocumentType::DefectReport, language);
        Defect first = defect(1, QStringLiteral("Rod scratched"), QStringLiteral("high"));
        first.category = QStringLiteral("Cylinder");
        first.recommendation = QStringLiteral("Replace rod");
        const Defect second = defect(2, QStringLiteral("Seal worn"));
        inputs.defects = {first, second};
        inputs.defectPhotos.insert(first.id, {portrait(), portrait(), portrait()});
        inputs.defectPhotos.insert(second.id, {missing(QStringLiteral("photo-row-7"))});
        const test::PdfReadBack pdf = render(inputs);
        const QStringList lines = wordLines(allLines(pdf));
        const PdfLabels &labels = inputs.labels;

        const qsizetype header = lines.indexOf(summaryHeader.join(QLatin1Char(' ')));
        QVERIFY2(header > 0, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines[header + 1],
                 QStringLiteral("1 Cylinder Rod scratched %1 3").arg(labels.severityValue(QStringLiteral("high"))));
        QCOMPARE(lines[header + 2], QStringLiteral("2 - Seal worn - 1"));

        const qsizetype firstDetail = lines.indexOf(defectHeading + QStringLiteral(" 1"), header);
        const qsizetype secondDetail = lines.indexOf(defectHeading + QStringLiteral(" 2"), firstDetail);
        QVERIFY(firstDetail > header && secondDetail > firstDetail);
        QVERIFY(lines.mid(firstDetail, secondDetail - firstDetail)
                    .contains(labels.recommendation() + QStringLiteral(" Replace rod")));
        QVERIFY(lines.mid(secondDetail).contains(labels.recommendation() + QStringLiteral(" -")));
        // The unavailable photograph prints its placeholder with the row id.
        const qsizetype placeholder = lines.indexOf(labels.photoUnavailable(), secondDetail);
        QVERIFY(placeholder > secondDetail);
        QCOMPARE(lines[placeholder + 1], QStringLiteral("photo-row-7"));
        // Only the general photographs (none here) show the no-photos paragraph.
        QCOMPARE(lines.count(noPhotos), 1);
        // Three photographs embedded, none for the unavailable one.
        QCOMPARE(pdf.imageSizes().size(), 3);
        QCOMPARE(pdf.readerWarnings(), QString());
    }

    void aDefectReportWithoutDefectsShowsADash()
    {
        const PdfInputs inputs = inputsFor(DocumentType::DefectReport, QStringLiteral("en"));
        const QStringList lines = wordLines(allLines(render(inputs)));
        const qsizetype summary = lines.indexOf(QStringLiteral("4 Defects Summary Table"));
        QVERIFY(summary > 0);
        QCOMPARE(lines.mid(summary + 1, 3),
                 (QStringList{QStringLiteral("-"), QStringLiteral("5 Defect Details"), QStringLiteral("6 Conclusion")}));
    }

    void severitiesPrintTranslatedOrAsStored_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QVariant>("severity");
        QTest::addColumn<QString>("shown");
        QTest::newRow("critical ru") << "ru" << QVariant(QStringLiteral("critical")) << "Критическая";
        QTest::newRow("critical en") << "en" << QVariant(QStringLiteral("critical")) << "Critical";
        QTest::newRow("high ru") << "ru" << QVariant(QStringLiteral("high")) << "Высокая";
        QTest::newRow("medium en") << "en" << QVariant(QStringLiteral("medium")) << "Medium";
        QTest::newRow("low ru") << "ru" << QVariant(QStringLiteral("low")) << "Низкая";
        QTest::newRow("none") << "en" << QVariant(QStringLiteral("none")) << "-";
        QTest::newRow("empty") << "ru" << QVariant(QStringLiteral("")) << "-";
        QTest::newRow("null") << "en" << QVariant() << "-";
        QTest::newRow("unknown key as stored") << "en" << QVariant(QStringLiteral("urgent")) << "urgent";
        QTest::newRow("keys match exactly") << "en" << QVariant(QStringLiteral("Critical")) << "Critical";
    }

    void severitiesPrintTranslatedOrAsStored()
    {
        QFETCH(QString, language);
        QFETCH(QVariant, severity);
        QFETCH(QString, shown);
        PdfInputs inputs = inputsFor(DocumentType::DefectReport, language);
        inputs.defects = {defect(4, QStringLiteral("Leak"), severity.isNull() ? std::nullopt
                                                                              : std::optional(severity.toString()))};
        const QStringList lines = wordLines(allLines(render(inputs)));
        // In the summary row and in the detail table.
        QVERIFY2(lines.contains(QStringLiteral("4 - Leak %1 0").arg(shown)), qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.contains(inputs.labels.severity() + QLatin1Char(' ') + shown));
    }

    void aStagePrintsCommentPhotosAndConclusion_data()
    {
        QTest::addColumn<QVariant>("comment");
        QTest::addColumn<QVariant>("conclusion");
        QTest::addColumn<bool>("withPhoto");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing filled") << QVariant() << QVariant() << false
                                        << QStringList{"2. Hydraulic system", "-", "No photos", "Conclusion -"};
        QTest::newRow("empty comment")
            << QVariant(QStringLiteral("")) << QVariant(QStringLiteral("Serviceable")) << false
            << QStringList{"2. Hydraulic system", "-", "No photos", "Conclusion Serviceable"};
        QTest::newRow("filled, unavailable photo")
            << QVariant(QStringLiteral("Pressure checked")) << QVariant(QStringLiteral("Serviceable")) << true
            << QStringList{"2. Hydraulic system", "Pressure checked", "Photo is unavailable", "stage-photo",
                           "Conclusion Serviceable"};
    }

    void aStagePrintsCommentPhotosAndConclusion()
    {
        QFETCH(QVariant, comment);
        QFETCH(QVariant, conclusion);
        QFETCH(bool, withPhoto);
        QFETCH(QStringList, expected);
        PdfInputs inputs = inputsFor(DocumentType::InspectionAct, QStringLiteral("en"));
        InspectionStage stage;
        stage.id = QStringLiteral("stage-2");
        stage.number = 2;
        stage.title = QStringLiteral("Hydraulic system");
        if (!comment.isNull())
            stage.comment = comment.toString();
        if (!conclusion.isNull())
            stage.conclusion = conclusion.toString();
        inputs.stages = {stage};
        if (withPhoto)
            inputs.stagePhotos.insert(stage.id, {missing(QStringLiteral("stage-photo"))});
        const QStringList lines = wordLines(allLines(render(inputs)));
        const qsizetype heading = lines.indexOf(expected.first());
        QVERIFY2(heading > 0, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines.mid(heading, expected.size()), expected);
        QCOMPARE(lines[heading + expected.size()], QStringLiteral("4 General Conclusion"));
    }

    void signatureRows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("side");
        QTest::newRow("contractor") << "contractor" << "Contractor representative";
        QTest::newRow("customer is the client") << "customer" << "Client";
        QTest::newRow("executor") << "executor" << "Executor";
        QTest::newRow("owner") << "owner" << "Machine owner";
        QTest::newRow("client as stored") << "client" << "client";
        QTest::newRow("company as stored") << "company" << "company";
    }

    void signatureRows()
    {
        QFETCH(QString, type);
        QFETCH(QString, side);
        PdfInputs inputs = inputsFor(DocumentType::InspectionAct, QStringLiteral("en"));
        inputs.signatures = {signature(QStringLiteral("s1"), type, QStringLiteral("Ivan Petrov"), std::nullopt)};
        const test::PdfReadBack pdf = render(inputs);
        const QStringList lines = wordLines(pdf.pageLines(pdf.pageCount()));
        const qsizetype header = lines.indexOf(QStringLiteral("Side Name / position Signature Date"));
        QVERIFY2(header > 0, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(signatureWords(lines, header), sortedWords(side + QStringLiteral(" Ivan Petrov")));
    }

    void signaturesShowImagesDatesAndSigningLines_data()
    {
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("position");
        QTest::addColumn<QString>("row");
        QTest::newRow("image, no time") << true << false << "Ivan Petrov" << QVariant(QStringLiteral("Fitter"))
                                        << "Executor Ivan Petrov, Fitter";
        QTest::newRow("time, no image") << false << true << "Ivan Petrov" << QVariant()
                                        << "Executor Ivan Petrov 2025-03-11";
        QTest::newRow("empty name and position") << false << true << "" << QVariant(QStringLiteral(""))
                                                 << "Executor 2025-03-11";
        QTest::newRow("position only") << true << true << "" << QVariant(QStringLiteral("Foreman"))
                                       << "Executor Foreman 2025-03-11";
    }

    void signaturesShowImagesDatesAndSigningLines()
    {
        QFETCH(bool, withImage);
        QFETCH(bool, withTime);
        QFETCH(QString, name);
        QFETCH(QVariant, position);
        QFETCH(QString, row);
        PdfInputs inputs = inputsFor(DocumentType::InspectionAct, QStringLiteral("en"));
        inputs.signatures = {signature(QStringLiteral("s1"), QStringLiteral("executor"), name,
                                       position.isNull() ? std::nullopt : std::optional(position.toString()),
                                       withTime ? std::optional(QDateTime(QDate(2025, 3, 11), QTime(23, 50)))
                                                : std::nullopt)};
        if (withImage)
            inputs.signatureImages.insert(QStringLiteral("s1"), solidImage(QSize(300, 100), QColor(20, 20, 140)));
        const test::PdfReadBack pdf = render(inputs);
        const int last = pdf.pageCount();
        const QStringList lines = wordLines(pdf.pageLines(last));
        const qsizetype header = lines.indexOf(QStringLiteral("Side Name / position Signature Date"));
        QVERIFY2(header > 0, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(signatureWords(lines, header), sortedWords(row));
        QCOMPARE(pdf.imageSizes(), withImage ? QList<QSize>{QSize(300, 100)} : QList<QSize>{});
        // A signing line only where there is no image: about 120 points long at 144 dpi.
        QCOMPARE(horizontalRules(pdf.renderPage(last, 144), QColor(0x75, 0x75, 0x75), 200), withImage ? 0 : 1);
    }

    void withoutSignaturesTwoPlaceholderRowsAreSigned_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("en") << "en"
                            << QStringList{"Side Name / position Signature Date", "Contractor representative", "Client"};
        QTest::newRow("ru") << "ru"
                            << QStringList{"Сторона ФИО / должность Подпись Дата", "Представитель исполнителя",
                                           "Клиент"};
    }

    void withoutSignaturesTwoPlaceholderRowsAreSigned()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, rows);
        const PdfInputs inputs = inputsFor(DocumentType::DefectReport, language);
        const test::PdfReadBack pdf = render(inputs);
        const int last = pdf.pageCount();
        const QStringList lines = wordLines(pdf.pageLines(last));
        const qsizetype header = lines.indexOf(rows.first());
        QVERIFY2(header > 0, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(signatureWords(lines, header), sortedWords(rows[1] + QLatin1Char(' ') + rows[2]));
        QCOMPARE(horizontalRules(pdf.renderPage(last, 144), QColor(0x75, 0x75, 0x75), 200), 2);
    }
};

QTEST_MAIN(TestPdfActContents)
#include "test_pdf_act_contents.moc"
