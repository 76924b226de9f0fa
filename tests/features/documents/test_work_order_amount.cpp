/*
 * Checks how amount text is read into numbers, how numbers are written back as grouped text, how
 * quantity and price texts are multiplied, and how line kinds map to storage keys and tables. Qt
 * Test runs each test slot that has a _data partner once for every row the partner adds, so a new
 * case is usually just a new row. Texts travel as QVariant so that an invalid one can stand for an
 * absent value, which the test slots turn into std::nullopt.
 */
#include "features/documents/domain/work_order_amount.h"
#include "features/documents/domain/work_order_line_kind.h"

#include <QTest>

#include <limits>

using namespace kelmor;

class TestWorkOrderAmount : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void format_data();
    void format();
    void multiply_data();
    void multiply();
    void lineKinds();
};

void TestWorkOrderAmount::parse_data()
{
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("absent") << QVariant() << 0.0;
    QTest::newRow("empty") << QVariant("") << 0.0;
    QTest::newRow("grouped") << QVariant("1 234,56") << 1234.56;
    QTest::newRow("no-break space") << QVariant(QString("1\u00A0234,56")) << 1234.56;
    QTest::newRow("narrow no-break space") << QVariant(QString("1\u202F234\u202F567")) << 1234567.0;
    QTest::newRow("tabs and breaks") << QVariant("\t12,5\n") << 12.5;
    // The point is not taken as a group separator, so text holding both a point and a comma is
    // unreadable and counts as 0, not 1234.56.
    QTest::newRow("two points") << QVariant("1.234,56") << 0.0;
    QTest::newRow("comma decimal") << QVariant("12,5") << 12.5;
    QTest::newRow("point decimal") << QVariant("12.5") << 12.5;
    QTest::newRow("signed") << QVariant("-3") << -3.0;
    QTest::newRow("plus") << QVariant("+3,25") << 3.25;
    QTest::newRow("exponent") << QVariant("1e3") << 1000.0;
    QTest::newRow("leading point") << QVariant(",5") << 0.5;
    QTest::newRow("letters") << QVariant("abc") << 0.0;
    QTest::newRow("trailing letters") << QVariant("12 руб") << 0.0;
    // 1e400 is beyond the range of a double, and the result must be 0 rather than infinity.
    QTest::newRow("infinite") << QVariant("1e400") << 0.0;
    QTest::newRow("inf word") << QVariant("inf") << 0.0;
    QTest::newRow("nan word") << QVariant("NaN") << 0.0;
    QTest::newRow("hex") << QVariant("0x10") << 0.0;
}

void TestWorkOrderAmount::parse()
{
    QFETCH(QVariant, text);
    QFETCH(double, expected);
    const std::optional<QString> input = text.isValid() ? std::optional<QString>(text.toString()) : std::nullopt;
    // QCOMPARE compares doubles with a relative tolerance, which shrinks to nothing at 0, so the
    // rows expecting 0.0 need exactly zero.
    QCOMPARE(parseWorkOrderAmount(input), expected);
}

void TestWorkOrderAmount::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << "0,00";
    // Only a true zero loses its sign; the tiny negative row below rounds to zero yet keeps it as
    // "-0,00".
    QTest::newRow("negative zero") << -0.0 << "0,00";
    QTest::newRow("grouped") << 1234.5 << "1 234,50";
    QTest::newRow("millions") << 1234567.891 << "1 234 567,89";
    QTest::newRow("negative") << -123.0 << "-123,00";
    QTest::newRow("negative grouped") << -1234.0 << "-1 234,00";
    // Grouping has to follow rounding: 999.999 becomes 1000.00 first and only then needs a
    // separator.
    QTest::newRow("carry into new group") << 999.999 << "1 000,00";
    QTest::newRow("tiny negative") << -0.001 << "-0,00";
    // Ties go away from zero, judged on the value as written.
    QTest::newRow("tie up") << 0.125 << "0,13";
    QTest::newRow("tie negative") << -0.125 << "-0,13";
    // The nearest double to 1.005 lies slightly below it, so rounding the binary value would give
    // 1,00.
    QTest::newRow("decimal tie") << 1.005 << "1,01";
    QTest::newRow("below tie") << 0.124999 << "0,12";
    QTest::newRow("three groups exact") << 100000.0 << "100 000,00";
    QTest::newRow("huge") << 1e21 << "1 000 000 000 000 000 000 000,00";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "0,00";
}

void TestWorkOrderAmount::format()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(formatWorkOrderAmount(value), expected);
}

void TestWorkOrderAmount::multiply_data()
{
    QTest::addColumn<QVariant>("quantity");
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QString>("expected");
    QTest::newRow("grouped price") << QVariant("3") << QVariant("1 000,5") << "3 001,50";
    QTest::newRow("blank price") << QVariant("3") << QVariant("  ") << "";
    QTest::newRow("absent quantity") << QVariant() << QVariant("10") << "";
    // Unreadable text counts as 0 and still gives a product, 2 * 0 = "0,00", whereas a blank or
    // absent operand gives an empty result.
    QTest::newRow("unreadable") << QVariant("2") << QVariant("abc") << "0,00";
    QTest::newRow("fractions") << QVariant("1,5") << QVariant("0,1") << "0,15";
    QTest::newRow("hours") << QVariant("2,5") << QVariant("1\u00A0200") << "3 000,00";
}

void TestWorkOrderAmount::multiply()
{
    QFETCH(QVariant, quantity);
    QFETCH(QVariant, price);
    QFETCH(QString, expected);
    auto optional = [](const QVariant &v) { return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt; };
    QCOMPARE(multiplyWorkOrderAmount(optional(quantity), optional(price)), expected);
}

void TestWorkOrderAmount::lineKinds()
{
    for (WorkOrderLineKind kind : allWorkOrderLineKinds())
        QCOMPARE(workOrderLineKindFromStorage(workOrderLineKindKey(kind)), kind);
    QCOMPARE(workOrderLineKindKey(WorkOrderLineKind::CostLine), QStringLiteral("cost"));
    QCOMPARE(workOrderLineTable(WorkOrderLineKind::Material), QStringLiteral("work_order_materials"));
    // Keys are matched with case, so "Cost" is unknown; unknown and absent keys both fall back to
    // Operation.
    QCOMPARE(workOrderLineKindFromStorage(QStringLiteral("Cost")), WorkOrderLineKind::Operation);
    QCOMPARE(workOrderLineKindFromStorage(std::nullopt), WorkOrderLineKind::Operation);
}

QTEST_GUILESS_MAIN(TestWorkOrderAmount)
#include "test_work_order_amount.moc"
