// Applying an import preview: rows inserted and updated with their change records in
// one transaction, the import log row, the error report workbook (read back with
// openpyxl) and the rollback of a failing import.

#include "app/app_repositories.h"
#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "features/directories/domain/directory_argument_error.h"
#include "features/excel/data/import_report_entries.h"
#include "features/excel/data/xlsx_writer.h"
#include "support/await_task.h"
#include "support/stepping_clock.h"
#include "support/temp_data_root.h"
#include "xlsx_test_support.h"

#include <QUuid>
#include <QTest>

using namespace kelmor;

// QTest tables carry their values through Qt's meta-type system, so an enum used as a column type
// in addColumn and QFETCH has to be known there. DuplicateMode and ExcelDataType both serve as
// such columns below.
Q_DECLARE_METATYPE(DuplicateMode)
Q_DECLARE_METATYPE(ExcelDataType)

namespace {

// The stamp of rows that a test inserts by hand. It lies before the date init() sets the clock to,
// so a row still holding it was not written by the import, and a later stamp of the same ISO form
// compares greater as plain text.
const QString kStamp = QStringLiteral("2025-01-01T00:00:00.000");

// Each test builds its own, so no rows or files pass from one test to the next. The order of the
// members matters: root is built before db, and repositories takes db, so both are in place before
// they are used and go away after their users.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    AppRepositories repositories{db};

    // The job owns copies of the SQL and its parameters, and await hands back its result, so the
    // tests read as straight-line code. scalar, row and exec differ only in the connection call
    // they run.
    QVariant scalar(const QString &sql, const SqlParams &params = {})
    {
        return test::await(db.run([sql, params](SqlConnection &c) { return c.scalar(sql, params); }));
    }
    std::optional<SqlRow> row(const QString &sql, const SqlParams &params = {})
    {
        return test::await(db.run([sql, params](SqlConnection &c) { return c.queryOne(sql, params); }));
    }
    void exec(const QString &sql, const SqlParams &params = {})
    {
        test::await(db.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
    }
    // A table name cannot be a bound parameter, so it is pasted into the statement; pass literal
    // names only. There is no condition on deleted_at, so a soft-deleted row counts as well.
    qint64 count(const QString &table)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
    }

    // Writes a workbook with one sheet, named after the storage text of the type, and previews it.
    // The first list is the header, so the first data row is row 2 of the sheet, which is the
    // numbering the error reports use. The preview reflects the database as it is at this call.
    // Tests that need several workbooks give each its own name.
    ExcelImportPreview preview(ExcelDataType type, const QList<QStringList> &sheet, DuplicateMode mode,
                               const QString &name = QStringLiteral("import.xlsx"))
    {
        const QString path = root.filePath(name);
        writeXlsxWorkbook(path, {XlsxSheet{excelDataTypeStorage(type), sheet}});
        return test::await(repositories.excelImport().preview(path, type, mode));
    }
    // An exception from the import comes out of this call, which the failure tests depend on.
    ImportApplyResult apply(const ExcelImportPreview &preview)
    {
        return test::await(repositories.importApply().apply(preview));
    }
};

// The one log row of an import agrees with its result, and its counters add up.
void checkLog(Fixture &f, const ExcelImportPreview &preview, const ImportApplyResult &result)
{
    // A failing QCOMPARE returns from this helper only: the test is marked as failed, but its
    // caller runs on. The count of one also means that the helper fits a fixture that has applied
    // a single import.
    QCOMPARE(f.count("import_logs"), 1);
    const std::optional<SqlRow> log = f.row("SELECT * FROM import_logs");
    QVERIFY(log);
    QCOMPARE(log->text("import_type"), excelDataTypeStorage(preview.type));
    QCOMPARE(log->text("file_path"), preview.filePath);
    QCOMPARE(log->text("file_name"), preview.fileName);
    QCOMPARE(log->text("duplicate_mode"), duplicateModeStorage(preview.duplicateMode));
    QCOMPARE(log->integer("rows_total"), qint64(result.rowsTotal));
    QCOMPARE(log->integer("rows_success"), qint64(result.rowsSuccess));
    QCOMPARE(log->integer("rows_updated"), qint64(result.rowsUpdated));
    QCOMPARE(log->integer("rows_skipped"), qint64(result.rowsSkipped));
    QCOMPARE(log->integer("rows_failed"), qint64(result.rowsFailed));
    // The column is NULL exactly when the result names no report, so both directions are checked:
    // no path without a report and no report without its path.
    QCOMPARE(log->isNull("error_report_path"), !result.errorReportPath);
    if (result.errorReportPath)
        QCOMPARE(log->text("error_report_path"), *result.errorReportPath);
    QVERIFY(parseIsoDateTime(log->text("created_at")).isValid());
    // Each row falls under one counter and none is lost. In the first test below this reads 4 = 2
    // inserted + 0 updated + 1 skipped + 1 failed.
    QCOMPARE(result.rowsTotal, result.rowsSuccess + result.rowsUpdated + result.rowsSkipped + result.rowsFailed);
    QCOMPARE(result.rowsTotal, int(preview.rows.size()));
}

} // namespace

// The tests share one pattern: fill the tables by hand, preview a workbook, apply the preview,
// then compare the result, the tables, the queue in sync_outbox and the report file. Slots ending
// in _data supply the rows for the slot of the same name. The clock override is the one piece of
// state outside the fixtures, so init() and cleanup() set and clear it around each run.
class TestImportApply : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. Report names and metadata show the time to the
    // minute; starting at 09:15:20 leaves forty seconds before the expected 09:15 would change.
    void init() { test::startSteppingClock(QDateTime(QDate(2025, 3, 10), QTime(9, 15, 20))); }
    // QTest calls this after a failed test too, so a frozen time cannot leak into the next one.
    void cleanup() { clearClockOverride(); }

    void insertsRowsWithChangeRecordsAndLog()
    {
        Fixture f;
        f.exec("INSERT INTO clients (id, client_type, name, inn, created_at, updated_at) "
               "VALUES ('old', 'organization', 'ООО Альфа', '7700', ?, ?)",
               {kStamp, kStamp});
        // Four data rows, one for each outcome of interest: row 2 is a full client whose type is
        // given as "company", row 3 has no INN but a registration number, row 4 has an unknown
        // type and no name, and row 5 repeats the INN and, in lower case, the name of the stored
        // client.
        const ExcelImportPreview preview = f.preview(
            ExcelDataType::Clients,
            {{"client_type", "name", "inn", "phone", "email", "registration_number", "address"},
             {"company", "ООО Ромашка", "7701", "+7 900 123-45-67", "info@romashka.ru", "", "Москва"},
             {"", "ИП Петров", "", "", "", "1027700000001", ""},
             {"partner", "", "", "", "", "", ""},
             {"", "ооо альфа", "7700", "", "", "", ""}},
            DuplicateMode::SkipDuplicates);
        QCOMPARE(preview.rowsTotal(), 4);

        // cache_size belongs to the connection and not to the transaction, so a commit does not
        // restore it. The import has to put the former value back itself.
        const QVariant cacheSize = f.scalar("PRAGMA cache_size");
        const ImportApplyResult result = f.apply(preview);
        QCOMPARE(f.scalar("PRAGMA cache_size"), cacheSize);
        QCOMPARE(result.type, ExcelDataType::Clients);
        // Rows 2 and 3 are inserted, row 5 is skipped as a duplicate and row 4 fails.
        QCOMPARE(result.rowsSuccess, 2);
        QCOMPARE(result.rowsUpdated, 0);
        QCOMPARE(result.rowsSkipped, 1);
        QCOMPARE(result.rowsFailed, 1);
        checkLog(f, preview, result);

        // The stored client plus the two inserted ones; neither the skipped nor the failed row
        // leaves a client behind.
        QCOMPARE(f.count("clients"), 3);
        const std::optional<SqlRow> romashka = f.row("SELECT * FROM clients WHERE inn = '7701'");
        QVERIFY(romashka);
        // The workbook says "company"; the import stores the value the table uses for it.
        QCOMPARE(romashka->text("client_type"), QStringLiteral("organization"));
        QCOMPARE(romashka->text("name"), QStringLiteral("ООО Ромашка"));
        QCOMPARE(romashka->text("email"), QStringLiteral("info@romashka.ru"));
        QCOMPARE(romashka->text("address"), QStringLiteral("Москва"));
        QVERIFY(romashka->isNull("comment")); // no such column in the workbook
        // An imported row starts at revision 1 and marked dirty. Rows inserted by hand in these
        // tests give no revision and sit at 0, which is how the later tests tell a written row
        // from an untouched one.
        QCOMPARE(romashka->integer("rev"), 1);
        QCOMPARE(romashka->integer("dirty"), 1);
        QCOMPARE(romashka->text("created_at"), romashka->text("updated_at"));
        // A registration number is no INN.
        QCOMPARE(f.scalar("SELECT inn FROM clients WHERE name = 'ИП Петров'").toString(), QString());
        // One upsert record for each new client. The next check is the other half: a skipped row
        // queues nothing for the client it matched.
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM sync_outbox WHERE entity_table = 'clients' AND operation = 'upsert' "
                          "AND entity_id IN (SELECT id FROM clients WHERE id <> 'old')")
                     .toLongLong(),
                 2);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = 'old'").toLongLong(), 0);
        // New rows get distinct random ids as lower-case text without braces.
        const QStringList ids = f.scalar("SELECT group_concat(id, ' ') FROM clients WHERE id <> 'old'")
                                    .toString()
                                    .split(QLatin1Char(' '));
        // group_concat brings both ids back as one text through a scalar query. A UUID contains no
        // space, so splitting at spaces cannot cut an id apart.
        QCOMPARE(ids.size(), 2);
        QVERIFY(ids.at(0) != ids.at(1));
        for (const QString &id : ids) {
            // The parser also takes upper case and braces, so a parsed id proves only the version.
            // Printing it again and comparing the text proves the spelling.
            QCOMPARE(QUuid::fromString(id).version(), QUuid::Random);
            QCOMPARE(id, QUuid::fromString(id).toString(QUuid::WithoutBraces));
        }

        // The report lists the error and the skipped duplicate in preview order.
        QVERIFY(result.errorReportPath);
        QCOMPARE(QFileInfo(*result.errorReportPath).fileName(),
                 QStringLiteral("Kelmor_import_errors_2025-03-10_09-15.xlsx"));
        QCOMPARE(QFileInfo(*result.errorReportPath).absolutePath(),
                 QFileInfo(f.root.filePath("excel/errors")).absoluteFilePath());
        // An independent reader opens the file, so the check covers a workbook that other programs
        // can read and not just one that the application's own code understands.
        const test::ExternalRead read = test::readWithTool(QStringLiteral("openpyxl"), *result.errorReportPath);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.sheets.size(), 2);
        QCOMPARE(read.sheets.at(0).name, QStringLiteral("errors"));
        const QList<QStringList> errors = test::withoutTrailingBlanks(read.sheets.at(0).rows);
        // Three fixed columns come first, then the columns of the schema for this type in schema
        // order. The header therefore does not depend on which columns the imported workbook had.
        QStringList header{"row_number", "status", "reason"};
        for (const ExcelColumnDefinition &column : ExcelSchema::columns(ExcelDataType::Clients))
            header.append(column.name);
        QCOMPARE(errors.value(0), header);
        // The header and the two rows that were left out; the inserted rows do not appear.
        QCOMPARE(errors.size(), 3);
        // Row numbers count the header of the sheet, so the third data row is number 4. A row with
        // several faults is one entry whose reasons are joined with "; ".
        QCOMPARE(errors.at(1).mid(0, 3),
                 (QStringList{"4", "error",
                              "Invalid value for client_type: partner; "
                              "Required value is empty: organization_name or legacy name"}));
        QCOMPARE(errors.at(2).mid(0, 3), (QStringList{"5", "willSkip", "Duplicate found"}));
        // Cells are found through the header, so the check holds when the schema gains or moves
        // columns. The name is the workbook's lower-case spelling and not the one of the stored
        // client.
        QCOMPARE(errors.at(2).value(header.indexOf("inn")), QStringLiteral("7700"));
        QCOMPARE(errors.at(2).value(header.indexOf("name")), QStringLiteral("ооо альфа"));
        QCOMPARE(read.sheets.at(1).name, QStringLiteral("metadata"));
        QCOMPARE(test::withoutTrailingBlanks(read.sheets.at(1).rows),
                 (QList<QStringList>{{"file_name", "import.xlsx"},
                                     {"import_type", "clients"},
                                     {"created_at", "2025-03-10 09:15"}}));
    }

    // All three rows are imported, though "urgent" is no severity the table receives: it is stored
    // as "medium" and does not make the row an error. With nothing left out, not even the
    // directory for the reports is created.
    void noReportWithoutLeftOutRows()
    {
        Fixture f;
        const ExcelImportPreview preview = f.preview(ExcelDataType::DefectTemplates,
                                                     {{"defect_name", "is_active", "severity"},
                                                      {"Течь масла", "false", "urgent"},
                                                      {"Износ", "Да", ""},
                                                      {"Трещина", "", "low"}},
                                                     DuplicateMode::SkipDuplicates);
        const ImportApplyResult result = f.apply(preview);
        QVERIFY(!result.errorReportPath);
        QVERIFY(!QFileInfo::exists(f.root.filePath("excel/errors")));
        QCOMPARE(result.rowsSuccess, 3);
        checkLog(f, preview, result);

        // The names are Cyrillic literals, hence the conversion from UTF-8.
        const auto flag = [&](const char *name) {
            return f.scalar("SELECT is_active FROM defect_templates WHERE defect_name = ?", {QString::fromUtf8(name)})
                .toLongLong();
        };
        // "false" gives 0, "Да" gives 1, and an empty cell gives 1, so a template is active unless
        // the workbook says otherwise.
        QCOMPARE(flag("Течь масла"), 0);
        QCOMPARE(flag("Износ"), 1);
        QCOMPARE(flag("Трещина"), 1);
        const std::optional<SqlRow> leak = f.row("SELECT * FROM defect_templates WHERE defect_name = 'Течь масла'");
        QCOMPARE(leak->text("severity"), QStringLiteral("medium"));
        // The workbook has no category column, and an insert fills in "other". object_group is
        // lacking as well but gets no such value and stays NULL.
        QCOMPARE(leak->text("category"), QStringLiteral("other"));
        QVERIFY(leak->isNull("object_group"));
    }

    // Update mode writes only what the workbook's header holds: a lacking column keeps
    // its stored value, also those normalisation fills in; an empty cell stores "".
    void updateKeepsColumnsTheWorkbookLacks()
    {
        Fixture f;
        f.exec("INSERT INTO clients (id, client_type, name, inn, phone, email, comment, contact_person, created_at, "
               "updated_at) VALUES ('c1', 'private_person', 'Иванов Иван', NULL, '+7 900 000-00-01', 'old@x.ru', "
               "'keep me', 'Пётр', ?, ?)",
               {kStamp, kStamp});
        f.exec("INSERT INTO defect_templates (id, category, defect_name, defect_description, severity, object_group, "
               "is_active, comment, created_at, updated_at) VALUES ('t1', 'Гидравлика', 'Течь масла', 'old', 'high', "
               "'Стрела', 0, 'note', ?, ?)",
               {kStamp, kStamp});

        // The stored client has no INN and the workbook no INN column, so the match has to come
        // from the name, which differs in case, and the equal phone. The header names only three
        // columns; comment is present but empty, which is not the same as lacking.
        const ExcelImportPreview clients =
            f.preview(ExcelDataType::Clients,
                      {{"name", "phone", "comment"}, {"ИВАНОВ ИВАН", "+7 900 000-00-01", ""}},
                      DuplicateMode::UpdateExisting, QStringLiteral("clients.xlsx"));
        // The preview settles which stored row an update goes to and carries its id.
        QCOMPARE(clients.rows.first().existingId.value_or(QString()), QStringLiteral("c1"));
        const ImportApplyResult clientResult = f.apply(clients);
        QCOMPARE(clientResult.rowsUpdated, 1);
        QCOMPARE(clientResult.rowsSuccess, 0);

        const std::optional<SqlRow> c1 = f.row("SELECT * FROM clients WHERE id = 'c1'");
        // The match ignores case, but the update stores the workbook's spelling.
        QCOMPARE(c1->text("name"), QStringLiteral("ИВАНОВ ИВАН"));
        QCOMPARE(c1->text("comment"), QStringLiteral(""));
        // The text comparison above would also pass for a null string, since QString treats null
        // and empty as equal. This check tells the stored "" from NULL.
        QVERIFY(!c1->isNull("comment"));
        QCOMPARE(c1->text("client_type"), QStringLiteral("private_person"));
        QCOMPARE(c1->text("email"), QStringLiteral("old@x.ru"));
        QCOMPARE(c1->text("contact_person"), QStringLiteral("Пётр"));
        QCOMPARE(c1->text("created_at"), kStamp);
        // Both stamps are ISO text of the same form, so comparing them as strings compares the
        // times.
        QVERIFY(c1->text("updated_at") > kStamp);
        // The row was inserted by hand at revision 0, so one update brings it to 1. The queued
        // operation is "upsert" for an update just as for an insert.
        QCOMPARE(c1->integer("rev"), 1);
        QCOMPARE(f.scalar("SELECT operation FROM sync_outbox WHERE entity_id = 'c1'").toString(),
                 QStringLiteral("upsert"));

        // Category, defect name and object group all differ from the stored template in case
        // alone, and the row still resolves to t1.
        const ExcelImportPreview templates = f.preview(
            ExcelDataType::DefectTemplates,
            {{"category", "defect_name", "object_group", "defect_description"}, {"гидравлика", "течь масла", "СТРЕЛА", "new"}},
            DuplicateMode::UpdateExisting, QStringLiteral("templates.xlsx"));
        QCOMPARE(f.apply(templates).rowsUpdated, 1);
        const std::optional<SqlRow> t1 = f.row("SELECT * FROM defect_templates WHERE id = 't1'");
        QCOMPARE(t1->text("defect_description"), QStringLiteral("new"));
        QCOMPARE(t1->text("category"), QStringLiteral("гидравлика"));
        // The stored "high" and 0 differ from the "medium" and 1 that noReportWithoutLeftOutRows
        // sees filled in. If an update wrote such filled-in values for columns the workbook lacks,
        // it would show here.
        QCOMPARE(t1->text("severity"), QStringLiteral("high"));
        QCOMPARE(t1->integer("is_active"), 0);
        QCOMPARE(t1->text("comment"), QStringLiteral("note"));
        // Still one template: the row was updated and not inserted beside the old one.
        QCOMPARE(f.count("defect_templates"), 1);
    }

    // Equipment finds its client by INN, then by name (case-folded); an update whose
    // client cannot be found keeps the stored link, an insert stores none.
    void equipmentClientLinks()
    {
        Fixture f;
        f.exec("INSERT INTO clients (id, client_type, name, inn, created_at, updated_at) VALUES "
               "('alpha', 'organization', 'ООО Альфа', '7700', ?, ?), "
               "('beta', 'organization', 'ООО Бета', NULL, ?, ?)",
               {kStamp, kStamp, kStamp, kStamp});
        f.exec("INSERT INTO equipment (id, client_id, vin, brand, model, created_at, updated_at) VALUES "
               "('e1', 'beta', 'V1', 'Old', 'M1', ?, ?), ('e2', 'beta', 'V2', 'Old', 'M2', ?, ?)",
               {kStamp, kStamp, kStamp, kStamp});

        // v1 matches e1 despite its case and names a client by name. V2 matches e2 but names a
        // client that does not exist. V3 is new and finds its client by INN. V4 is new and names
        // no client.
        const ExcelImportPreview preview = f.preview(ExcelDataType::Equipment,
                                                     {{"vin", "client_inn", "client_name", "brand"},
                                                      {"v1", "", "ооо альфа", "New"},
                                                      {"V2", "9999", "Нет такого", "Newer"},
                                                      {"V3", "7700", "", "Third"},
                                                      {"V4", "", "", "Fourth"}},
                                                     DuplicateMode::UpdateExisting);
        const ImportApplyResult result = f.apply(preview);
        QCOMPARE(result.rowsUpdated, 2);
        QCOMPARE(result.rowsSuccess, 2);
        checkLog(f, preview, result);

        // Returns the raw QVariant so that a NULL link can be told from a text; converting here
        // would lose that difference.
        const auto link = [&](const char *vin) {
            return f.scalar("SELECT client_id FROM equipment WHERE vin = ?", {QString::fromLatin1(vin)});
        };
        // Looked up by id and not by vin, because the update rewrites the vin of e1 from "V1" to
        // "v1".
        QCOMPARE(f.scalar("SELECT client_id FROM equipment WHERE id = 'e1'").toString(), QStringLiteral("alpha"));
        QCOMPARE(f.scalar("SELECT client_id FROM equipment WHERE id = 'e2'").toString(), QStringLiteral("beta"));
        QCOMPARE(f.scalar("SELECT vin FROM equipment WHERE id = 'e1'").toString(), QStringLiteral("v1"));
        QCOMPARE(link("V3").toString(), QStringLiteral("alpha"));
        QVERIFY(!link("V4").isValid());
        // The client that cannot be found does not hold back the rest of the row: the brand of e2
        // is updated while its link stays.
        QCOMPARE(f.scalar("SELECT brand FROM equipment WHERE id = 'e2'").toString(), QStringLiteral("Newer"));
        // "model" is no column of the workbook.
        QCOMPARE(f.scalar("SELECT model FROM equipment WHERE id = 'e1'").toString(), QStringLiteral("M1"));
    }

    // A workbook that a spreadsheet program wrote with number cells: they arrive and are
    // stored as the text of the cell, and a numeric INN still finds its client.
    void numberCellsArriveAsText()
    {
        Fixture f;
        f.exec("INSERT INTO clients (id, client_type, name, inn, created_at, updated_at) "
               "VALUES ('alpha', 'organization', 'ООО Альфа', '7700123456', ?, ?)",
               {kStamp, kStamp});
        // The fixture's own writer takes only text cells, so openpyxl writes this workbook; the
        // INN, the hours and the inventory number are real numbers in it.
        const QString path = f.root.filePath(QStringLiteral("numbers.xlsx"));
        QString error;
        // Needs the system's Python with openpyxl installed. With -c, the arguments after the
        // script start at sys.argv[1], here the path to save to.
        test::runProgram(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral("-c"),
                          QStringLiteral("import openpyxl, sys\n"
                                         "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'equipment'\n"
                                         "ws.append(['vin', 'client_inn', 'operating_hours', 'inventory_number'])\n"
                                         "ws.append(['VIN-1', 7700123456, 1200.5, 42])\n"
                                         "wb.save(sys.argv[1])\n"),
                          path},
                         &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // Calls the import repository directly, because Fixture::preview would write a workbook of
        // its own first.
        const ExcelImportPreview preview =
            test::await(f.repositories.excelImport().preview(path, ExcelDataType::Equipment, DuplicateMode::SkipDuplicates));
        QCOMPARE(preview.rows.size(), 1);
        QCOMPARE(preview.rows.first().status, ImportRowStatus::Valid);
        QCOMPARE(f.apply(preview).rowsSuccess, 1);
        const std::optional<SqlRow> row = f.row("SELECT * FROM equipment WHERE vin = 'VIN-1'");
        QVERIFY(row);
        QCOMPARE(row->text("client_id"), QStringLiteral("alpha"));
        // value() is compared instead of text() to look at what the column holds before any
        // conversion. 1200.5 has to arrive as "1200.5" and 42 as "42", without a decimal part or
        // an exponent.
        QCOMPARE(row->value("operating_hours"), QVariant(QStringLiteral("1200.5")));
        QCOMPARE(row->value("inventory_number"), QVariant(QStringLiteral("42")));
    }

    // A tax number is matched as it is kept, without the spaces and dashes that group its
    // digits, on both sides: a workbook's grouped number finds the client stored as
    // digits, and a number stored with its spaces before they were dropped is found too.
    void groupedTaxNumbersFindTheirClient()
    {
        Fixture f;
        f.exec("INSERT INTO clients (id, client_type, name, inn, created_at, updated_at) VALUES "
               "('digits', 'organization', 'ООО Альфа', '7707083893', ?, ?), "
               "('spaced', 'organization', 'ООО Бета', '50 01 00 73 22 59', ?, ?)",
               {kStamp, kStamp, kStamp, kStamp});
        // Without its dashes 77-07-083-893 is 7707083893, the number stored for "digits".
        // 500100732259 is the number stored for "spaced" once the spaces of the stored text are
        // dropped. The client_name cells are empty, so the INN alone has to find both.
        const ExcelImportPreview equipment = f.preview(ExcelDataType::Equipment,
                                                       {{"vin", "client_inn", "client_name"},
                                                        {"V1", "77-07-083-893", ""},
                                                        {"V2", "500100732259", ""}},
                                                       DuplicateMode::SkipDuplicates);
        QCOMPARE(f.apply(equipment).rowsSuccess, 2);
        QCOMPARE(f.scalar("SELECT client_id FROM equipment WHERE vin = 'V1'").toString(), QStringLiteral("digits"));
        QCOMPARE(f.scalar("SELECT client_id FROM equipment WHERE vin = 'V2'").toString(), QStringLiteral("spaced"));

        // The same numbers once more, now as keys of the clients themselves and grouped in other
        // ways: 77 07 08 38 93 and 5001 0073 2259 still give the two stored numbers, so both rows
        // are duplicates.
        const ExcelImportPreview clients = f.preview(ExcelDataType::Clients,
                                                     {{"name", "inn"},
                                                      {"Альфа", "77 07 08 38 93"},
                                                      {"Бета", "5001 0073 2259"}},
                                                     DuplicateMode::SkipDuplicates, QStringLiteral("clients.xlsx"));
        QCOMPARE(clients.rows.size(), 2);
        for (const ExcelImportRow &row : clients.rows)
            QCOMPARE(row.status, ImportRowStatus::WillSkip);
        // The equipment import created no clients for its links, and the second workbook is only
        // previewed, which writes nothing.
        QCOMPARE(f.count("clients"), 2);
    }

    // In this mode a row that matches a stored one gets the status Duplicate, not WillSkip. It is
    // inserted and counts as a success, so there is no report, and afterwards two clients share
    // the INN 7700.
    void createNewInsertsBesideTheMatch()
    {
        Fixture f;
        f.exec("INSERT INTO clients (id, client_type, name, inn, email, created_at, updated_at) "
               "VALUES ('old', 'organization', 'ООО Альфа', '7700', 'a@alpha.ru', ?, ?)",
               {kStamp, kStamp});
        const ExcelImportPreview preview = f.preview(
            ExcelDataType::Clients, {{"name", "inn", "email"}, {"Альфа-2", "7700", "b@alpha.ru"}}, DuplicateMode::CreateNew);
        QCOMPARE(preview.rows.first().status, ImportRowStatus::Duplicate);
        const ImportApplyResult result = f.apply(preview);
        QCOMPARE(result.rowsSuccess, 1);
        QVERIFY(!result.errorReportPath);
        QCOMPARE(f.count("clients"), 2);
        const std::optional<SqlRow> old = f.row("SELECT * FROM clients WHERE id = 'old'");
        // The matched client keeps its email and its stamp, so the import did not touch it.
        QCOMPARE(old->text("email"), QStringLiteral("a@alpha.ru"));
        QCOMPARE(old->text("updated_at"), kStamp);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM clients WHERE id <> 'old' AND email = 'b@alpha.ru'").toLongLong(), 1);
    }

    // A row deleted between preview and apply is not brought back; it counts as skipped.
    void updateOfARowDeletedSincePreview()
    {
        Fixture f;
        f.exec("INSERT INTO clients (id, client_type, name, inn, created_at, updated_at) "
               "VALUES ('old', 'organization', 'ООО Альфа', '7700', ?, ?)",
               {kStamp, kStamp});
        // At this point the client is still live, so the preview plans an update of it.
        const ExcelImportPreview preview =
            f.preview(ExcelDataType::Clients, {{"name", "inn"}, {"Альфа новая", "7700"}}, DuplicateMode::UpdateExisting);
        // A soft delete after the preview: the row is still in the table, but apply has to notice
        // deleted_at and leave it alone instead of relying on what the preview found.
        f.exec("UPDATE clients SET deleted_at = ? WHERE id = 'old'", {kStamp});
        const ImportApplyResult result = f.apply(preview);
        QCOMPARE(result.rowsUpdated, 0);
        QCOMPARE(result.rowsSkipped, 1);
        checkLog(f, preview, result);
        QCOMPARE(f.scalar("SELECT name FROM clients WHERE id = 'old'").toString(), QStringLiteral("ООО Альфа"));
        // The statements run by hand write to the tables directly and queue nothing, so a record
        // here could only come from the import.
        QCOMPARE(f.count("sync_outbox"), 0);
    }

    void failureRollsBackEverything_data()
    {
        // Each trigger stops the import at a different stage. RAISE(ABORT) undoes only the
        // statement that fired it and leaves the transaction open with the earlier writes in it,
        // so the import itself has to roll those back.
        QTest::addColumn<QString>("trigger");
        QTest::newRow("the log row") << "CREATE TRIGGER refuse BEFORE INSERT ON import_logs "
                                        "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END";
        // C is the third data row, so the import fails partway through its new clients.
        QTest::newRow("the third row") << "CREATE TRIGGER refuse BEFORE INSERT ON clients WHEN NEW.name = 'C' "
                                          "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END";
        // The condition lets the first change record in and refuses the next one, when exactly one
        // is stored. The failure thus hits the queue and not the client table.
        QTest::newRow("a change record") << "CREATE TRIGGER refuse BEFORE INSERT ON sync_outbox WHEN "
                                            "(SELECT COUNT(*) FROM sync_outbox) = 1 "
                                            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END";
        // Only the last row of the workbook, with the INN 7700, matches the stored client, so it
        // is the one that runs into this trigger.
        QTest::newRow("an update") << "CREATE TRIGGER refuse BEFORE UPDATE ON clients "
                                      "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END";
    }

    void failureRollsBackEverything()
    {
        QFETCH(QString, trigger);
        Fixture f;
        f.exec("INSERT INTO clients (id, client_type, name, inn, created_at, updated_at) "
               "VALUES ('old', 'organization', 'Old', '7700', ?, ?)",
               {kStamp, kStamp});
        // Three inserts, a row without a name and with an unknown type, and an update of "old".
        // The faulty row makes the import write a report, which the last check needs.
        const ExcelImportPreview preview = f.preview(
            ExcelDataType::Clients,
            {{"name", "inn", "client_type"}, {"A", "1", ""}, {"B", "2", ""}, {"C", "3", ""}, {"", "", "x"}, {"New", "7700", ""}},
            DuplicateMode::UpdateExisting);
        // Created only now, so that nothing but the apply runs into it.
        f.exec(trigger);
        const QVariant cacheSize = f.scalar("PRAGMA cache_size");

        QVERIFY_THROWS_EXCEPTION(DatabaseException, f.apply(preview));
        // The page cache the import widened has its width back.
        QCOMPARE(f.scalar("PRAGMA cache_size"), cacheSize);
        // Only the client inserted by hand is left, with its old name and, further down, revision
        // 0: no insert and no update survived, whichever trigger was active.
        QCOMPARE(f.count("clients"), 1);
        QCOMPARE(f.scalar("SELECT name FROM clients WHERE id = 'old'").toString(), QStringLiteral("Old"));
        QCOMPARE(f.count("import_logs"), 0);
        QCOMPARE(f.count("sync_outbox"), 0);
        QCOMPARE(f.scalar("SELECT rev FROM clients WHERE id = 'old'").toLongLong(), 0);
        // The report was written before the transaction and stays.
        QCOMPARE(QDir(f.root.filePath("excel/errors")).entryList(QDir::Files).size(), 1);
    }

    // Two imports within one minute keep both reports; each log row names its own.
    void twoImportsInOneMinute()
    {
        Fixture f;
        // The second data row fails in both imports, so each of them has a report to write under
        // the same minute.
        const QList<QStringList> sheet{{"name", "client_type"}, {"A", ""}, {"", "partner"}};
        const ImportApplyResult first = f.apply(f.preview(ExcelDataType::Clients, sheet, DuplicateMode::SkipDuplicates,
                                                          QStringLiteral("first.xlsx")));
        const ImportApplyResult second = f.apply(f.preview(ExcelDataType::Clients, sheet, DuplicateMode::SkipDuplicates,
                                                           QStringLiteral("second.xlsx")));
        QVERIFY(first.errorReportPath && second.errorReportPath);
        QCOMPARE(QFileInfo(*first.errorReportPath).fileName(),
                 QStringLiteral("Kelmor_import_errors_2025-03-10_09-15.xlsx"));
        // The name for this minute is taken, so the second report gets the suffix _2 and does not
        // overwrite the first.
        QCOMPARE(QFileInfo(*second.errorReportPath).fileName(),
                 QStringLiteral("Kelmor_import_errors_2025-03-10_09-15_2.xlsx"));
        QVERIFY(QFileInfo::exists(*first.errorReportPath));
        QVERIFY(QFileInfo::exists(*second.errorReportPath));

        const QList<ImportLogEntry> log = test::await(f.repositories.importLogs().list());
        QCOMPARE(log.size(), 2);
        // The list comes newest first: index 0 is the second import.
        QCOMPARE(log.at(0).fileName.value_or(QString()), QStringLiteral("second.xlsx"));
        QCOMPARE(log.at(0).errorReportPath.value_or(QString()), *second.errorReportPath);
        QCOMPARE(log.at(1).fileName.value_or(QString()), QStringLiteral("first.xlsx"));
        QCOMPARE(log.at(1).errorReportPath.value_or(QString()), *first.errorReportPath);
        // Counters are compared for the first import only; the second one meets the client A that
        // the first has already stored.
        QCOMPARE(log.at(1).rowsSuccess, 1);
        QCOMPARE(log.at(1).rowsFailed, 1);
        QCOMPARE(log.at(1).type, ExcelDataType::Clients);
    }

    // The application's own template imports cleanly: as written, nothing (its hint row
    // is no data); filled in a spreadsheet program (openpyxl adds a row, its texts shared
    // strings), the row added alone.
    void templateImportsCleanly_data()
    {
        QTest::addColumn<ExcelDataType>("type");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column"); // filled in the added row
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored"); // the table's column that stores it
        // The template's column is organization_name, while the table keeps the value in name. The
        // other two types use the same word for both.
        QTest::newRow("clients") << ExcelDataType::Clients << "clients" << "organization_name" << "ООО Ромашка"
                                 << "name";
        QTest::newRow("equipment") << ExcelDataType::Equipment << "equipment" << "vin" << "XTA21099" << "vin";
        QTest::newRow("defect templates") << ExcelDataType::DefectTemplates << "defect_templates" << "defect_name"
                                          << "Течь масла" << "defect_name";
    }

    void templateImportsCleanly()
    {
        QFETCH(ExcelDataType, type);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, stored);

        Fixture f;
        const QString path = test::await(f.repositories.excelTemplates().createTemplate(type));
        const ExcelImportPreview blank =
            test::await(f.repositories.excelImport().preview(path, type, DuplicateMode::SkipDuplicates));
        QVERIFY(!blank.error);
        QCOMPARE(blank.rows.size(), 0);
        // An empty preview can be applied: it gives zero rows, writes no report and leaves the
        // table and the queue empty.
        const ImportApplyResult none = f.apply(blank);
        QCOMPARE(none.rowsTotal, 0);
        QVERIFY(!none.errorReportPath);
        QCOMPARE(f.count(table), 0);
        QCOMPARE(f.count("sync_outbox"), 0);

        QString error;
        // The script gets the path, the column and the value as arguments 1 to 3. It appends a row
        // below the last used one, with the value under the matching header and all other cells
        // empty, and saves over the same file. The hint row therefore stays above the new data.
        test::runProgram(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral("-c"),
                          QStringLiteral("import openpyxl, sys\n"
                                         "wb = openpyxl.load_workbook(sys.argv[1]); ws = wb.worksheets[0]\n"
                                         "header = [c.value for c in ws[1]]\n"
                                         "ws.append([sys.argv[3] if name == sys.argv[2] else None for name in header])\n"
                                         "wb.save(sys.argv[1])\n"),
                          path, column, value},
                         &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const ExcelImportPreview filled =
            test::await(f.repositories.excelImport().preview(path, type, DuplicateMode::SkipDuplicates));
        // One row only: the hint row is still recognised after openpyxl has rewritten the file.
        QCOMPARE(filled.rows.size(), 1);
        QCOMPARE(filled.rows.first().status, ImportRowStatus::Valid);
        QCOMPARE(filled.rows.first().values.value(column), value);
        QCOMPARE(f.apply(filled).rowsSuccess, 1);
        QCOMPARE(f.scalar(QStringLiteral("SELECT %1 FROM %2").arg(stored, table)).toString(), value);
    }

    // A row whose key repeats an earlier row of the same workbook: skipped (and reported)
    // or updating the row the earlier one inserts, as a stored row would be; creating new
    // rows writes both.
    void repeatsInOneWorkbook_data()
    {
        QTest::addColumn<DuplicateMode>("mode");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("updated");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QStringList>("vega"); // the emails of the stored rows of INN 9900
        // The workbook has rows A, B and a repeat of A. Skipping stores A and B and keeps the
        // first email; updating also stores two rows but ends with the repeat's email; creating
        // new stores all three.
        QTest::newRow("skip") << DuplicateMode::SkipDuplicates << 2 << 0 << 1 << QStringList{"a@vega.ru"};
        QTest::newRow("update") << DuplicateMode::UpdateExisting << 2 << 1 << 0 << QStringList{"b@vega.ru"};
        QTest::newRow("create new") << DuplicateMode::CreateNew << 3 << 0 << 0
                                    << QStringList{"a@vega.ru", "b@vega.ru"};
    }

    void repeatsInOneWorkbook()
    {
        QFETCH(DuplicateMode, mode);
        QFETCH(int, inserted);
        QFETCH(int, updated);
        QFETCH(int, skipped);
        QFETCH(QStringList, vega);

        Fixture f;
        // The last row repeats the INN of the first with a leading space, which must not hide the
        // match. Its name and email differ, so the stored values show which of the two rows was
        // written last.
        const ExcelImportPreview preview = f.preview(ExcelDataType::Clients,
                                                     {{"name", "inn", "email"},
                                                      {"ООО Вега", "9900", "a@vega.ru"},
                                                      {"ООО Альфа", "7700", ""},
                                                      {"ООО «Вега»", " 9900", "b@vega.ru"}},
                                                     mode);
        const ImportApplyResult result = f.apply(preview);
        QCOMPARE(result.rowsSuccess, inserted);
        QCOMPARE(result.rowsUpdated, updated);
        QCOMPARE(result.rowsSkipped, skipped);
        checkLog(f, preview, result);
        // An update goes to a row that this same import inserted, so the table grows by the
        // inserts alone.
        QCOMPARE(f.count("clients"), inserted);
        // The emails are sorted in the inner query so that the joined text has a known order, the
        // one the expected lists use.
        QCOMPARE(f.scalar("SELECT group_concat(email, ' ') FROM (SELECT email FROM clients WHERE inn = '9900' "
                          "ORDER BY email)")
                     .toString(),
                 vega.join(QLatin1Char(' ')));
        // Each stored row is queued once, an updated one too.
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM sync_outbox WHERE entity_table = 'clients' AND operation = 'upsert' "
                          "AND entity_id IN (SELECT id FROM clients)")
                     .toLongLong(),
                 inserted);
        // The total rules out extra records: a client inserted and then updated in one import has
        // one record, not two.
        QCOMPARE(f.count("sync_outbox"), inserted);
        if (mode == DuplicateMode::UpdateExisting)
            QCOMPARE(f.scalar("SELECT name FROM clients WHERE inn = '9900'").toString(), QStringLiteral("ООО «Вега»"));
        // In the other two modes no row is left out, so there is no report and errorReportPath
        // must not be dereferenced.
        if (mode != DuplicateMode::SkipDuplicates)
            return;
        const test::ExternalRead report = test::readWithTool(QStringLiteral("openpyxl"), *result.errorReportPath);
        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
        const QList<QStringList> rows = test::withoutTrailingBlanks(report.sheets.at(0).rows);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).mid(0, 3), (QStringList{"4", "willSkip", "Duplicate found"}));
    }

    // Rows the report would write alike, all but their numbers, are one entry at the place
    // of the first, listing their numbers and telling how many they are; a row that differs
    // in a value keeps an entry of its own. Each entry reads as its row numbers, status,
    // reason and name.
    void reportSummarisesIdenticalRows_data()
    {
        QTest::addColumn<QList<QStringList>>("rows"); // client_type, name, inn
        QTest::addColumn<QList<QStringList>>("entries");

        const QStringList invalid{"partner", "", ""};
        const QString invalidReason = QStringLiteral(
            "Invalid value for client_type: partner; Required value is empty: organization_name or legacy name");
        const QStringList vega{"", "ООО Вега", "9900"};
        // The first data row is row 2, so the faulty rows are 2, 4, 6 and 7, written "2, 4, 6-7"
        // with neighbours joined. The first Vega, row 3, is inserted; its repeats 5 and 8 form one
        // entry. Row 9 is a duplicate too, but its name is spelled in lower case, so it stands
        // alone.
        QTest::newRow("identical rows apart and together")
            << QList<QStringList>{invalid, vega, invalid, vega, invalid, invalid, vega, {"", "ооо вега", "9900"}}
            << QList<QStringList>{{"2, 4, 6-7", "error", invalidReason + "; 4 identical rows", ""},
                                  {"5, 8", "willSkip", "Duplicate found; 2 identical rows", "ООО Вега"},
                                  {"9", "willSkip", "Duplicate found", "ооо вега"}};

        // Rows 2, 4, 6, ...: one run each.
        QList<QStringList> alternating;
        QStringList listed;
        // Two runs more than the report lists, so the list has to be cut.
        const int runs = ImportReportEntries::kListedRuns + 2;
        for (int i = 0; i < runs; ++i) {
            // The valid client after each faulty row breaks the run, and its own number in the
            // name keeps it from being a duplicate. The faulty row of step i is row 2 * i + 2: 2,
            // 4, 6 and so on.
            alternating << invalid << QStringList{"", QStringLiteral("Клиент %1").arg(i), ""};
            if (i < ImportReportEntries::kListedRuns)
                listed.append(QString::number(2 * i + 2));
        }
        listed.append(QStringLiteral("…"));
        // The row list ends with an ellipsis, but the reason still tells the full number of rows,
        // including the two not listed.
        QTest::newRow("more runs than are listed")
            << alternating
            << QList<QStringList>{{listed.join(QStringLiteral(", ")), "error",
                                   invalidReason + QStringLiteral("; %1 identical rows").arg(runs), ""}};
    }

    void reportSummarisesIdenticalRows()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(QList<QStringList>, entries);

        Fixture f;
        const ImportApplyResult result =
            f.apply(f.preview(ExcelDataType::Clients, QList<QStringList>{{"client_type", "name", "inn"}} + rows,
                              DuplicateMode::SkipDuplicates));
        QVERIFY(result.errorReportPath);
        const test::ExternalRead report = test::readWithTool(QStringLiteral("openpyxl"), *result.errorReportPath);
        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
        const QList<QStringList> read = report.sheets.at(0).rows;
        QVERIFY(!read.isEmpty());
        // The position of the name comes from the report's own header, because the schema columns
        // follow the three fixed ones.
        const qsizetype name = read.first().indexOf("name");
        QList<QStringList> readEntries;
        // value() gives an empty text for a cell beyond the end of a row, so a faulty row without
        // a name still compares equal to "".
        for (const QStringList &row : read.mid(1))
            readEntries.append(row.mid(0, 3) << row.value(name));
        QCOMPARE(readEntries, entries);
    }

    void refusesAKindThatCannotBeImported()
    {
        Fixture f;
        // Built by hand, since the point is what apply does with a type it does not support. The
        // row has the status Error, which would normally lead to a report.
        ExcelImportPreview preview;
        preview.type = ExcelDataType::Documents;
        ExcelImportRow row;
        row.values.insert(QStringLiteral("name"), QStringLiteral("x"));
        row.status = ImportRowStatus::Error;
        preview.rows.append(row);
        // Caught by hand and not through the throwing macro, so that the argument and the message
        // can be compared.
        try {
            f.apply(preview);
            QFAIL("expected InvalidArgumentError");
        } catch (const InvalidArgumentError &error) {
            QCOMPARE(error.argument(), QStringLiteral("type"));
            QCOMPARE(error.message(), QStringLiteral("Unsupported import type"));
        }
        // The type is refused before any report is written; otherwise the row with an error would
        // have left a file here.
        QVERIFY(!QFileInfo::exists(f.root.filePath("excel/errors")));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file has to be
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestImportApply)
#include "test_import_apply.moc"
