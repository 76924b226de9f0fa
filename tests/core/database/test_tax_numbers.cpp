// Tax numbers: how one is kept (spaces and dashes dropped, anything else left for the
// check to fail), its control-digit check, and which columns of a row hold one.

#include "core/database/column_map.h"
#include "core/database/tax_numbers.h"

#include <QTest>

using namespace kelmor;

// Qt Test finds the tests through the private slots: a slot named like a test with _data added
// fills that test's table, and the test then runs once per row. A new table must keep this naming
// or its rows are never used.
class TestTaxNumbers : public QObject {
    Q_OBJECT

private slots:
    void keptForm_data();
    void keptForm();
    void check_data();
    void check();
    void onlyTaxNumberColumnsAreKeptSo();
};

void TestTaxNumbers::keptForm_data()
{
    // Columns come before rows, and each row streams its values in column order. QFETCH finds them
    // by these names and types, so a rename here must be made in keptForm as well.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("spaces") << QStringLiteral("77 07 08 38 93") << QStringLiteral("7707083893");
    QTest::newRow("blanks around") << QStringLiteral("  7707083893 ") << QStringLiteral("7707083893");
    QTest::newRow("dashes") << QStringLiteral("7707-083-893") << QStringLiteral("7707083893");
    QTest::newRow("no-break space, en dash, tab")
        << QStringLiteral("7707\u00A0083\u2013893\t") << QStringLiteral("7707083893");
    QTest::newRow("twelve digits grouped") << QStringLiteral("5001 0073 2259") << QStringLiteral("500100732259");
    // What is no grouping stays, so that the check fails and the user is told.
    QTest::newRow("a letter") << QStringLiteral("77 O7 08 38 93") << QStringLiteral("77O7083893");
    QTest::newRow("a word before it") << QStringLiteral("ИНН 7707083893") << QStringLiteral("ИНН7707083893");
    QTest::newRow("with the reason code")
        << QStringLiteral("7707083893/770701001") << QStringLiteral("7707083893/770701001");
    // A null and an empty QString compare equal, so this row accepts either as the result.
    QTest::newRow("only blanks and dashes") << QStringLiteral(" - ") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestTaxNumbers::keptForm()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QCOMPARE(storedInn(typed), kept);
    // Keeping it again changes nothing.
    QCOMPARE(storedInn(storedInn(typed)), kept);
}

void TestTaxNumbers::check_data()
{
    QTest::addColumn<QString>("inn");
    QTest::addColumn<bool>("valid");
    // The weights 2, 4, 10, 3, 5, 9, 4, 6, 8 over the first nine digits give 279, and 279 mod 11
    // is 4, the tenth digit.
    QTest::newRow("ten digits") << "1234567894" << true;
    QTest::newRow("ten, wrong control digit") << "1234567890" << false;
    QTest::newRow("ten, blanks around") << "  1234567894 " << true;
    QTest::newRow("letter among digits") << "12345a7894" << false;
    // These are the first eleven digits of the valid twelve-digit number below, so only the length
    // can rule them out.
    QTest::newRow("eleven digits") << "12345678904" << false;
    // Two control digits end this form: the weighted sums are 257 and 282, which mod 11 leave 4
    // and 7.
    QTest::newRow("twelve digits") << "123456789047" << true;
    QTest::newRow("twelve, wrong last digit") << "123456789048" << false;
    QTest::newRow("twelve, wrong eleventh digit") << "123456789057" << false;
    QTest::newRow("empty") << "" << false;
    // Spaces and dashes group the digits: the number is checked without them.
    QTest::newRow("dashes") << "1234-567894" << true;
    QTest::newRow("spaces") << "77 07 08 38 93" << true;
    QTest::newRow("twelve, spaces") << "5001 0073 2259" << true;
    QTest::newRow("spaces, wrong control digit") << "77 07 08 38 94" << false;
    // The first ten digits form a valid number; the extra 1 must still make it fail.
    QTest::newRow("spaces, eleven digits") << "77 07 08 38 931" << false;
    QTest::newRow("a word before it") << "ИНН 7707083893" << false;
    QTest::newRow("blanks and dashes only") << " - " << false;
}

void TestTaxNumbers::check()
{
    QFETCH(QString, inn);
    QFETCH(bool, valid);
    // The text goes in as typed, without storedInn first, so isValidInn itself has to cope with
    // the grouping.
    QCOMPARE(isValidInn(inn), valid);
}

void TestTaxNumbers::onlyTaxNumberColumnsAreKeptSo()
{
    // Mixing spaces and dashes makes a changed value differ from an untouched one in every check
    // below.
    const QString typed = QStringLiteral("77 07 08-38-93");
    const QString kept = QStringLiteral("7707083893");

    // The name and phone also hold spaces and dashes, so they would show it if the rule reached
    // too far.
    ColumnMap company{{QStringLiteral("name"), QStringLiteral("Ромашка - Сервис")},
                      {QStringLiteral("inn"), typed},
                      {QStringLiteral("registration_number"), typed},
                      {QStringLiteral("phone"), QStringLiteral("+7 900 000-00-01")}};
    // The row is changed in place, and the table name decides which of its columns are touched.
    storeTaxNumbersIn(QStringLiteral("companies"), company);
    QCOMPARE(company.value(QStringLiteral("inn")).toString(), kept);
    QCOMPARE(company.value(QStringLiteral("registration_number")).toString(), kept);
    QCOMPARE(company.value(QStringLiteral("name")).toString(), QStringLiteral("Ромашка - Сервис"));
    QCOMPARE(company.value(QStringLiteral("phone")).toString(), QStringLiteral("+7 900 000-00-01"));
    // Column order must survive too, not just the values.
    QCOMPARE(company.columns(), (QStringList{"name", "inn", "registration_number", "phone"}));

    ColumnMap client{{QStringLiteral("inn"), typed}, {QStringLiteral("registration_number"), typed}};
    storeTaxNumbersIn(QStringLiteral("clients"), client);
    QCOMPARE(client.value(QStringLiteral("inn")).toString(), kept);
    // Clients have no such column: whatever a caller put there is none of this rule's.
    QCOMPARE(client.value(QStringLiteral("registration_number")).toString(), typed);

    // NULL stays NULL; a column the row does not give is not added.
    ColumnMap cleared{{QStringLiteral("inn"), QVariant()}};
    storeTaxNumbersIn(QStringLiteral("clients"), cleared);
    // An invalid QVariant stands for NULL. Comparing toString() would not do here, since NULL and
    // an empty text both give an empty string.
    QVERIFY(!cleared.value(QStringLiteral("inn")).isValid());
    QCOMPARE(cleared.size(), 1);
    ColumnMap none{{QStringLiteral("name"), QStringLiteral("Ромашка")}};
    storeTaxNumbersIn(QStringLiteral("companies"), none);
    QCOMPARE(none.columns(), QStringList{QStringLiteral("name")});

    // Other tables keep every text.
    ColumnMap equipment{{QStringLiteral("serial_number"), typed}, {QStringLiteral("inn"), typed}};
    // Even a column called inn is left alone here: the table counts, not the column name by
    // itself.
    storeTaxNumbersIn(QStringLiteral("equipment"), equipment);
    QCOMPARE(equipment.value(QStringLiteral("serial_number")).toString(), typed);
    QCOMPARE(equipment.value(QStringLiteral("inn")).toString(), typed);
}

QTEST_GUILESS_MAIN(TestTaxNumbers)
#include "test_tax_numbers.moc"
