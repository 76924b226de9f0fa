// Reading a workbook into an import preview: normalisation and checks of every row, the
// whole-file errors, and the refusals before anything is read.

#include "core/database/app_database.h"
#include "features/directories/domain/directory_argument_error.h"
#include "features/excel/data/duplicate_detection_service.h"
#include "features/excel/data/excel_import_service.h"
#include "features/excel/data/xlsx_workbook_service.h"
#include "features/excel/data/xlsx_writer.h"
#include "features/excel/domain/excel_validation_service.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QTest>

using namespace kelmor;

// Feeds small sheets to the import and compares the resulting preview with expected rows, messages
// and errors. Cases about single rows and template hints call the validator directly on cells in
// memory; cases that depend on sheet choice, blank rows or file checks write a real workbook into
// a temporary folder and go through the service. Each table method declares typed columns, and its
// partner fetches them by the same names. The two enums travel through those tables as QVariant,
// which is why they are declared as metatypes. Tests that need a workbook build their own fixture,
// so no state passes between them.
Q_DECLARE_METATYPE(ExcelDataType)
Q_DECLARE_METATYPE(ImportRowStatus)

namespace {

using Values = QHash<QString, QString>;

// Member order matters: the duplicate detector is built from the database, and the service from
// the workbook reader and the detector, so each must be declared after what it uses. Destruction
// runs the other way, which leaves the temporary root to go last, after the database.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    XlsxWorkbookService workbooks;
    DuplicateDetectionService duplicates{db};
    ExcelImportService service{workbooks, duplicates};

    // Writes a workbook with a single sheet and returns its full path. The callers put the header
    // in the first entry of `rows`; an empty list gives a sheet without even a header.
    QString workbook(const QString &name, const QString &sheet, const QList<QStringList> &rows)
    {
        const QString path = root.filePath(name);
        writeXlsxWorkbook(path, {XlsxSheet{sheet, rows}});
        return path;
    }
};

// Validates one row without touching a file: the path and name are only labels passed along to the
// preview. The headers must include the required columns of the type, and the cells must not all
// be template hints, since a refused file or a skipped row leaves nothing to return.
ExcelImportRow validateOne(ExcelDataType type, const QStringList &headers, const QStringList &cells)
{
    const ExcelImportPreview preview = ExcelValidationService().validate(
        type, headers, {SheetRow::fromCells(cells)}, QStringLiteral("/tmp/in.xlsx"), QStringLiteral("in.xlsx"),
        DuplicateMode::SkipDuplicates);
    // The QtTest check macros leave the function with a plain return, which does not compile in a
    // function that returns a value. A wrongly set up case therefore ends the whole test program
    // here.
    if (preview.error || preview.rows.size() != 1)
        qFatal("expected one validated row");
    return preview.rows.first();
}

} // namespace

// QtTest runs every private slot as a test, apart from the `_data` ones and its few reserved
// names, so helpers belong in the anonymous namespace above.
class TestImportPreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowIsNormalisedAndChecked_data()
    {
        // The values streamed into each row below must follow the order and types of these
        // columns. `messages` is compared whole and in order, while `values` names only the keys a
        // case cares about; an empty one checks no value.
        QTest::addColumn<ExcelDataType>("type");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<ImportRowStatus>("status");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<Values>("values");

        const auto clients = ExcelDataType::Clients;
        const auto templates = ExcelDataType::DefectTemplates;
        const auto equipment = ExcelDataType::Equipment;
        const QStringList none;

        // The type is matched without regard to case and stored under its current name, so COMPANY
        // ends as organization. The one client_name cell fills both organization_name and name.
        QTest::newRow("company with only client_name becomes an organisation")
            << clients << QStringList{"client_type", "client_name"} << QStringList{"COMPANY", "ООО Ромашка"}
            << ImportRowStatus::Valid << none
            << Values{{"client_type", "organization"}, {"organization_name", "ООО Ромашка"}, {"name", "ООО Ромашка"}};
        QTest::newRow("no client type means organisation")
            << clients << QStringList{"name", "inn"} << QStringList{"ИП Петров", "7700"} << ImportRowStatus::Valid
            << none
            << Values{{"client_type", "organization"}, {"organization_name", "ИП Петров"}, {"inn", "7700"}};
        // The INN is present in the sheet but is emptied for a private person, without any message
        // to say so.
        QTest::newRow("person becomes a private person without INN")
            << clients << QStringList{"client_type", "inn", "full_name"}
            << QStringList{"Person", "7700123456", "Иванов Иван"} << ImportRowStatus::Valid << none
            << Values{{"client_type", "private_person"}, {"name", "Иванов Иван"}, {"inn", ""}};
        QTest::newRow("private person takes the legacy name")
            << clients << QStringList{"client_type", "name"} << QStringList{"private_person", "Сидоров"}
            << ImportRowStatus::Valid << none << Values{{"full_name", "Сидоров"}, {"name", "Сидоров"}};
        // An unknown type is kept, lower-cased, in both the message and the values. The name check
        // then treats the client as an organisation, hence the second message.
        QTest::newRow("unknown client type without a name fails twice")
            << clients << QStringList{"client_type", "phone"} << QStringList{"Partner", "+7 900 123-45-67"}
            << ImportRowStatus::Error
            << QStringList{"Invalid value for client_type: partner",
                           "Required value is empty: organization_name or legacy name"}
            << Values{{"client_type", "partner"}};
        QTest::newRow("client without name or type")
            << clients << QStringList{"email"} << QStringList{"a@b.ru"} << ImportRowStatus::Error
            << QStringList{"Required value is empty: organization_name or legacy name"} << Values{};
        QTest::newRow("private person without a name")
            << clients << QStringList{"client_type", "inn"} << QStringList{"person", "7700"} << ImportRowStatus::Error
            << QStringList{"Required value is empty: full_name or legacy name"} << Values{};
        // Only digits count: "tel. 12-34" holds four and warns, while "tel. 12-345" in the next
        // case holds five and passes. Letters, dots and dashes neither help nor harm.
        QTest::newRow("four digits of a phone warn")
            << clients << QStringList{"name", "phone"} << QStringList{"A", "tel. 12-34"} << ImportRowStatus::Warning
            << QStringList{"Phone format looks unusual"} << Values{};
        QTest::newRow("five digits of a phone do not")
            << clients << QStringList{"name", "phone"} << QStringList{"A", "tel. 12-345"} << ImportRowStatus::Valid
            << none << Values{};
        // Warnings and errors share one list in the order of the checks, and a single error
        // decides the status: two warnings and one error give Error.
        QTest::newRow("e-mail without a dot after the at sign warns before the name check")
            << clients << QStringList{"email", "phone"} << QStringList{"ivan@localhost", "12"} << ImportRowStatus::Error
            << QStringList{"Email format looks unusual", "Phone format looks unusual",
                           "Required value is empty: organization_name or legacy name"}
            << Values{};
        QTest::newRow("cells are trimmed")
            << clients << QStringList{"name", "inn"} << QStringList{"  ООО Ромашка  ", " 7700 "}
            << ImportRowStatus::Valid << none << Values{{"name", "ООО Ромашка"}, {"inn", "7700"}};

        // The severity is replaced, so the row stays importable with a warning. The two columns
        // the sheet lacks get their defaults, other and true.
        QTest::newRow("unknown severity becomes medium with a warning")
            << templates << QStringList{"defect_name", "severity"} << QStringList{"Течь масла", "urgent"}
            << ImportRowStatus::Warning << QStringList{"Unknown severity, medium will be used"}
            << Values{{"severity", "medium"}, {"category", "other"}, {"is_active", "true"}};
        // Lower-casing applies to the severity but not to the category, which keeps its capital
        // letter.
        QTest::newRow("severity in capitals is lower-cased")
            << templates << QStringList{"defect_name", "severity", "category"} << QStringList{"Течь", "HIGH", "Гидравлика"}
            << ImportRowStatus::Valid << none << Values{{"severity", "high"}, {"category", "Гидравлика"}};
        QTest::newRow("is_active да in capitals")
            << templates << QStringList{"defect_name", "is_active"} << QStringList{"Течь", "ДА"} << ImportRowStatus::Valid
            << none << Values{{"is_active", "true"}};
        QTest::newRow("is_active empty")
            << templates << QStringList{"defect_name", "is_active"} << QStringList{"Течь", ""} << ImportRowStatus::Valid
            << none << Values{{"is_active", "true"}};
        QTest::newRow("is_active 0")
            << templates << QStringList{"defect_name", "is_active"} << QStringList{"Течь", "0"} << ImportRowStatus::Valid
            << none << Values{{"is_active", "false"}};
        QTest::newRow("is_active нет")
            << templates << QStringList{"defect_name", "is_active"} << QStringList{"Течь", "Нет"}
            << ImportRowStatus::Valid << none << Values{{"is_active", "false"}};
        // Unlike an unknown severity, an unreadable flag gets no fallback: the row is in error and
        // keeps the lower-cased text.
        QTest::newRow("is_active maybe is an error")
            << templates << QStringList{"defect_name", "is_active"} << QStringList{"Течь", "Maybe"}
            << ImportRowStatus::Error << QStringList{"Invalid value for is_active: maybe"}
            << Values{{"is_active", "maybe"}};
        QTest::newRow("empty defect name")
            << templates << QStringList{"defect_name", "severity"} << QStringList{"", "low"} << ImportRowStatus::Error
            << QStringList{"Required value is empty: defect_name"} << Values{};

        // The brand cell holds one space and is trimmed to nothing, so it does not count as
        // identifying the equipment. The inventory number does not count either.
        QTest::newRow("equipment with an inventory number only")
            << equipment << QStringList{"inventory_number", "brand"} << QStringList{"INV-1", " "}
            << ImportRowStatus::Warning << QStringList{"Equipment has no brand, model, VIN, chassis or serial"}
            << Values{{"inventory_number", "INV-1"}, {"brand", ""}};
        QTest::newRow("equipment keeps its values as they are")
            << equipment << QStringList{"brand", "operating_hours"} << QStringList{"КамАЗ", "1200.5"}
            << ImportRowStatus::Valid << none << Values{{"brand", "КамАЗ"}, {"operating_hours", "1200.5"}};

        // The names are sorted for the message, although the sheet has zeta before Alpha. Ignored
        // columns still keep their cells in the row's values, under the header as written.
        QTest::newRow("extra columns come first, sorted")
            << clients << QStringList{"name", "zeta", "Alpha", "phone"} << QStringList{"A", "z", "a", "12"}
            << ImportRowStatus::Warning
            << QStringList{"Extra columns ignored: Alpha, zeta", "Phone format looks unusual"}
            << Values{{"zeta", "z"}, {"Alpha", "a"}};
    }

    void rowIsNormalisedAndChecked()
    {
        QFETCH(ExcelDataType, type);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, cells);
        QFETCH(ImportRowStatus, status);
        QFETCH(QStringList, messages);
        QFETCH(Values, values);

        const ExcelImportRow row = validateOne(type, headers, cells);
        // Messages are compared before the status because the first failed check ends the test,
        // and the text tells more than a status number.
        QCOMPARE(row.messages, messages);
        QCOMPARE(int(row.status), int(status));
        // The validator is built without a database, so no row can be matched to an existing
        // record at this stage.
        QVERIFY(!row.existingId);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // A lookup of a missing key yields an empty string, so an expectation such as an empty
            // inn would pass even if the key were absent. The presence check rules that out.
            QVERIFY2(row.values.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(row.values.value(it.key()), it.value());
        }
    }

    void wholeFileChecks_data()
    {
        // The first list in `sheet` is the header, and `rows` counts only what follows it. An
        // empty `error` stands for a preview without one.
        QTest::addColumn<ExcelDataType>("type");
        QTest::addColumn<QList<QStringList>>("sheet");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("rows");

        QTest::newRow("template without defect_name")
            << ExcelDataType::DefectTemplates
            << QList<QStringList>{{"category", "severity"}, {"Гидравлика", "low"}}
            << "Missing required columns: defect_name" << 0;
        // The header row alone says which columns the workbook has.
        QTest::newRow("template header only") << ExcelDataType::DefectTemplates
                                              << QList<QStringList>{{"defect_name", "severity"}} << QString() << 0;
        QTest::newRow("template sheet without any row")
            << ExcelDataType::DefectTemplates << QList<QStringList>{} << "Missing required columns: defect_name" << 0;
        QTest::newRow("clients header only")
            << ExcelDataType::Clients << QList<QStringList>{{"name", "inn"}} << QString() << 0;
        // Clients have no required column, so even a sheet without a header gives no error, where
        // the same empty sheet is refused for defect templates.
        QTest::newRow("clients sheet without any row") << ExcelDataType::Clients << QList<QStringList>{} << QString() << 0;
        QTest::newRow("template with rows")
            << ExcelDataType::DefectTemplates << QList<QStringList>{{"defect_name"}, {"Течь"}, {"Износ"}} << QString()
            << 2;
    }

    void wholeFileChecks()
    {
        QFETCH(ExcelDataType, type);
        QFETCH(QList<QStringList>, sheet);
        QFETCH(QString, error);
        QFETCH(int, rows);

        Fixture f;
        const QString path = f.workbook(QStringLiteral("import.xlsx"), excelDataTypeStorage(type), sheet);
        // The mode differs from the one used in the other tests, so the check below shows that the
        // caller's choice reaches the preview.
        const ExcelImportPreview preview =
            test::await(f.service.preview(path, type, DuplicateMode::UpdateExisting));
        QCOMPARE(preview.error.value_or(QString()), error);
        QCOMPARE(preview.rows.size(), rows);
        QCOMPARE(preview.type, type);
        QCOMPARE(preview.filePath, path);
        QCOMPARE(preview.fileName, QStringLiteral("import.xlsx"));
        // These are the columns of the schema, not of the sheet: the case with rows has a single
        // header cell, yet the full set for the type is expected.
        QCOMPARE(preview.columns.size(), ExcelSchema::columns(type).size());
        QCOMPARE(preview.duplicateMode, DuplicateMode::UpdateExisting);
        // Having no error is not enough to import. A sheet with only a header is accepted but has
        // no rows, so it cannot be imported.
        QCOMPARE(preview.canImport(), rows > 0);
    }

    // Blank rows are dropped by the reader; the numbers count the rows kept, from 2.
    void rowNumbersCountKeptRows()
    {
        Fixture f;
        const QString path = f.workbook(QStringLiteral("clients.xlsx"), QStringLiteral("clients"),
                                        {{"name", "phone"}, {"A", "12345"}, {"", ""}, {"B", "12345"}, {"C", "12345"}});
        const ExcelImportPreview preview =
            test::await(f.service.preview(path, ExcelDataType::Clients, DuplicateMode::SkipDuplicates));
        QCOMPARE(preview.rows.size(), 3);
        // The header is row 1, so A, B and C get 2, 3 and 4, although C stands in the fifth row of
        // the sheet: the blank row before B takes no number.
        QCOMPARE(preview.rows.at(2).rowNumber, 4);
        QCOMPARE(preview.rows.at(2).values.value(QStringLiteral("name")), QStringLiteral("C"));
        // In contrast to `columns`, this lists the header cells of the sheet itself, in their
        // order.
        QCOMPARE(preview.sheetColumns, (QStringList{"name", "phone"}));
    }

    // The hint row the application's template writes under the header is no data: a row
    // whose every filled cell holds its column's hint is passed over and not counted. It
    // keeps its row of the sheet, so the rows after it carry the numbers the sheet shows
    // (the ones a user looks up from the error report). A hint beside a value, or under
    // another column, is data.
    void hintRowIsNoData_data()
    {
        QTest::addColumn<ExcelDataType>("type");
        QTest::addColumn<QList<QStringList>>("rows"); // header first; hints spelled out
        QTest::addColumn<QStringList>("kept");        // "row number: status" of each row kept

        // The hints are written out here instead of being taken from the schema, so a change in
        // their wording makes these cases fail. Each must match the hint of its column exactly,
        // including the list of allowed values.
        const QString optional = QStringLiteral("optional; string");
        const QString clientType = QStringLiteral("optional; string; organization|private_person|person|company");
        const QString severity = QStringLiteral("optional; string; low|medium|high|critical");
        const QString active = QStringLiteral("optional; boolean; true|false|1|0|yes|no|да|нет");

        QTest::newRow("clients: every hint")
            << ExcelDataType::Clients
            << QList<QStringList>{{"client_type", "organization_name", "inn"}, {clientType, optional, optional}}
            << QStringList{};
        // The header is row 1 and the hint row 2, so the bad row is reported as 3. A skipped hint
        // row leaves a gap in the numbers, which a blank row dropped by the reader does not.
        QTest::newRow("clients: every hint, then a row in error")
            << ExcelDataType::Clients
            << QList<QStringList>{{"client_type", "organization_name", "inn"},
                                  {clientType, optional, optional},
                                  {"bogus", "ООО Дельта", "7704444444"}}
            << QStringList{"3: error"};
        QTest::newRow("defect templates: every hint, then a row")
            << ExcelDataType::DefectTemplates
            << QList<QStringList>{{"defect_name", "severity", "is_active"},
                                  {"required; string", severity, active},
                                  {"Течь масла", "high", "да"}}
            << QStringList{"3: valid"};
        // Cells are trimmed before they are compared with the hint, and empty cells do not stop
        // the row from being passed over.
        QTest::newRow("some hints, the other cells empty, blanks around them")
            << ExcelDataType::Equipment
            << QList<QStringList>{{"brand", "model", "operating_hours"}, {" optional; string ", "", "optional; number_or_string"}}
            << QStringList{};
        QTest::newRow("between rows of data")
            << ExcelDataType::Equipment
            << QList<QStringList>{{"brand", "model"}, {"КамАЗ", "65115"}, {optional, optional}, {"МАЗ", "5440"}}
            << QStringList{"2: valid", "4: valid"};
        QTest::newRow("a hint beside a value")
            << ExcelDataType::Equipment << QList<QStringList>{{"brand", "model"}, {optional, "65115"}}
            << QStringList{"2: valid"};
        // The text is the right hint for organization_name but not for client_type, whose hint
        // lists its values. The row is therefore kept, and fails because that text is no client
        // type.
        QTest::newRow("a hint under another column")
            << ExcelDataType::Clients << QList<QStringList>{{"client_type", "organization_name"}, {optional, optional}}
            << QStringList{"2: error"};
        // An unknown column has no hint to match, so its filled cell makes the row data. The
        // warning comes from the extra column; the hint text under brand counts as an ordinary
        // brand.
        QTest::newRow("a hint under a column the schema does not know")
            << ExcelDataType::Equipment << QList<QStringList>{{"brand", "note"}, {optional, optional}}
            << QStringList{"2: warning"};
    }

    void hintRowIsNoData()
    {
        QFETCH(ExcelDataType, type);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QStringList, kept);

        QList<SheetRow> sheetRows;
        // The header goes to the validator separately, so it is left out here. The rows carry
        // cells but no numbers; the validator derives those from the position in this list.
        for (const QStringList &cells : rows.mid(1))
            sheetRows.append(SheetRow::fromCells(cells));
        const ExcelImportPreview preview =
            ExcelValidationService().validate(type, rows.first(), sheetRows, QStringLiteral("/tmp/in.xlsx"),
                                              QStringLiteral("in.xlsx"), DuplicateMode::SkipDuplicates);
        // A sheet whose only row is a hint row gives an empty preview, not an error.
        QVERIFY(!preview.error);
        QStringList read;
        for (const ExcelImportRow &row : preview.rows)
            read.append(QStringLiteral("%1: %2").arg(row.rowNumber).arg(importRowStatusName(row.status)));
        QCOMPARE(read, kept);
    }

    // The sheet named by the kind is read; a workbook without it gives its first sheet.
    void readsTheSheetOfTheKind()
    {
        Fixture f;
        const QString path = f.root.filePath(QStringLiteral("two.xlsx"));
        // Equipment is put second and given two rows against one for clients, so reading the first
        // sheet by position would show in the count.
        writeXlsxWorkbook(path, {XlsxSheet{QStringLiteral("clients"), {{"name"}, {"Клиент"}}},
                                 XlsxSheet{QStringLiteral("equipment"), {{"vin"}, {"VIN-1"}, {"VIN-2"}}}});
        const ExcelImportPreview equipment =
            test::await(f.service.preview(path, ExcelDataType::Equipment, DuplicateMode::SkipDuplicates));
        QCOMPARE(equipment.rows.size(), 2);
        QCOMPARE(equipment.rows.first().values.value(QStringLiteral("vin")), QStringLiteral("VIN-1"));
        // Neither sheet is named for defect templates, so the first one is read, and its only
        // column, name, does not satisfy the required defect_name.
        const ExcelImportPreview templates =
            test::await(f.service.preview(path, ExcelDataType::DefectTemplates, DuplicateMode::SkipDuplicates));
        QCOMPARE(templates.error.value_or(QString()), QStringLiteral("Missing required columns: defect_name"));
    }

    void refusesBeforeReading_data()
    {
        QTest::addColumn<ExcelDataType>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("message");
        QTest::newRow("documents") << ExcelDataType::Documents << "clients.xlsx" << "type" << "Unsupported import type";
        // Both the type and the file are wrong here, and the type is what gets reported: it is
        // checked before the file is looked for.
        QTest::newRow("defects report")
            << ExcelDataType::DefectsReport << "missing.xlsx" << "type" << "Unsupported import type";
        QTest::newRow("missing file") << ExcelDataType::Clients << "missing.xlsx" << "filePath" << "Excel file not found";
        // An empty file name resolves to the temporary root itself, so the path exists but is a
        // folder. It gets the same message as a missing file.
        QTest::newRow("a folder") << ExcelDataType::Clients << "" << "filePath" << "Excel file not found";
    }

    void refusesBeforeReading()
    {
        QFETCH(ExcelDataType, type);
        QFETCH(QString, file);
        QFETCH(QString, argument);
        QFETCH(QString, message);

        Fixture f;
        // Written for every case, so that the documents case has a real file to point at and can
        // only be refused for its type.
        f.workbook(QStringLiteral("clients.xlsx"), QStringLiteral("clients"), {{"name"}, {"A"}});
        try {
            // The call and the wait both stand inside the try, so the refusal is caught whether it
            // is thrown at once or delivered through the task. An exception of another type is not
            // caught here and fails the test.
            test::await(f.service.preview(f.root.filePath(file), type, DuplicateMode::SkipDuplicates));
            QFAIL("expected InvalidArgumentError");
        } catch (const InvalidArgumentError &error) {
            QCOMPARE(error.argument(), argument);
            QCOMPARE(error.message(), message);
        }
        // Refused before the database was asked for anything.
        QVERIFY(!f.db.isOpen());
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestImportPreview)
#include "test_import_preview.moc"
