// Every writer of a tax-number column keeps the number as its digits when it was typed
// with spaces or dashes: the company form's repository, the directory forms of clients and
// companies, and the workbook import; a number typed again with spaces is no change.

#include "app/app_repositories.h"
#include "core/database/app_database.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/directories/data/directory_repository.h"
#include "features/excel/data/xlsx_writer.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QTest>

using namespace kelmor;

namespace {

// Each spelling typed in this file has these ten digits in this order. Results are compared as
// text, so one separator left in the column fails the test.
const QString kKept = QStringLiteral("7707083893");
// Given to stored rows as both created_at and updated_at. A save that stamps the row with the
// current time therefore shows up as a different updated_at.
const char *const kStamp = "2025-01-01T00:00:00.000";

// Picks the route a data row drives. The New and CompanyDirectoryForm routes start from an empty
// table, while the Change and Again routes first put a row in place with plain SQL.
enum class Writer {
    CompanyFormNew,
    CompanyFormChange,
    ClientFormNew,
    ClientFormChange,
    CompanyDirectoryForm,
    ClientWorkbookNew,
    ClientWorkbookAgain,
};

struct Fixture {
    // Members are built in this order and destroyed in reverse, so the repositories go before the
    // database they were given, and the data root outlasts both.
    test::TempDataRoot root;
    AppDatabase db;
    AppRepositories repositories{db};

    QVariant scalar(const QString &sql, const SqlParams &params = {})
    {
        // The statement and its parameters are captured by value, so the task holds its own
        // copies, and await returns only once the result is there.
        return test::await(db.run([sql, params](SqlConnection &c) { return c.scalar(sql, params); }));
    }
    void exec(const QString &sql, const SqlParams &params = {})
    {
        test::await(db.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
    }
    // A client as another writer or an older version left it, sent and clean.
    void storedClient(const QString &id, const QVariant &inn)
    {
        exec(QStringLiteral("INSERT INTO clients (id, client_type, name, inn, created_at, updated_at, dirty) "
                            "VALUES (?, 'organization', 'ООО Ромашка', ?, ?, ?, 0)"),
             {id, inn, QString::fromLatin1(kStamp), QString::fromLatin1(kStamp)});
    }
    // The one number is bound twice, to inn and to registration_number, so a stored company starts
    // with both columns in agreement; an empty QVariant leaves both without a number.
    void storedCompany(const QString &id, const QVariant &inn)
    {
        exec(QStringLiteral("INSERT INTO companies (id, name, inn, registration_number, created_at, updated_at, dirty) "
                            "VALUES (?, 'Ромашка', ?, ?, ?, ?, 0)"),
             {id, inn, inn, QString::fromLatin1(kStamp), QString::fromLatin1(kStamp)});
    }
    // The first row of the sheet holds the column names. The duplicate mode goes to the preview
    // alone, and apply works from what that preview found, so the two must run in this order.
    void importClients(const QList<QStringList> &sheet, DuplicateMode mode)
    {
        const QString path = root.filePath(QStringLiteral("clients.xlsx"));
        writeXlsxWorkbook(path, {XlsxSheet{excelDataTypeStorage(ExcelDataType::Clients), sheet}});
        const ExcelImportPreview preview =
            test::await(repositories.excelImport().preview(path, ExcelDataType::Clients, mode));
        test::await(repositories.importApply().apply(preview));
    }
};

} // namespace

// Needed before Writer can be a test data column or be fetched with QFETCH; it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Writer)

class TestTaxNumberWriters : public QObject {
    Q_OBJECT

private slots:
    void keepTheDigits_data();
    void keepTheDigits();
    void sameNumberTypedAgainIsNoChange_data();
    void sameNumberTypedAgainIsNoChange();
};

void TestTaxNumberWriters::keepTheDigits_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("typed");
    QTest::newRow("company form, new company") << Writer::CompanyFormNew << QStringLiteral("77 07 08 38 93");
    QTest::newRow("company form, stored company") << Writer::CompanyFormChange << QStringLiteral("7707-083-893");
    QTest::newRow("client form, new client") << Writer::ClientFormNew << QStringLiteral(" 77 07 08 38 93 ");
    // No-break spaces: dropping only plain spaces and dashes would leave 12 characters. The escape
    // takes exactly four hex digits, so the 083 and 893 after it remain part of the number.
    QTest::newRow("client form, stored client") << Writer::ClientFormChange << QStringLiteral("7707\u00A0083\u00A0893");
    QTest::newRow("companies directory form") << Writer::CompanyDirectoryForm << QStringLiteral("77-07-08-38-93");
    QTest::newRow("workbook, new client") << Writer::ClientWorkbookNew << QStringLiteral("77 07 08 38 93");
    QTest::newRow("workbook, the client again") << Writer::ClientWorkbookAgain << QStringLiteral("77 07 083 893");
}

void TestTaxNumberWriters::keepTheDigits()
{
    QFETCH(Writer, writer);
    QFETCH(QString, typed);
    Fixture f;
    // Where the writer keeps the number.
    QString table = QStringLiteral("clients");
    QStringList columns{QStringLiteral("inn")};
    switch (writer) {
    case Writer::CompanyFormNew:
    case Writer::CompanyFormChange:
        table = QStringLiteral("companies");
        // The form is given only inn, yet the number is expected in both columns.
        columns = QStringList{QStringLiteral("inn"), QStringLiteral("registration_number")};
        if (writer == Writer::CompanyFormNew) {
            test::await(f.repositories.companyProfiles().save(std::nullopt, QStringLiteral("Ромашка"), {.inn = typed}));
            break;
        }
        // Starts without a number, so digits found afterwards can only come from the save.
        f.storedCompany(QStringLiteral("company"), QVariant());
        test::await(f.repositories.companyProfiles().save(QStringLiteral("company"), std::nullopt, {.inn = typed}));
        break;
    case Writer::ClientFormNew:
        test::await(f.repositories.directories().save(
            QStringLiteral("clients"),
            {{QStringLiteral("name"), QStringLiteral("ООО Ромашка")}, {QStringLiteral("inn"), typed}}));
        break;
    case Writer::ClientFormChange:
        f.storedClient(QStringLiteral("client"), QVariant());
        test::await(f.repositories.directories().saveChanges(QStringLiteral("clients"), QStringLiteral("client"),
                                                             {{QStringLiteral("inn"), typed}}));
        break;
    case Writer::CompanyDirectoryForm:
        table = QStringLiteral("companies");
        test::await(f.repositories.directories().save(
            QStringLiteral("companies"),
            {{QStringLiteral("name"), QStringLiteral("Ромашка")}, {QStringLiteral("registration_number"), typed}}));
        // This form fills registration_number alone, so inn is not checked here.
        columns = QStringList{QStringLiteral("registration_number")};
        break;
    case Writer::ClientWorkbookNew:
        f.importClients({{"name", "inn"}, {"ООО Ромашка", typed}}, DuplicateMode::SkipDuplicates);
        break;
    case Writer::ClientWorkbookAgain:
        // Found by its tax number and updated, not imported a second time.
        f.storedClient(QStringLiteral("client"), kKept);
        f.importClients({{"name", "inn", "phone"}, {"ООО Ромашка", typed, "+7 900 000-00-01"}},
                        DuplicateMode::UpdateExisting);
        // The row already held the expected digits, so the number alone could not tell an update
        // from a skipped row; the new phone shows that the sheet's row reached this client.
        QCOMPARE(f.scalar(QStringLiteral("SELECT phone FROM clients WHERE id = 'client'")).toString(),
                 QStringLiteral("+7 900 000-00-01"));
        break;
    }
    // A single row means no duplicate was added, and it lets the queries below do without a WHERE
    // clause.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong(), 1);
    for (const QString &column : std::as_const(columns))
        QCOMPARE(f.scalar(QStringLiteral("SELECT %1 FROM %2").arg(column, table)).toString(), kKept);
}

void TestTaxNumberWriters::sameNumberTypedAgainIsNoChange_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::newRow("company form") << Writer::CompanyFormChange;
    QTest::newRow("client form") << Writer::ClientFormChange;
}

void TestTaxNumberWriters::sameNumberTypedAgainIsNoChange()
{
    QFETCH(Writer, writer);
    Fixture f;
    const QString typed = QStringLiteral("77 07 08 38 93");
    QString table;
    // The data has just two writers, so the other branch stands for ClientFormChange.
    if (writer == Writer::CompanyFormChange) {
        table = QStringLiteral("companies");
        f.storedCompany(QStringLiteral("row"), kKept);
        test::await(f.repositories.companyProfiles().save(QStringLiteral("row"), std::nullopt, {.inn = typed}));
    } else {
        table = QStringLiteral("clients");
        f.storedClient(QStringLiteral("row"), kKept);
        test::await(
            f.repositories.directories().saveChanges(table, QStringLiteral("row"), {{QStringLiteral("inn"), typed}}));
    }
    // Nothing written, nothing to send.
    QCOMPARE(f.scalar(QStringLiteral("SELECT inn FROM %1").arg(table)).toString(), kKept);
    // Writing the same digits again would leave inn looking untouched; the old stamp is what shows
    // that the row was not rewritten.
    QCOMPARE(f.scalar(QStringLiteral("SELECT updated_at FROM %1").arg(table)).toString(), QString::fromLatin1(kStamp));
    // The row was inserted with plain SQL, so an entry here would come from the save.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_outbox")).toLongLong(), 0);
}

// No widgets are used, so an application object without a GUI is enough. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTaxNumberWriters)
#include "test_tax_number_writers.moc"
