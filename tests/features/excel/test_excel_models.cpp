// The Excel exchange vocabulary: data kinds, column schema, duplicate modes, the
// import records and the import log rows.

#include "features/excel/domain/duplicate_mode.h"
#include "features/excel/domain/excel_data_type.h"
#include "features/excel/domain/excel_schema.h"
#include "features/excel/domain/import_log_entry.h"
#include "features/excel/domain/import_records.h"
#include "features/excel/domain/import_values.h"
#include "features/excel/domain/sheet_row.h"

#include <QTest>

using namespace kelmor;

// Checks the small value types that an Excel import or export passes around, with no database or
// workbook involved. Text from storage becomes an enum, the schema says which columns a kind has,
// and import rows carry statuses from which the preview derives its counters and whether an import
// may run. Two compact stores, sheet rows in shared blocks and packed import values, are read back
// against the plain lists and hashes they were built from. Log entries are read from a complete
// sample row that the tests then alter. Declaring the enums as metatypes lets them travel in test
// data columns.
Q_DECLARE_METATYPE(ExcelDataType)
Q_DECLARE_METATYPE(DuplicateMode)
Q_DECLARE_METATYPE(ImportRowStatus)

namespace {

// Builds a preview whose rows differ only in number and status, which is enough because the
// counters are judged by status. Numbers run upwards from 2.
ExcelImportPreview previewOf(const QList<ImportRowStatus> &statuses)
{
    ExcelImportPreview preview;
    int number = 2;
    for (ImportRowStatus status : statuses) {
        ExcelImportRow row;
        row.rowNumber = number++;
        row.status = status;
        preview.rows.append(row);
    }
    return preview;
}

// A complete, valid row of the import log. The counters add up: 6 + 2 + 1 + 1 gives the total of
// 10. They are 64-bit, as SQLite integers are. Tests copy this row and change columns in it, so a
// failure points at the change.
ColumnMap logRow()
{
    return ColumnMap{{QStringLiteral("id"), QStringLiteral("log-1")},
                     {QStringLiteral("import_type"), QStringLiteral("equipment")},
                     {QStringLiteral("file_path"), QStringLiteral("/home/u/equipment.xlsx")},
                     {QStringLiteral("file_name"), QStringLiteral("equipment.xlsx")},
                     {QStringLiteral("rows_total"), qint64(10)},
                     {QStringLiteral("rows_success"), qint64(6)},
                     {QStringLiteral("rows_updated"), qint64(2)},
                     {QStringLiteral("rows_skipped"), qint64(1)},
                     {QStringLiteral("rows_failed"), qint64(1)},
                     {QStringLiteral("duplicate_mode"), QStringLiteral("update_existing")},
                     {QStringLiteral("error_report_path"), QStringLiteral("excel/errors/report.xlsx")},
                     {QStringLiteral("created_at"), QStringLiteral("2025-03-01T10:15:00.000")}};
}

} // namespace

// A function whose name ends in _data fills a table, and Qt Test runs the function without that
// ending once for each of its rows.
class TestExcelModels : public QObject {
    Q_OBJECT

private slots:
    void dataTypeFromStorage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ExcelDataType>("type");
        QTest::newRow("clients") << "clients" << ExcelDataType::Clients;
        QTest::newRow("equipment") << "equipment" << ExcelDataType::Equipment;
        QTest::newRow("defect templates") << "defect_templates" << ExcelDataType::DefectTemplates;
        QTest::newRow("documents") << "documents" << ExcelDataType::Documents;
        QTest::newRow("defects report") << "defects_report" << ExcelDataType::DefectsReport;
        // Matching is case-sensitive, and text that is not recognised falls back to clients
        // instead of raising an error.
        QTest::newRow("capital letter") << "Equipment" << ExcelDataType::Clients;
        QTest::newRow("empty") << "" << ExcelDataType::Clients;
    }

    void dataTypeFromStorage()
    {
        QFETCH(QString, text);
        QFETCH(ExcelDataType, type);
        QCOMPARE(excelDataTypeFromStorage(text), type);
        // A missing value takes the same fallback as unknown text. This does not depend on the
        // data row and is simply repeated with each one.
        QCOMPARE(excelDataTypeFromStorage(std::nullopt), ExcelDataType::Clients);
    }

    void onlyDirectoryKindsAreImportable()
    {
        QStringList importable;
        // The names are collected in the order the kinds are listed, so this fixes that order for
        // the importable kinds as well as the set itself.
        for (ExcelDataType type : allExcelDataTypes()) {
            if (excelDataTypeImportable(type))
                importable.append(excelDataTypeStorage(type));
        }
        QCOMPARE(importable, (QStringList{"clients", "equipment", "defect_templates"}));
    }

    void schemaColumns_data()
    {
        QTest::addColumn<ExcelDataType>("type");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("required");
        // No column is marked required for clients or equipment, so the schema alone does not
        // refuse a sheet of those kinds for lacking one.
        QTest::newRow("clients") << ExcelDataType::Clients << 13 << QStringList{};
        QTest::newRow("equipment") << ExcelDataType::Equipment << 12 << QStringList{};
        QTest::newRow("defect templates") << ExcelDataType::DefectTemplates << 8 << QStringList{"defect_name"};
        QTest::newRow("documents") << ExcelDataType::Documents << 11 << QStringList{"document_number"};
        QTest::newRow("defects report") << ExcelDataType::DefectsReport << 12 << QStringList{"document_number"};
    }

    void schemaColumns()
    {
        QFETCH(ExcelDataType, type);
        QFETCH(int, count);
        QFETCH(QStringList, required);
        const QList<ExcelColumnDefinition> &columns = ExcelSchema::columns(type);
        QCOMPARE(columns.size(), count);
        QStringList names;
        QStringList requiredNames;
        for (const ExcelColumnDefinition &column : columns) {
            // Names must be unique within a kind, because values and cells are looked up by column
            // name and a second column of the same name could not be reached.
            QVERIFY2(!names.contains(column.name), qPrintable(column.name));
            names.append(column.name);
            if (column.required)
                requiredNames.append(column.name);
            // Cells are compared in lower case with the allowed values.
            for (const QString &value : column.allowedValues)
                QCOMPARE(value, value.toLower());
        }
        // Compared as a list, so a required flag that is lost or added by mistake fails here.
        QCOMPARE(requiredNames, required);
    }

    void constrainedColumns()
    {
        // Returns a copy of the column, or a blank definition when the name is not in the schema.
        // The blank one has no type and no allowed values, so the comparisons below fail on it
        // instead of reading something invalid.
        const auto find = [](ExcelDataType type, const QString &name) {
            for (const ExcelColumnDefinition &column : ExcelSchema::columns(type)) {
                if (column.name == name)
                    return column;
            }
            return ExcelColumnDefinition{};
        };
        // The order counts as well as the content, since lists are compared item by item. Two
        // pairs of words are accepted for the two sorts of client.
        QCOMPARE(find(ExcelDataType::Clients, "client_type").allowedValues,
                 (QStringList{"organization", "private_person", "person", "company"}));
        QCOMPARE(find(ExcelDataType::DefectTemplates, "severity").allowedValues,
                 (QStringList{"low", "medium", "high", "critical"}));
        const ExcelColumnDefinition active = find(ExcelDataType::DefectTemplates, "is_active");
        QCOMPARE(active.type, QStringLiteral("boolean"));
        // Only the presence of the Russian word for yes is required, so further spellings can be
        // added to the list without touching this test.
        QVERIFY(active.allowedValues.contains(QStringLiteral("да")));
        QCOMPARE(find(ExcelDataType::Equipment, "operating_hours").type, QStringLiteral("number_or_string"));
    }

    void duplicateModeFromStorage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<DuplicateMode>("mode");
        QTest::newRow("skip") << "skip_duplicates" << DuplicateMode::SkipDuplicates;
        QTest::newRow("update") << "update_existing" << DuplicateMode::UpdateExisting;
        QTest::newRow("create") << "create_new" << DuplicateMode::CreateNew;
        // A near miss is not matched by its beginning: "update" gives the skipping mode, so an
        // unreadable setting does not lead to existing records being overwritten.
        QTest::newRow("unknown") << "update" << DuplicateMode::SkipDuplicates;
    }

    void duplicateModeFromStorage()
    {
        QFETCH(QString, text);
        QFETCH(DuplicateMode, mode);
        // The namespace is spelled out because this slot has the same name as the function and
        // would hide it.
        QCOMPARE(kelmor::duplicateModeFromStorage(text), mode);
    }

    void previewCounters_data()
    {
        QTest::addColumn<QList<ImportRowStatus>>("statuses");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QList<int>>("counts"); // valid, warnings, errors, skipped
        QTest::addColumn<bool>("canImport");
        using S = ImportRowStatus;
        // Warning, duplicate and will-update all count as warnings, which makes 3; the other three
        // statuses count 1 each, and together they cover the 6 rows.
        QTest::newRow("every kind") << QList<S>{S::Valid, S::Warning, S::Error, S::Duplicate, S::WillUpdate, S::WillSkip}
                                    << false << QList<int>{1, 3, 1, 1} << true;
        // Rows exist, but none is valid or a warning, so there is nothing to import.
        QTest::newRow("only skipped and errors") << QList<S>{S::WillSkip, S::Error, S::WillSkip} << false
                                                 << QList<int>{0, 0, 1, 2} << false;
        // A single duplicate counts as a warning, and that is enough to allow the import despite
        // the two errors around it.
        QTest::newRow("one duplicate among errors") << QList<S>{S::Error, S::Duplicate, S::Error} << false
                                                    << QList<int>{0, 1, 2, 0} << true;
        QTest::newRow("no rows") << QList<S>{} << false << QList<int>{0, 0, 0, 0} << false;
        // An error on the file as a whole blocks the import even though the valid row is still
        // counted.
        QTest::newRow("a whole-file error") << QList<S>{S::Valid} << true << QList<int>{1, 0, 0, 0} << false;
    }

    void previewCounters()
    {
        QFETCH(QList<ImportRowStatus>, statuses);
        QFETCH(bool, error);
        QFETCH(QList<int>, counts);
        QFETCH(bool, canImport);
        ExcelImportPreview preview = previewOf(statuses);
        if (error)
            preview.error = QStringLiteral("Missing required columns: defect_name");
        QCOMPARE(preview.rowsTotal(), int(statuses.size()));
        // The counters are gathered in the order of the counts column: valid, warnings, errors,
        // skipped. The outer parentheses keep the commas in the braces from being read as macro
        // arguments.
        QCOMPARE((QList<int>{preview.rowsValid(), preview.rowsWarnings(), preview.rowsErrors(), preview.rowsSkipped()}),
                 counts);
        QCOMPARE(preview.canImport(), canImport);
    }

    void copiesKeepWhatIsNotGiven()
    {
        ExcelImportRow row;
        row.rowNumber = 7;
        row.values.insert(QStringLiteral("inn"), QStringLiteral("7700"));
        row.existingId = QStringLiteral("client-1");

        // The id is not passed, so the copy keeps the one it had. Messages and status are always
        // given and replace the old ones.
        const ExcelImportRow kept = row.copyWith({QStringLiteral("Duplicate")}, ImportRowStatus::Duplicate);
        QCOMPARE(kept.existingId, std::optional<QString>(QStringLiteral("client-1")));
        QCOMPARE(kept.rowNumber, 7);
        QCOMPARE(kept.values, row.values);
        QCOMPARE(kept.messages, QStringList{QStringLiteral("Duplicate")});
        QCOMPARE(kept.status, ImportRowStatus::Duplicate);
        // With a third argument the id is replaced, as when a row turns out to match another
        // record.
        QCOMPARE(row.copyWith({}, ImportRowStatus::WillUpdate, QStringLiteral("client-2")).existingId,
                 std::optional<QString>(QStringLiteral("client-2")));

        ExcelImportPreview preview = previewOf({ImportRowStatus::Error});
        preview.type = ExcelDataType::Equipment;
        preview.fileName = QStringLiteral("equipment.xlsx");
        preview.duplicateMode = DuplicateMode::CreateNew;
        // Only the rows are replaced; the kind, file name and duplicate mode are carried over.
        const ExcelImportPreview copy = preview.copyWith({kept});
        QCOMPARE(copy.rows.size(), 1);
        QCOMPARE(copy.type, ExcelDataType::Equipment);
        QCOMPARE(copy.fileName, preview.fileName);
        QCOMPARE(copy.duplicateMode, DuplicateMode::CreateNew);
        // The original held just an error row and could not be imported. The copy holds a
        // duplicate, so the answer has to come from the new rows.
        QVERIFY(copy.canImport());
    }

    // A row's values are packed into one text with the end of each value: empty and
    // missing values stay apart, and a value longer than 65,535 characters keeps its end.
    // Rows built into small blocks: rows that fill a block, one longer than a block, empty
    // ones, and every row still readable after the builder has moved on to later blocks.
    void sheetRowsShareBlocks()
    {
        SheetRowBuilder builder(16);
        QList<QStringList> expected;
        QList<SheetRow> rows;
        for (int i = 0; i < 40; ++i) {
            // The middle cell is empty and the last grows from 0 to 6 characters and starts again,
            // so rows of many lengths meet the block ends at different places. Row 0 even ends in
            // two empty cells.
            QStringList cells{QString::number(i), QString(), QString(i % 7, QLatin1Char('x'))};
            // Row 20 has 2 + 100 + 6 = 108 characters, far more than the other rows, whose text is
            // at most 8. It stands in the middle so that ordinary rows are built both before and
            // after it.
            if (i == 20)
                cells[1] = QString(100, QLatin1Char('y'));
            // The builder is told the total text length and the number of cells before it gets any
            // text, so both must be worked out first. Then come the cells in column order, and
            // finish() hands over the row.
            qsizetype textSize = 0;
            for (const QString &cell : cells)
                textSize += cell.size();
            builder.start(textSize, cells.size());
            for (qsizetype c = 0; c < cells.size(); ++c)
                builder.append(int(c), cells[c]);
            expected.append(cells);
            rows.append(builder.finish());
        }
        // A row with no cells is legal and reports itself as empty.
        builder.start(0, 0);
        QVERIFY(builder.finish().isEmpty());
        // Reading starts only after all rows are built, so a row that pointed into memory the
        // builder has since reused or freed would show up here.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].cells(3), expected[i]);
            QCOMPARE(rows[i].value(2), expected[i][2]);
        }
        QCOMPARE(rows[20].value(1), QString(100, QLatin1Char('y')));
        // A row let go leaves its neighbours in the same block intact.
        rows[1] = SheetRow();
        QCOMPARE(rows[0].cells(3), expected[0]);
        QCOMPARE(rows[2].cells(3), expected[2]);
        // Equality goes by content: a row made on its own from a list equals one that was built by
        // the block builder.
        QCOMPARE(SheetRow::fromCells(expected[20]), rows[20]);
    }

    void packedValuesReadBack()
    {
        // 70,000 characters is past what a 16-bit offset can hold, so an end position stored that
        // narrowly would wrap and cut the text.
        const QString longText = QStringLiteral("Ж").repeated(70'000);
        const QHash<QString, QString> values{{QStringLiteral("comment"), longText},
                                             {QStringLiteral("empty"), QString(QLatin1String(""))},
                                             {QStringLiteral("name"), QStringLiteral("ООО Ромашка")}};
        // The caller owns this store of name lists and passes the same one to each pack() call,
        // which is how rows come to share their names.
        QList<QStringList> nameLists;
        const ImportValues packed = ImportValues::pack(values, nameLists);
        QCOMPARE(packed.value(QStringLiteral("comment")), longText);
        QCOMPARE(packed.value(QStringLiteral("name")), QStringLiteral("ООО Ромашка"));
        // Null means the name is not there at all, while a value that is present but empty must be
        // non-null. Callers that test isNull() depend on the difference.
        QVERIFY(!packed.value(QStringLiteral("empty")).isNull());
        QVERIFY(packed.value(QStringLiteral("empty")).isEmpty());
        QVERIFY(packed.value(QStringLiteral("missing")).isNull());
        // Comparing the hashes alone would miss that difference, because QString treats null and
        // empty as equal; hence the separate checks above.
        QCOMPARE(packed.toHash(), values);
        // The next row of the same names shares the first one's name list.
        QCOMPARE(ImportValues::pack(values, nameLists).value(QStringLiteral("comment")), longText);
        // Still one list after two packs, so the second found the names already stored and did not
        // add them again.
        QCOMPARE(nameLists.size(), 1);
    }

    // These names are in camel case, unlike the underscored names under which data kinds and
    // duplicate modes are stored.
    void statusNames()
    {
        QCOMPARE(importRowStatusName(ImportRowStatus::WillSkip), QStringLiteral("willSkip"));
        QCOMPARE(importRowStatusName(ImportRowStatus::WillUpdate), QStringLiteral("willUpdate"));
        QCOMPARE(importRowStatusName(ImportRowStatus::Valid), QStringLiteral("valid"));
    }

    void logEntryFromRow()
    {
        const ImportLogEntry entry = ImportLogEntry::fromMap(logRow());
        QCOMPARE(entry.type, ExcelDataType::Equipment);
        QCOMPARE(entry.fileName, std::optional<QString>(QStringLiteral("equipment.xlsx")));
        QCOMPARE((QList<int>{entry.rowsTotal, entry.rowsSuccess, entry.rowsUpdated, entry.rowsSkipped, entry.rowsFailed}),
                 (QList<int>{10, 6, 2, 1, 1}));
        QCOMPARE(entry.errorReportPath, std::optional<QString>(QStringLiteral("excel/errors/report.xlsx")));

        // Clears every column that may be NULL. Missing counters read as 0, and missing texts stay
        // unset instead of turning into empty strings. The id, import type and creation time are
        // left alone.
        ColumnMap nulls = logRow();
        for (const char *column : {"rows_total", "rows_success", "rows_updated", "rows_skipped", "rows_failed",
                                   "file_name", "file_path", "error_report_path", "duplicate_mode"})
            nulls.set(QString::fromLatin1(column), QVariant());
        const ImportLogEntry empty = ImportLogEntry::fromMap(nulls);
        QCOMPARE((QList<int>{empty.rowsTotal, empty.rowsSuccess, empty.rowsUpdated, empty.rowsSkipped, empty.rowsFailed}),
                 (QList<int>{0, 0, 0, 0, 0}));
        QVERIFY(!empty.fileName);
        QVERIFY(!empty.errorReportPath);
    }

    void logEntryRefusesValuesOfAnotherKind_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        // Digits held as text are not converted; a counter must already be a number.
        QTest::newRow("counter as text") << "rows_total" << QVariant(QStringLiteral("10"));
        QTest::newRow("file name as number") << "file_name" << QVariant(qint64(3));
        QTest::newRow("file path as number") << "file_path" << QVariant(qint64(3));
        // Reading a kind from no text at all gives clients, but a log row without its import type
        // is refused before that fallback could apply.
        QTest::newRow("import type missing") << "import_type" << QVariant();
        QTest::newRow("id as number") << "id" << QVariant(qint64(1));
        // This is text, as the column expects, but it cannot be read as a time, so the content is
        // checked as well as the type.
        QTest::newRow("created_at no time") << "created_at" << QVariant(QStringLiteral("yesterday"));
    }

    void logEntryRefusesValuesOfAnotherKind()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        ColumnMap row = logRow();
        // One column of an otherwise valid row is changed, so the exception can only be due to
        // that column.
        row.set(column, value);
        QVERIFY_THROWS_EXCEPTION(RecordReadError, ImportLogEntry::fromMap(row));
    }
};

// Supplies main for this test program without a GUI; the generated include below must follow the
// class it describes.
QTEST_GUILESS_MAIN(TestExcelModels)
#include "test_excel_models.moc"
