// Exports, import templates and sharing of workbooks: the files written under the data
// root, read back with openpyxl, the rows of each kind, and the share sheet's input.

#include "app/app_repositories.h"
#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "features/directories/domain/directory_argument_error.h"
#include "features/excel/data/excel_file_share_service.h"
#include "support/await_task.h"
#include "support/recording_share_sink.h"
#include "support/stepping_clock.h"
#include "support/temp_data_root.h"
#include "xlsx_test_support.h"

#include <QTest>

using namespace kelmor;

// Exports, templates and shares workbooks against a temporary data root and database, then judges
// the result by what openpyxl reads back. A test seeds tables with raw SQL through its own
// Fixture, asks a repository for a file, and turns the sheet named after the data kind into rows
// of strings. Row 0 of those rows is the header, and cells are found by their column's position in
// the schema. The ordering test skips the file and calls the row builder directly on the
// connection. The clock override is shared by the whole process, so it is dropped after each test.
Q_DECLARE_METATYPE(ExcelDataType)

namespace {

// Fills creation times and also marks soft deletion. Since clients share one created_at, their
// order in an export can come only from updated_at or from the order they were stored in.
const QString kStamp = QStringLiteral("2025-03-01T08:00:00.000");

// Member order matters: the data root is made before the database, and the repositories are handed
// a database that is already constructed. Destruction runs the other way, so the root goes last.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    AppRepositories repositories{db};

    // The lambda holds its own copies of the statement and parameters, so the task does not lean
    // on the caller's temporaries. Waiting here means a seeded row is in place before the next
    // statement or export starts.
    void exec(const QString &sql, const SqlParams &params = {})
    {
        test::await(db.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
    }
    // Runs the whole export and gives back the path of the written file, which the tests pass on
    // to openpyxl or to the share service.
    QString exportOf(ExcelDataType type) { return test::await(repositories.excelExport().exportData(type)); }

    // The caller picks updatedAt because the clients export sorts by it. A live row binds an empty
    // QVariant, stored as NULL in deleted_at.
    void client(const QString &id, const QString &name, const QString &updatedAt, bool deleted = false)
    {
        exec(QStringLiteral("INSERT INTO clients (id, name, inn, client_type, created_at, updated_at, deleted_at) "
                            "VALUES (?, ?, '7701', 'organization', ?, ?, ?)"),
             {id, name, kStamp, updatedAt, deleted ? QVariant(kStamp) : QVariant()});
    }
    // Brand and model are variants so that a test can leave either one NULL, which is how the
    // composed equipment name is checked with parts missing.
    void equipment(const QString &id, const QVariant &brand, const QVariant &model)
    {
        exec(QStringLiteral("INSERT INTO equipment (id, brand, model, created_at, updated_at) VALUES (?, ?, ?, ?, ?)"),
             {id, brand, model, kStamp, kStamp});
    }
    // createdAt goes into both time columns, so a document's creation and update times never
    // disagree. Client and equipment ids are variants because a document may have neither.
    void document(const QString &id, const QString &number, const QString &createdAt, const QVariant &clientId,
                  const QVariant &equipmentId, bool deleted = false)
    {
        exec(QStringLiteral("INSERT INTO documents (id, document_type, document_number, client_id, equipment_id, "
                            "status, language, created_at, updated_at, is_pdf_outdated, deleted_at) "
                            "VALUES (?, 'defect_report', ?, ?, ?, 'draft', 'ru', ?, ?, 1, ?)"),
             {id, number, clientId, equipmentId, createdAt, createdAt, deleted ? QVariant(kStamp) : QVariant()});
    }
    // The number also ends up in the description, so number 2 gives "Течь 2". All defects carry
    // the same times, which leaves the number as the thing that orders them within a document.
    void defect(const QString &id, const QString &documentId, int number, bool deleted = false)
    {
        exec(QStringLiteral("INSERT INTO defects (id, document_id, number, description, severity, created_at, "
                            "updated_at, deleted_at) VALUES (?, ?, ?, ?, 'high', ?, ?, ?)"),
             {id, documentId, number, QStringLiteral("Течь %1").arg(number), kStamp, kStamp,
              deleted ? QVariant(kStamp) : QVariant()});
    }
    // Here the deleted flag has no default, so each call states whether the photograph should
    // count.
    void photo(const QString &id, const QString &documentId, const QString &defectId, bool deleted)
    {
        exec(QStringLiteral("INSERT INTO document_photos (id, document_id, defect_id, created_at, updated_at, "
                            "deleted_at) VALUES (?, ?, ?, ?, ?, ?)"),
             {id, documentId, defectId, kStamp, kStamp, deleted ? QVariant(kStamp) : QVariant()});
    }
};

// The sheet of that name as openpyxl reads it, trailing blanks left out.
QList<QStringList> sheetRows(const test::ExternalRead &read, const QString &name)
{
    for (const test::ExternalSheet &sheet : read.sheets)
        if (sheet.name == name)
            return test::withoutTrailingBlanks(sheet.rows);
    // A missing sheet gives no rows instead of stopping the test here, so the caller's comparison
    // of sizes or cells is what fails.
    return {};
}

// The order is that of the schema, and it matters twice: the list is compared with the header row
// as it stands, and cell() uses a name's position in it as the column index.
QStringList schemaNames(ExcelDataType type)
{
    QStringList names;
    for (const ExcelColumnDefinition &column : ExcelSchema::columns(type))
        names.append(column.name);
    return names;
}

// Row 0 is the header, so data starts at 1. A row or column out of range yields an empty string,
// which is needed because trailing blanks are cut and a row may be shorter than the schema. An
// unknown column name has index -1 and reads as empty too.
QString cell(const QList<QStringList> &rows, int row, ExcelDataType type, const QString &column)
{
    return rows.value(row).value(int(schemaNames(type).indexOf(column)));
}

} // namespace

class TestExcelExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also when a comparison has
    // failed and returned early, so a clock set by one test does not reach the next.
    void cleanup() { clearClockOverride(); }

    // The clients export: its path, both sheets as another reader sees them, rows newest
    // first without the soft-deleted one, and one file after a second export that day.
    void clientsExportIsDatedAndReplacedSameDay()
    {
        Fixture f;
        // The clock must be set before the export, because both the date in the file name and the
        // time on the metadata sheet are taken from it.
        test::startSteppingClock(QDateTime(QDate(2025, 3, 10), QTime(9, 5)));
        f.client(QStringLiteral("c1"), QStringLiteral("Старый"), QStringLiteral("2025-01-01T00:00:00.000"));
        f.client(QStringLiteral("c2"), QStringLiteral("Новый <b>&"), QStringLiteral("2025-02-01T00:00:00.000"));
        // The deleted client has the latest update time of the three, so if it slipped through it
        // would take row 1 and push the others down.
        f.client(QStringLiteral("c3"), QStringLiteral("Удалённый"), QStringLiteral("2025-03-01T00:00:00.000"), true);

        const QString path = f.exportOf(ExcelDataType::Clients);
        QCOMPARE(QFileInfo(path).absoluteFilePath(),
                 QFileInfo(f.root.filePath(QStringLiteral("excel/exports/Kelmor_clients_export_2025-03-10.xlsx")))
                     .absoluteFilePath());
        const test::ExternalRead read = test::readWithTool(QStringLiteral("openpyxl"), path);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.sheets.size(), 2);
        QCOMPARE(read.sheets.at(0).name, QStringLiteral("clients"));
        QCOMPARE(read.sheets.at(1).name, QStringLiteral("metadata"));
        const QList<QStringList> rows = sheetRows(read, QStringLiteral("clients"));
        QCOMPARE(rows.value(0), schemaNames(ExcelDataType::Clients));
        QCOMPARE(rows.value(0).size(), 13);
        // The header plus the two live clients.
        QCOMPARE(rows.size(), 3);
        // The angle brackets and ampersand are special in the XML inside a workbook, so they must
        // be escaped on writing for the name to come back unchanged.
        QCOMPARE(cell(rows, 1, ExcelDataType::Clients, QStringLiteral("name")), QStringLiteral("Новый <b>&"));
        QCOMPARE(cell(rows, 2, ExcelDataType::Clients, QStringLiteral("name")), QStringLiteral("Старый"));
        // Columns the table lacks stay empty.
        QCOMPARE(cell(rows, 1, ExcelDataType::Clients, QStringLiteral("organization_name")), QString());
        QCOMPARE(cell(rows, 1, ExcelDataType::Clients, QStringLiteral("inn")), QStringLiteral("7701"));
        // This sheet has no header, just label and value pairs. The time is written to the minute.
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(sheetRows(read, QStringLiteral("metadata")),
                 (QList<QStringList>{{QStringLiteral("export_type"), QStringLiteral("clients")},
                                     {QStringLiteral("created_at"), QStringLiteral("2025-03-10 09:05")},
                                     {QStringLiteral("app_version"), QStringLiteral("Kelmor v0.005")}}));

        // A fourth client makes the second export differ from the first, so the row count below
        // shows that the file was really rewritten and not just left in place.
        f.client(QStringLiteral("c4"), QStringLiteral("Ещё один"), QStringLiteral("2025-02-15T00:00:00.000"));
        QCOMPARE(f.exportOf(ExcelDataType::Clients), path);
        const QDir exports(f.root.filePath(QStringLiteral("excel/exports")));
        // Comparing the full listing also proves that replacing the file leaves no temporary or
        // numbered copy beside it.
        QCOMPARE(exports.entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
        QCOMPARE(sheetRows(test::readWithTool(QStringLiteral("openpyxl"), path), QStringLiteral("clients")).size(), 4);

        // A new day gives a new name, so the file of the day before stays and the directory then
        // holds two.
        test::startSteppingClock(QDateTime(QDate(2025, 3, 11), QTime(9, 5)));
        f.exportOf(ExcelDataType::Clients);
        QCOMPARE(exports.entryList(QDir::Files).size(), 2);
    }

    // An empty directory gives the header row alone; flags come out as "1" or "0".
    void directoryExportsOfEachKind()
    {
        Fixture f;
        QList<QStringList> rows =
            sheetRows(test::readWithTool(QStringLiteral("openpyxl"), f.exportOf(ExcelDataType::Equipment)),
                      QStringLiteral("equipment"));
        QCOMPARE(rows, QList<QStringList>{schemaNames(ExcelDataType::Equipment)});

        // The flag is stored as 0 because that is the value that could be mistaken for a blank
        // cell; the export has to write it out as "0".
        f.exec(QStringLiteral("INSERT INTO defect_templates (id, defect_name, severity, is_active, created_at, "
                              "updated_at) VALUES ('t1', 'Износ', 'low', 0, ?, ?)"),
               {kStamp, kStamp});
        rows = sheetRows(test::readWithTool(QStringLiteral("openpyxl"), f.exportOf(ExcelDataType::DefectTemplates)),
                         QStringLiteral("defect_templates"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(cell(rows, 1, ExcelDataType::DefectTemplates, QStringLiteral("defect_name")), QStringLiteral("Износ"));
        QCOMPARE(cell(rows, 1, ExcelDataType::DefectTemplates, QStringLiteral("is_active")), QStringLiteral("0"));
    }

    // Directory rows come newest first; rows of equal time keep the order they were
    // stored in, and a time stored as bytes rather than text sorts after every text,
    // as SQLite orders them.
    void directoryRowsNewestFirst_data()
    {
        QTest::addColumn<QVariantList>("times");
        QTest::addColumn<QStringList>("expected");
        const QString early = QStringLiteral("2025-01-01T00:00:00.000");
        const QString late = QStringLiteral("2025-02-01T00:00:00.000");
        // The names are positions in the list. Rows 1 and 3 share the February time and keep their
        // stored order. Row 4 is a prefix of that time, so as text it sorts just below it, yet
        // above January. Rows 0 and 2 come last, again as stored.
        QTest::newRow("equal times in stored order")
            << QVariantList{early, late, early, late, QStringLiteral("2025-02-01")}
            << QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("0"),
                           QStringLiteral("2")};
        // Row 2 holds bytes. SQLite places blobs after text, so in descending order it comes
        // first, although "2024" compared as text would put it last.
        QTest::newRow("a time stored as bytes")
            << QVariantList{early, late, QByteArray("2024"), early}
            << QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("3")};
    }

    void directoryRowsNewestFirst()
    {
        QFETCH(QVariantList, times);
        QFETCH(QStringList, expected);
        Fixture f;
        // Each client is named after its insertion index, which lets the expected lists be read as
        // row positions. The time is bound as the variant it is, so a byte array reaches the
        // column as a blob.
        for (qsizetype i = 0; i < times.size(); ++i) {
            f.exec(QStringLiteral("INSERT INTO clients (id, name, created_at, updated_at) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("c%1").arg(i), QString::number(i), kStamp, times.at(i)});
        }
        // Takes the rows straight from the query, without writing a workbook, since only their
        // order is in question.
        const QList<QStringList> rows = test::await(
            f.db.run([](SqlConnection &c) { return ExcelExportService::exportRows(c, ExcelDataType::Clients); }));
        QStringList names;
        for (qsizetype r = 1; r < rows.size(); ++r)
            names.append(cell(rows, int(r), ExcelDataType::Clients, QStringLiteral("name")));
        QCOMPARE(names, expected);
    }

    // Documents and the defects report name their client and machine by id, soft-deleted
    // or not, and leave out soft-deleted documents, defects and photographs.
    void documentsAndDefectsReport()
    {
        Fixture f;
        // The client is deleted from the start, yet the document below still has to show its name,
        // because documents look it up by id whatever its state.
        f.client(QStringLiteral("c1"), QStringLiteral("Удалённый клиент"), kStamp, true);
        // With no brand the equipment name is the model alone, without a stray space. The second
        // machine has neither part, so its name comes out empty.
        f.equipment(QStringLiteral("e1"), QVariant(), QStringLiteral("PC200"));
        f.equipment(QStringLiteral("e2"), QVariant(), QVariant());
        f.document(QStringLiteral("d1"), QStringLiteral("ДР-1"), QStringLiteral("2025-03-01T10:00:00.000"),
                   QStringLiteral("c1"), QStringLiteral("e1"));
        f.document(QStringLiteral("d2"), QStringLiteral("ДР-2"), QStringLiteral("2025-03-02T10:00:00.000"),
                   QVariant(), QStringLiteral("e2"));
        f.document(QStringLiteral("d3"), QStringLiteral("ДР-3"), QStringLiteral("2025-03-03T10:00:00.000"),
                   QVariant(), QVariant(), true);
        // Number 2 is stored before number 1, so the report can list them in the right order only
        // by sorting on the number.
        f.defect(QStringLiteral("f2"), QStringLiteral("d1"), 2);
        f.defect(QStringLiteral("f1"), QStringLiteral("d1"), 1);
        f.defect(QStringLiteral("f0"), QStringLiteral("d1"), 3, true);
        // This defect is live but belongs to a deleted document, so it must vanish together with
        // that document.
        f.defect(QStringLiteral("f3"), QStringLiteral("d3"), 1);
        f.defect(QStringLiteral("f4"), QStringLiteral("d2"), 1);
        // One live and one deleted photograph on the same defect: a count of 1 shows that the
        // deleted one is left out.
        f.photo(QStringLiteral("p1"), QStringLiteral("d1"), QStringLiteral("f1"), false);
        f.photo(QStringLiteral("p2"), QStringLiteral("d1"), QStringLiteral("f1"), true);

        // The only client is deleted, so the directory export has just its header, although the
        // same client is still named in the sheets below.
        QCOMPARE(sheetRows(test::readWithTool(QStringLiteral("openpyxl"), f.exportOf(ExcelDataType::Clients)),
                           QStringLiteral("clients"))
                     .size(),
                 1);

        const QList<QStringList> documents =
            sheetRows(test::readWithTool(QStringLiteral("openpyxl"), f.exportOf(ExcelDataType::Documents)),
                      QStringLiteral("documents"));
        const auto doc = [&](int row, const char *column) {
            return cell(documents, row, ExcelDataType::Documents, QString::fromLatin1(column));
        };
        QCOMPARE(documents.size(), 3);
        QCOMPARE(doc(1, "document_number"), QStringLiteral("ДР-2"));
        QCOMPARE(doc(1, "equipment_name"), QString());
        QCOMPARE(doc(2, "document_number"), QStringLiteral("ДР-1"));
        QCOMPARE(doc(2, "client_name"), QStringLiteral("Удалённый клиент"));
        QCOMPARE(doc(2, "equipment_name"), QStringLiteral("PC200"));
        QCOMPARE(doc(2, "document_type"), QStringLiteral("defect_report"));
        QCOMPARE(doc(2, "is_pdf_outdated"), QStringLiteral("1"));

        const QList<QStringList> report =
            sheetRows(test::readWithTool(QStringLiteral("openpyxl"), f.exportOf(ExcelDataType::DefectsReport)),
                      QStringLiteral("defects_report"));
        const auto rep = [&](int row, const char *column) {
            return cell(report, row, ExcelDataType::DefectsReport, QString::fromLatin1(column));
        };
        // The header, then the one defect of ДР-2, then defects 1 and 2 of ДР-1. The deleted
        // defect 3 and the defect of the deleted ДР-3 are gone.
        QCOMPARE(report.size(), 4);
        // Newest document first, then by defect number.
        QCOMPARE(rep(1, "document_number"), QStringLiteral("ДР-2"));
        QCOMPARE(rep(2, "defect_number"), QStringLiteral("1"));
        QCOMPARE(rep(2, "photo_count"), QStringLiteral("1"));
        QCOMPARE(rep(2, "client_name"), QStringLiteral("Удалённый клиент"));
        QCOMPARE(rep(2, "document_date"), QStringLiteral("2025-03-01T10:00:00.000"));
        QCOMPARE(rep(3, "defect_number"), QStringLiteral("2"));
        // A defect without photographs keeps its row and counts 0.
        QCOMPARE(rep(3, "photo_count"), QStringLiteral("0"));
        QCOMPARE(rep(3, "severity"), QStringLiteral("high"));
    }

    // A template has the schema header and the hint row; one for a kind that cannot be
    // imported is refused before anything is written.
    void templates()
    {
        Fixture f;
        const QString path = test::await(f.repositories.excelTemplates().createTemplate(ExcelDataType::DefectTemplates));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Kelmor_defect_templates_template.xlsx"));
        const test::ExternalRead read = test::readWithTool(QStringLiteral("openpyxl"), path);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        const QList<QStringList> rows = sheetRows(read, QStringLiteral("defect_templates"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0), schemaNames(ExcelDataType::DefectTemplates));
        // A hint joins its parts with semicolons: required or optional, the type, and then the
        // allowed values if the column has any. The severity column below shows all three parts.
        QCOMPARE(cell(rows, 1, ExcelDataType::DefectTemplates, QStringLiteral("defect_name")),
                 QStringLiteral("required; string"));
        QCOMPARE(cell(rows, 1, ExcelDataType::DefectTemplates, QStringLiteral("severity")),
                 QStringLiteral("optional; string; low|medium|high|critical"));
        // The first label is "template" here and "export_type" in an export, so the metadata sheet
        // tells the two sorts of workbook apart.
        QCOMPARE(sheetRows(read, QStringLiteral("metadata")).value(0),
                 (QStringList{QStringLiteral("template"), QStringLiteral("defect_templates")}));
        const QList<QStringList> equipment = sheetRows(
            test::readWithTool(QStringLiteral("openpyxl"),
                               test::await(f.repositories.excelTemplates().createTemplate(ExcelDataType::Equipment))),
            QStringLiteral("equipment"));
        QCOMPARE(cell(equipment, 1, ExcelDataType::Equipment, QStringLiteral("operating_hours")),
                 QStringLiteral("optional; number_or_string"));

        // These two kinds can be exported but not imported, so a template for them has no use and
        // the call must throw.
        for (ExcelDataType type : {ExcelDataType::Documents, ExcelDataType::DefectsReport}) {
            try {
                test::await(f.repositories.excelTemplates().createTemplate(type));
                QFAIL("a template of a kind that cannot be imported was written");
            } catch (const InvalidArgumentError &error) {
                QCOMPARE(error.argument(), QStringLiteral("type"));
                QCOMPARE(error.message(), QStringLiteral("Templates exist only for imports"));
            }
        }
        // Only the defect templates and equipment files exist, so the refused calls left nothing
        // behind.
        QCOMPARE(QDir(f.root.filePath(QStringLiteral("excel/templates"))).entryList(QDir::Files).size(), 2);
    }

    // The share sheet gets the file with the workbook type; a file that is gone is refused
    // before the sheet opens.
    void sharing()
    {
        Fixture f;
        test::RecordingShareSink sink;
        // The service works through the sink it is given, so the sink is declared first and
        // outlives it.
        const ExcelFileShareService service(sink);
        const QString path = f.exportOf(ExcelDataType::Clients);
        test::await(service.share(path));
        QCOMPARE(sink.shared.size(), 1);
        QCOMPARE(sink.shared.at(0).path, path);
        QCOMPARE(sink.shared.at(0).mimeType,
                 QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
        QCOMPARE(sink.shared.at(0).text, QString());

        // The path was good a moment ago; removing the file shows that existence is checked at
        // each share and not remembered from the export.
        QVERIFY(QFile::remove(path));
        try {
            test::await(service.share(path));
            QFAIL("a missing file was shared");
        } catch (const InvalidArgumentError &error) {
            QCOMPARE(error.argument(), QStringLiteral("path"));
            QCOMPARE(error.message(), QStringLiteral("Excel file not found"));
        }
        // The count is still the 1 from the first share, so the refusal came before the sink was
        // called.
        QCOMPARE(sink.shared.size(), 1);
    }
};

// Builds a main with a core application and no GUI. The include after it is needed because a class
// with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestExcelExport)
#include "test_excel_export.moc"
