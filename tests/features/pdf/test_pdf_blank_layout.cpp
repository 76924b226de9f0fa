/*
 * Tests how PdfBlankLayout turns the data of a work order or a completion act into a printed
 * blank, at two levels. Block trees from its methods are flattened to lists of texts and compared
 * without drawing, while other tests render the whole blank to a PDF and read pages, lines and
 * image sizes back. Test inputs start from inputsFor() and gain just the fields a case is about.
 * The fixture made in initTestCase() is shared by the rendering tests, so it has to exist before
 * they run. Data tables carry absent values as null QVariants, which keeps them distinct from
 * empty texts.
 */
#include "core/pdf/pdf_image_block.h"
#include "core/pdf/pdf_page_layout.h"
#include "core/pdf/pdf_stack_blocks.h"
#include "core/pdf/pdf_table_block.h"
#include "core/pdf/pdf_text_block.h"
#include "features/pdf/data/pdf_blank_layout.h"
#include "support/pdf_layout_fixture.h"
#include "support/pdf_read_back.h"

#include <QTest>

#include <memory>

using namespace kelmor;
using namespace kelmor::pdf;

using OptionalTexts = QList<std::optional<QString>>;
// Data table columns are stored and fetched by meta type, so the types that addColumn and QFETCH
// use below have to be known to Qt's type system.
Q_DECLARE_METATYPE(OptionalTexts)
Q_DECLARE_METATYPE(DocumentType)
Q_DECLARE_METATYPE(QList<kelmor::Signature>)

namespace {

// Gives an image an entry of its own in the flattened lists, so that a drawn signature can be told
// from a cell holding empty text.
const QString kImage = QStringLiteral("<image>");

// A null QVariant becomes nullopt, while QVariant("") becomes a present, empty string. Cases
// labelled absent and empty rely on this difference.
std::optional<QString> optional(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional(value.toString());
}

// The texts of a block tree in reading order (table cells row by row, column children
// top-down); an image counts as "<image>".
void collectTexts(const BlockPtr &block, QStringList &texts)
{
    // A null block adds no entry at all, not an empty string, so a cell without content would make
    // the list shorter and shift the texts after it.
    if (!block)
        return;
    // A block of another kind than the four tested here falls through and adds nothing. That is
    // why a note box with three children, one of them the gap, yields two texts.
    if (auto *text = dynamic_cast<TextBlock *>(block.get())) {
        // Works on a copy, so the block keeps its own text. The Unicode line separator becomes a
        // plain newline, which expected strings can spell.
        texts.append(QString(text->text()).replace(QChar::LineSeparator, QLatin1Char('\n')));
    } else if (dynamic_cast<ImageBlock *>(block.get())) {
        texts.append(kImage);
    } else if (auto *table = dynamic_cast<TableBlock *>(block.get())) {
        // Nested tables are flattened in place and row borders are lost; rowTexts() is the choice
        // where the row matters.
        for (const TableRow &row : table->rows()) {
            for (const TableCell &cell : row.cells)
                collectTexts(cell.content, texts);
        }
    } else if (auto *column = dynamic_cast<ColumnBlock *>(block.get())) {
        for (const BlockPtr &child : column->children())
            collectTexts(child, texts);
    }
}

QStringList texts(const BlockPtr &block)
{
    QStringList result;
    collectTexts(block, result);
    return result;
}

// The reference points into the block that the pointer owns, so the caller has to keep its
// BlockPtr alive while using it.
TableBlock &tableOf(const BlockPtr &block)
{
    // QVERIFY cannot be used here because it leaves the function with a plain return, which a
    // function returning a reference does not allow. qFatal aborts the whole test run instead of
    // failing one case.
    auto *table = dynamic_cast<TableBlock *>(block.get());
    if (!table)
        qFatal("not a table");
    return *table;
}

// Rows count from 0 and a heading row counts as one, so the first data row of a table with a
// heading is row 1. The row has to exist, as at() does not handle an index out of range.
QStringList rowTexts(const BlockPtr &block, qsizetype row)
{
    QStringList result;
    for (const TableCell &cell : tableOf(block).rows().at(row).cells)
        collectTexts(cell.content, result);
    return result;
}

// Leaving out signedAt makes an undated signature, for which the tests expect an empty date cell.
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

// Takes QVariants so that the columns of a data table can be passed straight in; each part can be
// absent independently of the others.
WorkOrderPeriod period(const QVariant &date, const QVariant &start, const QVariant &end, const QVariant &comment)
{
    WorkOrderPeriod result;
    result.workDate = optional(date);
    result.startTime = optional(start);
    result.endTime = optional(end);
    result.comment = optional(comment);
    return result;
}

// The smallest inputs the tests start from: no parties, lines, signatures or photos. The labels
// are Russian because the expected texts are, and the number shows up in headings as "№ WO-5".
PdfInputs inputsFor(DocumentType type)
{
    PdfInputs inputs;
    inputs.document.documentType = type;
    inputs.document.documentNumber = QStringLiteral("WO-5");
    inputs.labels = PdfLabels(QStringLiteral("ru"));
    return inputs;
}

// A new QImage holds uninitialised pixels, so the fill has to come before it is handed on. The
// size matters as well, since tests find the image again in the PDF by its pixel size.
PdfImage solidImage(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return PdfImage(image);
}

// Collapses runs of spaces and drops those at the ends, so that a line read back from a page
// compares equal however wide the gaps between its columns are.
QString words(const QString &line)
{
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot named with the
// suffix _data first to fill the table for its test. Tests share the fixture but build their own
// inputs, so none depends on the result of another.
class TestPdfBlankLayout : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::PdfLayoutFixture> m_pdf;
    // Borrowed from the fixture and valid as long as m_pdf holds it; used to measure row heights
    // without rendering.
    LayoutContext *m_context = nullptr;

    // Builds a new layout and a new blank on each call, so a test may change its inputs and render
    // again to compare the two results.
    test::PdfReadBack render(const PdfInputs &inputs)
    {
        PdfPageLayout layout;
        const PdfBlankLayout blank(inputs);
        blank.addTo(layout);
        return m_pdf->render(layout, QStringLiteral("Blank"));
    }

    // Every page but the last ends with its sheet counter.
    static void verifyFooters(const test::PdfReadBack &pdf)
    {
        // Pages count from 1 and the loop includes the last one: of two pages the first has to end
        // with "Лист 1 / Листов 2" and the second with "Лист 2 / Листов 2". A failed check returns
        // from this helper, not from the calling test, though the test is still recorded as
        // failed.
        const int pages = pdf.pageCount();
        for (int page = 1; page <= pages; ++page) {
            const QString last = pdf.pageLines(page).last();
            QVERIFY2(last == QStringLiteral("Лист %1 / Листов %2").arg(page).arg(pages), qPrintable(last));
        }
    }

private slots:
    void initTestCase()
    {
        // Qt Test calls this slot once before the other tests. The context is taken second because
        // it lives inside the fixture.
        m_pdf = std::make_unique<test::PdfLayoutFixture>();
        m_context = &m_pdf->context();
    }

    // The mechanic's label wraps over three lines; the shaded "Контактные данные" beside
    // it is one line high, and its fill stops there instead of filling the row.
    void aFillCoversOnlyItsOwnCell()
    {
        PdfInputs inputs = inputsFor(DocumentType::WorkOrder);
        // The name alone makes the mechanic's row appear, as the fourth row with index 3.
        inputs.document.workOrderServiceMechanicName = QStringLiteral("Кузнецов Андрей Ильич");
        const BlockPtr parties = PdfBlankLayout(inputs).parties();
        const QMarginsF margins = PdfBlankLayout::margins();
        // The same width that the page frame below leaves for the table; with another width the
        // label could wrap differently and the measured heights would not match the drawn ones.
        const qreal width = kA4Width - margins.left() - margins.right();
        const QList<qreal> heights = tableOf(parties).rowHeights(*m_context, width);
        // The customer's row serves as the measure of a row that is one line high.
        const qreal oneLine = heights[0];
        // Guards the probes below: a point 4 pt under the first line must still lie well inside
        // this row, or it would sample whatever comes after the table.
        QVERIFY(heights[3] > oneLine + 8);
        // The table is the first thing in the flow, so its top is the top margin and the three
        // rows above the mechanic's add up to this row's page position.
        const qreal rowTop = margins.top() + heights[0] + heights[1] + heights[2];

        PdfPageLayout layout;
        layout.addFlow(PageFrame{margins, {}, 0}, {parties});
        // A point is 1/72 inch, so 144 dots per inch give 144 / 72 = 2 pixels a point, the factor
        // in the coordinates below.
        const QImage page = m_pdf->render(layout).renderPage(1, 144);
        // 2 pixels a point; the middle of the third column (60 % to 78 % of the width).
        auto grey = [&](qreal y) { return qGray(page.pixel(int((margins.left() + width * 0.69) * 2), int(y * 2))); };
        // Samples just under the row's top edge, where the fill must be present. The fill's grey
        // is 0xF2, or 242, and three levels either way allow for rounding in the rendering.
        QVERIFY2(qAbs(grey(rowTop + 1.5) - 0xF2) <= 3, qPrintable(QString::number(grey(rowTop + 1.5))));
        QCOMPARE(grey(rowTop + oneLine + 4), 255);
        // The label's own fill spans its three lines.
        const int labelX = int((margins.left() + 2) * 2);
        // Same height as the white sample above but in the first column, so one horizontal line
        // crosses a filled cell and an unfilled one.
        QVERIFY(qAbs(qGray(page.pixel(labelX, int((rowTop + oneLine + 4) * 2))) - 0xF2) <= 3);
    }

    // The first word is kept whole and the words after it shrink to a capital and a full stop, so
    // "Petrov", tab, "Ivan" gives "Petrov I.". Blank and absent names both give an empty string,
    // so the result does not tell them apart.
    void surnameInitials_data()
    {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QString>("shortened");
        QTest::newRow("three words, extra blanks") << QVariant(QStringLiteral("  Иванов  Пётр   Сергеевич ")) << "Иванов П. С.";
        QTest::newRow("three words") << QVariant(QStringLiteral("Иванов Пётр Сергеевич")) << "Иванов П. С.";
        QTest::newRow("two words, a tab between") << QVariant(QStringLiteral("Petrov\tIvan")) << "Petrov I.";
        QTest::newRow("one word stays") << QVariant(QStringLiteral(" Сидоров ")) << "Сидоров";
        QTest::newRow("blanks") << QVariant(QStringLiteral("   ")) << "";
        QTest::newRow("absent") << QVariant() << "";
    }

    void surnameInitials()
    {
        QFETCH(QVariant, name);
        QFETCH(QString, shortened);
        QCOMPARE(PdfBlankLayout::surnameInitials(optional(name)), shortened);
    }

    void totals_data()
    {
        QTest::addColumn<OptionalTexts>("amounts");
        QTest::addColumn<QString>("total");
        // The blank groups thousands and the comma marks decimals: 1234.5 + 0 + 0 + 0 + 10 =
        // 1244.5, printed with two decimals.
        QTest::newRow("blanks, absent and unreadable count 0")
            << OptionalTexts{QStringLiteral("1 234,5"), std::nullopt, QStringLiteral(""), QStringLiteral("x"),
                             QStringLiteral("10")}
            << "1 244,50";
        QTest::newRow("none") << OptionalTexts{} << "0,00";
        QTest::newRow("cost lines and a material")
            << OptionalTexts{QStringLiteral("1 200,00"), QStringLiteral("350,5"), QStringLiteral("abc")} << "1 550,50";
        // Not-a-number and infinity texts count 0; a huge sum prints all its digits.
        QTest::newRow("non-finite and huge")
            << OptionalTexts{QStringLiteral("NaN"), QStringLiteral("Infinity"), QStringLiteral("1e25")}
            << "10 000 000 000 000 000 905 969 664,00";
        // Both amounts are finite, but 2e308 lies beyond the largest double, about 1.8e308, so the
        // sum becomes infinite. Checking the amounts one by one would not catch this; the sum
        // needs a check too.
        QTest::newRow("sums that overflow print 0,00")
            << OptionalTexts{QStringLiteral("1e308"), QStringLiteral("1e308")} << "0,00";
    }

    void totals()
    {
        QFETCH(OptionalTexts, amounts);
        QFETCH(QString, total);
        QCOMPARE(PdfBlankLayout::workOrderTotalForTest(amounts), total);
    }

    void yesNo_data()
    {
        // Blanks around the word and its letter case do not matter. A flag that is empty or absent
        // prints as "Нет", the same as an explicit no.
        QTest::addColumn<QVariant>("flag");
        QTest::addColumn<QString>("shown");
        QTest::newRow("TRUE in capitals, blanks around") << QVariant(QStringLiteral(" TRUE ")) << "Да";
        QTest::newRow("да") << QVariant(QStringLiteral("да")) << "Да";
        QTest::newRow("Да with blanks") << QVariant(QStringLiteral("  Да ")) << "Да";
        QTest::newRow("yes") << QVariant(QStringLiteral("yes")) << "Да";
        QTest::newRow("1") << QVariant(QStringLiteral("1")) << "Да";
        QTest::newRow("0") << QVariant(QStringLiteral("0")) << "Нет";
        QTest::newRow("no") << QVariant(QStringLiteral("no")) << "Нет";
        QTest::newRow("empty") << QVariant(QStringLiteral("")) << "Нет";
        QTest::newRow("absent") << QVariant() << "Нет";
    }

    void yesNo()
    {
        QFETCH(QVariant, flag);
        QFETCH(QString, shown);
        QCOMPARE(PdfBlankLayout::yesNo(optional(flag)), shown);
    }

    void periodLines_data()
    {
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<QVariant>("start");
        QTest::addColumn<QVariant>("end");
        QTest::addColumn<QVariant>("comment");
        // A QVariant rather than a QString because the expected result can be no line at all,
        // which differs from an empty line.
        QTest::addColumn<QVariant>("line");
        const QVariant none;
        // Each missing part takes its own connecting word with it: without a date or an end time
        // neither a double blank nor a dangling "до" is left.
        QTest::newRow("only a start time") << none << QVariant(" 08:00 ") << none << none
                                           << QVariant("Время выполнения работ с 08:00");
        QTest::newRow("date and comment") << QVariant("12.03.2025") << none << QVariant("") << QVariant("Замена масла")
                                          << QVariant("Время выполнения работ 12.03.2025. Замена масла");
        QTest::newRow("everything") << QVariant("12.03.2025") << QVariant("08:00") << QVariant("17:30")
                                    << QVariant("Выезд")
                                    << QVariant("Время выполнения работ 12.03.2025 с 08:00 до 17:30. Выезд");
        // Blank parts count as missing, and with nothing left even the opening words are dropped.
        // The result is nullopt, so an empty period takes up no line in the note box.
        QTest::newRow("blanks only give no line") << QVariant(" ") << QVariant("") << none << QVariant("  ") << none;
    }

    void periodLines()
    {
        QFETCH(QVariant, date);
        QFETCH(QVariant, start);
        QFETCH(QVariant, end);
        QFETCH(QVariant, comment);
        QFETCH(QVariant, line);
        QCOMPARE(PdfBlankLayout::periodLine(period(date, start, end, comment)), optional(line));
    }

    void theNoteBoxHoldsPeriodsThenTheNote_data()
    {
        QTest::addColumn<bool>("withPeriod");
        QTest::addColumn<QVariant>("note");
        QTest::addColumn<QStringList>("content");
        QTest::newRow("period and note") << true << QVariant(" Проверить через 50 ч ")
                                         << QStringList{"Время выполнения работ с 08:00", "Проверить через 50 ч"};
        QTest::newRow("note alone, no gap") << false << QVariant("Проверить") << QStringList{"Проверить"};
        QTest::newRow("neither: an empty box") << false << QVariant("  ") << QStringList{};
    }

    void theNoteBoxHoldsPeriodsThenTheNote()
    {
        QFETCH(bool, withPeriod);
        QFETCH(QVariant, note);
        QFETCH(QStringList, content);
        PdfInputs inputs = inputsFor(DocumentType::WorkOrder);
        inputs.document.workOrderNote = optional(note);
        // This period holds nothing but a blank comment and is present in every case. It must give
        // neither a line nor a gap, so "note alone" really tests a list that has entries but
        // nothing to print.
        inputs.periods = {period(QVariant(), QVariant(), QVariant(), QVariant(" "))};
        if (withPeriod)
            inputs.periods.append(period(QVariant(), QVariant("08:00"), QVariant(), QVariant()));
        const BlockPtr box = PdfBlankLayout(inputs).note(QStringLiteral("Примечание"));
        // Row 0 is the title and row 1 the content, which the flattened list shows one after the
        // other.
        QCOMPARE(texts(box), QStringList{QStringLiteral("Примечание")} + content);
        const TableCell &cell = tableOf(box).rows().at(1).cells.first();
        // Holds for the empty box too, so the box keeps its height when there is nothing to print
        // in it.
        QCOMPARE(cell.minHeight, 30.0);
        QCOMPARE(cell.vAlign, VAlign::Top);
        // The 3 pt gap stands only between period lines and the note.
        auto *column = dynamic_cast<ColumnBlock *>(cell.content.get());
        // Even an empty box carries a column, one without children, rather than a null block.
        QVERIFY(column);
        // With a period line and a note the children are line, gap and note, so 3 for two texts.
        // With one text or none there is no gap and the counts match: 1 for 1, 0 for 0.
        QCOMPARE(column->children().size(), content.size() == 2 ? 3 : content.size());
    }

    void theMechanicRowNeedsANameOrAPhone_data()
    {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("phone");
        QTest::addColumn<QStringList>("mechanicRow");
        // An empty list stands for no mechanic row at all, which the test turns into an expected
        // count of three rows.
        QTest::newRow("neither") << QVariant() << QVariant() << QStringList{};
        QTest::newRow("blanks only") << QVariant("  ") << QVariant(" ") << QStringList{};
        QTest::newRow("phone, blank name")
            << QVariant(" ") << QVariant("+7 900 000-00-00")
            << QStringList{"СЕРВИСНЫЙ МЕХАНИК / СПЕЦИАЛИСТ", "", "Контактные данные", "+7 900 000-00-00"};
        // The blank prints the shortened name, in the same form that surnameInitials() gives.
        QTest::newRow("name, no phone")
            << QVariant("Кузнецов Андрей Ильич") << QVariant()
            << QStringList{"СЕРВИСНЫЙ МЕХАНИК / СПЕЦИАЛИСТ", "Кузнецов А. И.", "Контактные данные", ""};
    }

    void theMechanicRowNeedsANameOrAPhone()
    {
        QFETCH(QVariant, name);
        QFETCH(QVariant, phone);
        QFETCH(QStringList, mechanicRow);
        PdfInputs inputs = inputsFor(DocumentType::WorkOrder);
        inputs.document.workOrderServiceMechanicName = optional(name);
        inputs.document.workOrderServiceMechanicPhone = optional(phone);
        DirectoryEntity customer;
        customer.title = QStringLiteral("ООО Ромашка");
        inputs.customer = customer;
        inputs.branding.companyName = QStringLiteral("Сервис-Центр");
        const BlockPtr parties = PdfBlankLayout(inputs).parties();
        const TableBlock &table = tableOf(parties);
        QCOMPARE(table.rows().size(), mechanicRow.isEmpty() ? 3 : 4);
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(rowTexts(parties, 0),
                 (QStringList{"ЗАКАЗЧИК РАБОТ", "ООО Ромашка", "Контактные данные", ""}));
        // No owner is set, yet the row stays with empty texts; the mechanic's row is the one that
        // disappears when it has nothing to show.
        QCOMPARE(rowTexts(parties, 1), (QStringList{"ВЛАДЕЛЕЦ МАШИНЫ", "", "Контактные данные", ""}));
        // No company row: the branding's name is the executor.
        QCOMPARE(rowTexts(parties, 2), (QStringList{"ИСПОЛНИТЕЛЬ РАБОТ", "Сервис-Центр", "Контактные данные", ""}));
        if (!mechanicRow.isEmpty())
            QCOMPARE(rowTexts(parties, 3), mechanicRow);
    }

    void emptyListsKeepTheirTablesWithOneBlankRow()
    {
        const PdfInputs inputs = inputsFor(DocumentType::WorkOrder);
        const PdfBlankLayout blank(inputs);
        QCOMPARE(blank.total(), QStringLiteral("0,00"));
        const BlockPtr operations = blank.operations(QStringLiteral("ТЕХНОЛОГИЧЕСКАЯ ОПЕРАЦИЯ"));
        const BlockPtr costs = PdfBlankLayout::lineTable(QStringLiteral("Наименование"), blank.costRows());
        for (const BlockPtr &table : {operations, costs}) {
            // The heading row and one blank row, for operations and cost lines alike.
            QCOMPARE(tableOf(table).rows().size(), 2);
            const QList<TableCell> &blankRow = tableOf(table).rows().at(1).cells;
            // Without text to give it height, the blank row relies on this minimum.
            QCOMPARE(blankRow.first().minHeight, 16.0);
            for (const QString &text : rowTexts(table, 1))
                QCOMPARE(text, QString());
        }
        const test::PdfReadBack pdf = render(inputs);
        QCOMPARE(pdf.pageCount(), 1);
        QStringList lines;
        for (const QString &line : pdf.pageLines(1))
            lines.append(words(line));
        // Label and amount sit in separate cells but come back from the page as one line, and
        // words() reduces the space between them to a single blank.
        QVERIFY2(lines.contains(QStringLiteral("ИТОГО (в т.ч. НДС) 0,00")), qPrintable(lines.join(QLatin1Char('\n'))));
    }

    void amountsPrintAsStoredAndOnlyTheTotalIsFormatted()
    {
        PdfInputs inputs = inputsFor(DocumentType::WorkOrder);
        WorkOrderCostLine labour;
        labour.name = QStringLiteral("Работа");
        labour.unit = QStringLiteral("н/ч");
        labour.quantity = QStringLiteral("2");
        labour.unitPrice = QStringLiteral("600");
        labour.totalPrice = QStringLiteral("1 200,00");
        WorkOrderCostLine travel;
        travel.name = QStringLiteral("Выезд");
        // Unit, quantity and unit price stay unset here, which leaves three empty cells before the
        // price in the expected row.
        travel.totalPrice = QStringLiteral("350,5");
        WorkOrderMaterial filter;
        filter.articleOrName = QStringLiteral("Фильтр");
        // An amount that cannot be read still prints as "abc" in its row but counts 0 in the
        // total: 1200 + 350.5 + 0 = 1550.5.
        filter.totalPrice = QStringLiteral("abc");
        inputs.costLines = {labour, travel};
        inputs.materials = {filter};
        const PdfBlankLayout blank(inputs);
        // Row 0 is the heading and row 1 the labour line, so the travel line is row 2. Its "350,5"
        // keeps its single decimal, while the total gets two.
        QCOMPARE(rowTexts(PdfBlankLayout::lineTable(QStringLiteral("Наименование"), blank.costRows()), 2),
                 (QStringList{"Выезд", "", "", "", "350,5"}));
        QCOMPARE(texts(PdfBlankLayout::totalRow(blank.total())),
                 (QStringList{"ИТОГО (в т.ч. НДС)", "1 550,50"}));

        const test::PdfReadBack pdf = render(inputs);
        QStringList lines;
        for (const QString &line : pdf.pageLines(1))
            lines.append(words(line));
        QVERIFY2(lines.contains(QStringLiteral("Работа н/ч 2 600 1 200,00")), qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.contains(QStringLiteral("Выезд 350,5")));
        QVERIFY(lines.contains(QStringLiteral("Фильтр abc")));
        QVERIFY(lines.contains(QStringLiteral("ИТОГО (в т.ч. НДС) 1 550,50")));
    }

    void signatureRowsTakeOnlyTheirTypes_data()
    {
        QTest::addColumn<QList<Signature>>("signatures");
        QTest::addColumn<QStringList>("executor");
        QTest::addColumn<QStringList>("owner");
        QTest::addColumn<QStringList>("customer");
        // Twenty minutes before midnight, so a conversion to a later time zone would move the
        // printed date to 13.03.2025 and fail the comparison.
        const QDateTime signedAt(QDate(2025, 3, 12), QTime(23, 40));
        // One signature fills the executor's row, and the contractor's name and position appear in
        // none of the three rows.
        QTest::newRow("executor before contractor")
            << QList<Signature>{signature("s1", "executor", "Петров", QStringLiteral("Механик"), signedAt),
                                signature("s2", "contractor", "Сидоров", QStringLiteral("Мастер"))}
            << QStringList{"от Исполнителя", "Механик", "", "Петров", "12.03.2025"}
            << QStringList{"от Владельца", "", "", "", ""} << QStringList{"от Заказчика", "", "", "", ""};
        // A signature of type "client" fills the customer's row, while the one of type "company"
        // is left out even though it is signed.
        QTest::newRow("company is no executor")
            << QList<Signature>{signature("s1", "company", "Компания", std::nullopt, signedAt),
                                signature("s2", "client", "Клиентов", QStringLiteral("Директор")),
                                signature("s3", "owner", "Владимиров", std::nullopt, signedAt)}
            << QStringList{"от Исполнителя", "", "", "", ""}
            << QStringList{"от Владельца", "", "", "Владимиров", "12.03.2025"}
            << QStringList{"от Заказчика", "Директор", "", "Клиентов", ""};
        // A capital letter or a trailing blank is enough for no match, so types are neither
        // trimmed nor case-folded, unlike the flags that yesNo() reads.
        QTest::newRow("types match exactly")
            << QList<Signature>{signature("s1", "Executor", "Петров", std::nullopt),
                                signature("s2", "customer ", "Клиентов", std::nullopt)}
            << QStringList{"от Исполнителя", "", "", "", ""} << QStringList{"от Владельца", "", "", "", ""}
            << QStringList{"от Заказчика", "", "", "", ""};
    }

    void signatureRowsTakeOnlyTheirTypes()
    {
        QFETCH(QList<Signature>, signatures);
        QFETCH(QStringList, executor);
        QFETCH(QStringList, owner);
        QFETCH(QStringList, customer);
        PdfInputs inputs = inputsFor(DocumentType::WorkOrder);
        inputs.signatures = signatures;
        const BlockPtr table = PdfBlankLayout(inputs).workOrderSignatures();
        QCOMPARE(rowTexts(table, 0), (QStringList{"", "Должность", "Подпись", "Расшифровка (ФИО)", "Дата"}));
        // The row order is fixed and does not follow the list: in the "company is no executor"
        // case the client comes before the owner in the list but is shown after him.
        QCOMPARE(rowTexts(table, 1), executor);
        QCOMPARE(rowTexts(table, 2), owner);
        QCOMPARE(rowTexts(table, 3), customer);
    }

    void aSignatureWithoutImageKeepsAnEmptyCell()
    {
        PdfInputs inputs = inputsFor(DocumentType::WorkOrder);
        const QDateTime signedAt(QDate(2025, 3, 12), QTime(9, 0));
        inputs.signatures = {signature("gone", "executor", "Петров", QStringLiteral("Механик"), signedAt),
                             signature("drawn", "customer", "Клиентов", QStringLiteral("Директор"), signedAt)};
        // Images are looked up by signature id. No entry is made for "gone", so that signature has
        // a name and a date but nothing to draw.
        inputs.signatureImages.insert(QStringLiteral("drawn"), solidImage(QSize(300, 100), Qt::darkBlue));
        const PdfBlankLayout blank(inputs);

        const BlockPtr order = blank.workOrderSignatures();
        QCOMPARE(rowTexts(order, 1), (QStringList{"от Исполнителя", "Механик", "", "Петров", "12.03.2025"}));
        const TableCell &empty = tableOf(order).rows().at(1).cells.at(2);
        // The cell keeps an empty text and a minimum height of its own, slightly below the 26 of a
        // cell with an image.
        QCOMPARE(empty.minHeight, 24.0);
        QCOMPARE(rowTexts(order, 3), (QStringList{"от Заказчика", "Директор", kImage, "Клиентов", "12.03.2025"}));
        QCOMPARE(tableOf(order).rows().at(3).cells.at(2).minHeight, 26.0);

        const BlockPtr act = blank.actSignatures();
        // The act runs across, one column per party and a row each for person, signature and date.
        // Its order is executor, customer, owner, whereas the work order lists the owner before
        // the customer.
        QCOMPARE(rowTexts(act, 1), (QStringList{"Представитель исполнителя: Механик, Петров",
                                                "Представитель заказчика: Директор, Клиентов",
                                                "Представитель владельца:"}));
        // An image takes the place of the "Подпись:" label in its cell; the label stays where
        // there is no image.
        QCOMPARE(rowTexts(act, 2), (QStringList{"Подпись:", kImage, "Подпись:"}));
        QCOMPARE(tableOf(act).rows().at(2).cells.at(0).minHeight, 26.0);
        QCOMPARE(tableOf(act).rows().at(2).cells.at(1).minHeight, 28.0);
        // An absent date leaves "Дата: " with its trailing blank, while the person cell without a
        // name ends right after the colon.
        QCOMPARE(rowTexts(act, 3), (QStringList{"Дата: 12.03.2025", "Дата: 12.03.2025", "Дата: "}));

        // Both draw on the page: the customer's image is embedded once per blank.
        inputs.document.documentType = DocumentType::WorkCompletionAct;
        QCOMPARE(render(inputs).imageSizes(), QList<QSize>{QSize(300, 100)});
    }

    void actPeopleJoinPositionAndName_data()
    {
        QTest::addColumn<QVariant>("position");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // Position and name are trimmed and joined with a comma, which is written just when both
        // are there. A blank name therefore gives "Менеджер" without a comma after it.
        QTest::newRow("position, blank name") << QVariant(" Менеджер ") << "  " << "Представитель заказчика: Менеджер";
        QTest::newRow("name alone") << QVariant() << "Иванов" << "Представитель заказчика: Иванов";
        QTest::newRow("neither") << QVariant("") << "" << "Представитель заказчика:";
    }

    void actPeopleJoinPositionAndName()
    {
        QFETCH(QVariant, position);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        PdfInputs inputs = inputsFor(DocumentType::WorkCompletionAct);
        inputs.signatures = {signature("c", "client", name, optional(position))};
        QCOMPARE(rowTexts(PdfBlankLayout(inputs).actSignatures(), 1).at(1), shown);
    }

    void actHeaderTellsAbsentDatesFromEmptyOnes()
    {
        PdfInputs inputs = inputsFor(DocumentType::WorkCompletionAct);
        inputs.branding.companyName = QStringLiteral("Сервис-Центр");
        inputs.document.actWarrantyWork = QStringLiteral(" TRUE ");
        inputs.document.actPaidWork = QStringLiteral("no");
        inputs.document.workOrderRequestDate = QStringLiteral("01.03.2025");
        // The start date is present but empty and prints as empty text. The end date is never set
        // and prints as a dash, so the two must not be merged into one case.
        inputs.document.actStartDate = QStringLiteral("");
        QCOMPARE(texts(PdfBlankLayout(inputs).actHeader()),
                 (QStringList{"Сервис-Центр", "АКТ ВЫПОЛНЕННЫХ РАБОТ", "№ WO-5", "Гарантийные работы", "Да",
                              "Возмездные работы", "Нет", "Дата заявки:", "01.03.2025", "Дата начала работ:", "",
                              "Дата окончания работ:", "—"}));
    }

    void workOrderHeaderLeavesAnAbsentRequestDateEmpty()
    {
        PdfInputs inputs = inputsFor(DocumentType::WorkOrder);
        inputs.document.documentNumber = QString();
        // These bytes are not a readable image, yet building the header still succeeds and its
        // first text is the company name.
        inputs.branding.logoBytes = QByteArray("not read here");
        // An absent request date gives empty text here, not the dash that the act prints for its
        // absent end date. An empty number still leaves "№ " with its blank.
        QCOMPARE(texts(PdfBlankLayout(inputs).workOrderHeader()),
                 (QStringList{inputs.branding.companyName, "ЗАКАЗ-НАРЯД", "№ ", "Дата заявки", ""}));
    }

    void commissioningAndWarranty_data()
    {
        QTest::addColumn<QVariant>("commissioning");
        QTest::addColumn<QVariant>("from");
        QTest::addColumn<QVariant>("to");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("only a warranty start")
            << QVariant() << QVariant(" 01.02.2025 ") << QVariant()
            << QStringList{"Дата ввода в эксплуатацию: ", "Гарантийный период: с 01.02.2025 до —"};
        // Here empty and blank texts are treated like absent ones, unlike in the act's header. The
        // warranty dates fall back to a dash, the commissioning date to nothing.
        QTest::newRow("empty texts")
            << QVariant("") << QVariant(" ") << QVariant("")
            << QStringList{"Дата ввода в эксплуатацию: ", "Гарантийный период: с — до —"};
        QTest::newRow("all filled")
            << QVariant("10.01.2024") << QVariant("01.02.2025") << QVariant("01.02.2026")
            << QStringList{"Дата ввода в эксплуатацию: 10.01.2024", "Гарантийный период: с 01.02.2025 до 01.02.2026"};
    }

    void commissioningAndWarranty()
    {
        QFETCH(QVariant, commissioning);
        QFETCH(QVariant, from);
        QFETCH(QVariant, to);
        QFETCH(QStringList, shown);
        PdfInputs inputs = inputsFor(DocumentType::WorkCompletionAct);
        inputs.document.actCommissioningDate = optional(commissioning);
        inputs.document.actWarrantyPeriodFrom = optional(from);
        inputs.document.actWarrantyPeriodTo = optional(to);
        QCOMPARE(texts(PdfBlankLayout(inputs).actMachineExtra()), shown);
    }

    void theOperationsHeadingFollowsTheType_data()
    {
        QTest::addColumn<DocumentType>("type");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("other");
        QTest::newRow("work order") << DocumentType::WorkOrder << "ТЕХНОЛОГИЧЕСКАЯ ОПЕРАЦИЯ" << "Выполненные работы";
        QTest::newRow("completion act") << DocumentType::WorkCompletionAct << "Выполненные работы"
                                        << "ТЕХНОЛОГИЧЕСКАЯ ОПЕРАЦИЯ";
    }

    void theOperationsHeadingFollowsTheType()
    {
        QFETCH(DocumentType, type);
        QFETCH(QString, heading);
        QFETCH(QString, other);
        PdfInputs inputs = inputsFor(type);
        WorkOrderOperation operation;
        operation.operationName = QStringLiteral("Замена фильтра");
        operation.laborHours = QStringLiteral("1,5");
        inputs.operations = {operation};
        const QString all = render(inputs).allText();
        QVERIFY(all.contains(heading));
        // The contains() check alone would also pass if both headings were printed, so the other
        // type's heading has to be ruled out too.
        QVERIFY(!all.contains(other));
        QVERIFY(all.contains(QStringLiteral("Замена фильтра")));
    }

    void photographsStartAnAppendixOnANewPage_data()
    {
        QTest::addColumn<DocumentType>("type");
        QTest::addColumn<QString>("lastSignatureLine");
        QTest::newRow("work order") << DocumentType::WorkOrder << "от Заказчика";
        // The three date cells of the act, all empty after their label, come back from the page as
        // one line.
        QTest::newRow("completion act") << DocumentType::WorkCompletionAct << "Дата: Дата: Дата:";
    }

    void photographsStartAnAppendixOnANewPage()
    {
        QFETCH(DocumentType, type);
        QFETCH(QString, lastSignatureLine);
        PdfInputs inputs = inputsFor(type);
        // Rendered without photos first, to show that the blank itself fits on one page; a second
        // page later can then come from the appendix alone.
        const test::PdfReadBack without = render(inputs);
        QCOMPARE(without.pageCount(), 1);
        QStringList lines = without.pageLines(1);
        // The blank ends with its signature table, then the footer.
        QCOMPARE(words(lines.at(lines.size() - 2)), lastSignatureLine);
        QVERIFY(!without.allText().contains(QStringLiteral("Приложение")));

        // The first photo has an image; the second has none but carries an id, so the page must
        // show the notice and the id in its place.
        inputs.generalPhotos = {PdfPhoto{solidImage(QSize(400, 300), Qt::red), true, std::nullopt},
                                PdfPhoto{PdfImage(), true, QStringLiteral("photo-row-9")}};
        const test::PdfReadBack with = render(inputs);
        QCOMPARE(with.pageCount(), 2);
        lines = with.pageLines(1);
        QCOMPARE(words(lines.at(lines.size() - 2)), lastSignatureLine);
        lines = with.pageLines(2);
        QCOMPARE(lines.first(), QStringLiteral("Приложение №1. Фотоотчёт"));
        QVERIFY(lines.contains(QStringLiteral("Фотография недоступна")));
        QVERIFY(lines.contains(QStringLiteral("photo-row-9")));
        // Exactly one image in the whole file: the photo without data embeds nothing.
        QCOMPARE(with.imageSizes(), QList<QSize>{QSize(400, 300)});
        verifyFooters(with);
    }

    void longTextsFlowOverPagesWhole_data()
    {
        QTest::addColumn<DocumentType>("type");
        QTest::newRow("work order") << DocumentType::WorkOrder;
        QTest::newRow("completion act") << DocumentType::WorkCompletionAct;
    }

    // A client text of 6,000 characters and a note of 200 period lines are taller than a
    // page; the rows are cut between their lines instead of failing the generation.
    void longTextsFlowOverPagesWhole()
    {
        QFETCH(DocumentType, type);
        PdfInputs inputs = inputsFor(type);
        QStringList issue;
        // Numbered words make a lost piece detectable by name. The joined length is measured again
        // on each turn, blanks included, and the loop stops at the first text of at least 6000
        // characters.
        for (int i = 1; issue.join(QLatin1Char(' ')).size() < 6000; ++i)
            issue.append(QStringLiteral("issue-%1").arg(i));
        inputs.document.workOrderClientReportedIssue = issue.join(QLatin1Char(' '));
        for (int i = 1; i <= 200; ++i) {
            // The day runs through 1 to 28 and so stays valid: i = 1 gives 02, i = 27 gives 28 and
            // i = 28 gives 01, padded to two digits.
            inputs.periods.append(period(QStringLiteral("%1.03.2025").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                                         QStringLiteral("08:00"), QStringLiteral("17:00"),
                                         QStringLiteral("period-%1").arg(i)));
        }
        inputs.document.workOrderNote = QStringLiteral("closing-note");
        const test::PdfReadBack pdf = render(inputs);
        // A lower bound instead of an exact count, so small shifts in line height do not break the
        // test.
        QVERIFY(pdf.pageCount() >= 4);
        const QString all = pdf.allText();
        // This list hides the words() helper inside this function. Splitting on whitespace, line
        // ends included, lets words be found wherever the lines were broken.
        const QStringList words = all.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Compares whole words, so "issue-1" is not found by way of "issue-10".
        for (const QString &word : issue)
            QVERIFY2(words.contains(word), qPrintable(word));
        // The newline after the number keeps "period-1" from matching "period-10", and it also
        // shows that a period line ends there and was not run together with the next one.
        for (int i = 1; i <= 200; ++i)
            QVERIFY2(all.contains(QStringLiteral("до 17:00. period-%1\n").arg(i)), qPrintable(QString::number(i)));
        // Checks the order across page breaks. A missing note would give index -1 and fail here as
        // well.
        QVERIFY(words.indexOf(QStringLiteral("closing-note")) > words.indexOf(QStringLiteral("period-200")));
        verifyFooters(pdf);
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file; without it the class's meta-object code would be missing at link time.
QTEST_MAIN(TestPdfBlankLayout)
#include "test_pdf_blank_layout.moc"
