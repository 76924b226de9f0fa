// Small workbooks of hostile shapes (millions of tiny rows, cells in the last column, a
// header as wide as a sheet goes) are refused or read by the import preview in processor
// time near that of an ordinary workbook of as many bytes, in bounded memory, and the
// database is left as it was. A small workbook of one row repeated almost as often as the
// reader allows is imported in bounded memory, with a report as small as what it tells.
// The preview validates rows while the sheet is still being read: rows keep their order
// and numbers across the hand-overs, and a sheet that turns out malformed after many rows
// is refused.

#include "app/app_repositories.h"
#include "core/database/app_database.h"
#include "features/excel/data/xlsx_cell_text.h"
#include "features/excel/data/xlsx_errors.h"
#include "features/excel/data/xlsx_writer.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"
#include "xlsx_test_support.h"

#include <QFileInfo>
#include <QTest>
#include <QThreadPool>

#include <algorithm>

using namespace kelmor;

Q_DECLARE_METATYPE(DuplicateMode)

namespace {

const QByteArray kHeader = "<row><c r=\"A1\" t=\"inlineStr\"><is><t>organization_name</t></is></c></row>";
const QByteArray kOrganisationRow = "<row><c t=\"inlineStr\"><is><t>ООО Ромашка</t></is></c></row>";

// The header and `count` rows of one organisation name, as sheet data.
QByteArray organisationRows(int count)
{
    QByteArray sheetData = kHeader;
    for (int i = 0; i < count; ++i)
        sheetData += kOrganisationRow;
    return sheetData;
}

// A workbook of some 17 KB: the header and `count` rows of one organisation, their names
// one shared string.
void writeOneRowRepeated(const QString &path, qint64 count)
{
    test::writeZipRepeating(path,
                            test::handWorkbook({{QStringLiteral("clients"), "<row><c t=\"s\"><v>0</v></c></row>\n"}},
                                               "<si><t>organization_name</t></si><si><t>ООО Ромашка</t></si>"),
                            QStringLiteral("xl/worksheets/sheet1.xml"), "</sheetData>",
                            "<row><c t=\"s\"><v>1</v></c></row>", count);
}

QByteArray letters(int column)
{
    return xlsxColumnLetters(column).toLatin1();
}

// A header of organization_name and 16,383 more columns, up to the last one ("XFD").
QByteArray widestHeader()
{
    QByteArray cells = "<c r=\"A1\" t=\"inlineStr\"><is><t>organization_name</t></is></c>";
    for (int column = 2; column <= kXlsxMaxColumns; ++column)
        cells += "<c r=\"" + letters(column) + "1\" t=\"inlineStr\"><is><t>extra" + QByteArray::number(column) +
                 "</t></is></c>";
    return "<row>" + cells + "</row>";
}

// A value in every column, from the last one back to the first.
QByteArray everyColumnReversed()
{
    QByteArray cells;
    for (int column = kXlsxMaxColumns; column >= 2; --column)
        cells += "<c r=\"" + letters(column) + "2\"><v>1</v></c>";
    return "<row>" + cells + "<c r=\"A2\" t=\"inlineStr\"><is><t>ООО Ромашка</t></is></c></row>";
}

} // namespace

// Almost as many rows as the reader takes (200,000).
constexpr int kRepeats = 199'000;

class TestImportShapes : public QObject {
    Q_OBJECT

private slots:
    void boundedWhateverTheShape_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<qint64>("count");
        // The refusal's message, or empty when the rows are read.
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("rows");

        const QString tooManyRows = QStringLiteral("The workbook has more than 200000 rows; at most 200000 are read");
        QTest::newRow("a million rows of one short value")
            << kHeader << QByteArray("<row><c><v>1</v></c></row>") << qint64(1'000'000) << tooManyRows << 0;
        QTest::newRow("3.8 million empty rows") << kHeader << QByteArray("<row/>") << qint64(3'800'000) << tooManyRows << 0;
        QTest::newRow("500 rows with a cell in the last column")
            << kHeader
            << QByteArray("<row><c r=\"A2\" t=\"inlineStr\"><is><t>ООО Ромашка</t></is></c><c r=\"XFD2\"><v>1</v></c>"
                          "</row>")
            << qint64(500) << QString() << 500;
        QTest::newRow("5 million rows of one cell in the last column")
            << kHeader << QByteArray("<row><c r=\"XFD2\"/></row>") << qint64(5'000'000) << tooManyRows << 0;
        // Each row costs what it holds, not what the header names.
        QTest::newRow("20,000 rows of one cell under the widest header")
            << widestHeader() << QByteArray("<row><c r=\"A2\" t=\"inlineStr\"><is><t>ООО Ромашка</t></is></c></row>")
            << qint64(20'000) << QString() << 20'000;
        // Cells out of column order are put in order in n log n, not n squared.
        QTest::newRow("rows of every column in reverse order")
            << widestHeader() << everyColumnReversed() << qint64(3) << QString() << 3;
    }

    void boundedWhateverTheShape()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, row);
        QFETCH(qint64, count);
        QFETCH(QString, refusal);
        QFETCH(int, rows);

        test::TempDataRoot root;
        AppDatabase db;
        AppRepositories repositories{db};
        const QString path = root.filePath(QStringLiteral("shape.xlsx"));
        test::writeRepeatedRowsWorkbook(path, head, row, count);
        // Within every byte limit: the file is small and unpacks to less than the limits allow.
        QVERIFY(QFileInfo(path).size() < 1'000'000);
        // The floor: the preview of an ordinary workbook (rows of one organisation name) of
        // at least as many sheet bytes, as far as the reader goes before it refuses one
        // so large.
        const qint64 sheetBytes = head.size() + row.size() * count;
        const qint64 floorRows = std::min(sheetBytes / kOrganisationRow.size() + 1, XlsxReadLimits().maxRows + 1);
        const QString floorPath = root.filePath(QStringLiteral("ordinary.xlsx"));
        test::writeRepeatedRowsWorkbook(floorPath, kHeader, kOrganisationRow, floorRows);
        const auto countRows = [&db] {
            return test::await(db.run([](SqlConnection &c) {
                return c.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM clients) + "
                                               "(SELECT COUNT(*) FROM import_logs) + (SELECT COUNT(*) FROM sync_outbox)"))
                    .toLongLong();
            }));
        };
        const qint64 before = countRows(); // opens the database before measuring
        const auto preview = [&repositories](const QString &file, ExcelImportPreview *read) {
            try {
                *read = test::await(
                    repositories.excelImport().preview(file, ExcelDataType::Clients, DuplicateMode::SkipDuplicates));
            } catch (const XlsxFormatError &error) {
                return error.message();
            }
            return QString();
        };

        ExcelImportPreview ordinary;
        const qint64 floorMs = test::processorMs([&] { preview(floorPath, &ordinary); });
        QString refused;
        ExcelImportPreview read;
        qint64 cpuMs = 0;
        const qint64 growthKb =
            test::peakMemoryGrowthKb([&] { cpuMs = test::processorMs([&] { refused = preview(path, &read); }); });

        qInfo("%lld ms of processor time (an ordinary workbook of as many bytes %lld ms), peak memory grew by %lld kB",
              cpuMs, floorMs, growthKb);
        QCOMPARE(refused, refusal);
        QCOMPARE(read.rows.size(), rows);
        if (rows > 0)
            QCOMPARE(read.rows.last().values.value(QStringLiteral("name")), QStringLiteral("ООО Ромашка"));
        QVERIFY2(cpuMs <= 3 * floorMs,
                 qPrintable(QStringLiteral("took %1 ms of processor time, an ordinary workbook of as many bytes %2 ms")
                                .arg(cpuMs)
                                .arg(floorMs)));
        QVERIFY2(growthKb < 64 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 kB").arg(growthKb)));
        QCOMPARE(countRows(), before);
    }

    // Every row after the first repeats it: skipped, or updating the row the first one
    // inserts. Preview and apply stay in bounded memory (a report that held the cells of
    // every skipped row grew the peak by some 200 MB), and the report tells in one entry
    // which rows were skipped and how many.
    void oneRowRepeatedInBoundedMemory_data()
    {
        QTest::addColumn<DuplicateMode>("mode");
        QTest::addColumn<int>("updated");
        QTest::addColumn<int>("skipped");
        QTest::newRow("skip") << DuplicateMode::SkipDuplicates << 0 << kRepeats - 1;
        QTest::newRow("update") << DuplicateMode::UpdateExisting << kRepeats - 1 << 0;
    }

    void oneRowRepeatedInBoundedMemory()
    {
        QFETCH(DuplicateMode, mode);
        QFETCH(int, updated);
        QFETCH(int, skipped);

        test::TempDataRoot root;
        AppDatabase db;
        AppRepositories repositories{db};
        const QString path = root.filePath(QStringLiteral("repeats.xlsx"));
        writeOneRowRepeated(path, kRepeats);
        QVERIFY(QFileInfo(path).size() < 32'000);
        const auto count = [&db](const QString &table) {
            return test::await(db.run([table](SqlConnection &c) {
                return c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
            }));
        };
        QCOMPARE(count(QStringLiteral("clients")), 0); // opens the database before measuring

        ExcelImportPreview preview;
        ImportApplyResult result;
        const qint64 growthKb = test::peakMemoryGrowthKb([&] {
            preview = test::await(repositories.excelImport().preview(path, ExcelDataType::Clients, mode));
            result = test::await(repositories.importApply().apply(preview));
        });
        qInfo("peak memory grew by %lld kB", growthKb);
        QCOMPARE(preview.rowsTotal(), kRepeats);
        QCOMPARE(result.rowsSuccess, 1);
        QCOMPARE(result.rowsUpdated, updated);
        QCOMPARE(result.rowsSkipped, skipped);
        QCOMPARE(result.rowsFailed, 0);
        QCOMPARE(count(QStringLiteral("clients")), 1);
        QCOMPARE(count(QStringLiteral("sync_outbox")), 1);
        QVERIFY2(growthKb < 150 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 kB").arg(growthKb)));

        if (mode != DuplicateMode::SkipDuplicates) {
            QVERIFY(!result.errorReportPath);
            return;
        }
        QVERIFY(result.errorReportPath);
        const qsizetype sheetBytes =
            test::zipEntry(*result.errorReportPath, QStringLiteral("xl/worksheets/sheet1.xml")).size();
        qInfo("the report's sheet unpacks to %lld bytes", qint64(sheetBytes));
        QVERIFY2(sheetBytes > 0 && sheetBytes < 8 * 1024, qPrintable(QString::number(sheetBytes)));
        const test::ExternalRead read = test::readWithTool(QStringLiteral("openpyxl"), *result.errorReportPath);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        const QList<QStringList> rows = test::withoutTrailingBlanks(read.sheets.at(0).rows);
        QCOMPARE(rows.size(), 2);
        const QStringList header = rows.at(0);
        QCOMPARE(rows.at(1).mid(0, 3),
                 (QStringList{QStringLiteral("3-%1").arg(kRepeats + 1), "willSkip",
                              QStringLiteral("Duplicate found; %1 identical rows").arg(skipped)}));
        QCOMPARE(rows.at(1).value(header.indexOf("name")), QStringLiteral("ООО Ромашка"));
    }

    // The reader hands rows over in batches of 512; blank rows are dropped and not
    // numbered.
    void rowsKeepSheetOrderAcrossHandOvers_data()
    {
        QTest::addColumn<int>("count");
        for (const int count : {1, 511, 512, 513, 1537})
            QTest::newRow(qPrintable(QString::number(count))) << count;
    }

    void rowsKeepSheetOrderAcrossHandOvers()
    {
        QFETCH(int, count);

        test::TempDataRoot root;
        AppDatabase db;
        AppRepositories repositories{db};
        const QString path = root.filePath(QStringLiteral("clients.xlsx"));
        QList<QStringList> sheet{{"organization_name", "email"}};
        for (int i = 0; i < count; ++i) {
            sheet.append({QStringLiteral("ООО Клиент %1").arg(i),
                          i % 97 == 5 ? QStringLiteral("bad") : QStringLiteral("c%1@example.ru").arg(i)});
            if (i % 250 == 249)
                sheet.append({QString(), QString()});
        }
        writeXlsxWorkbook(path, {XlsxSheet{QStringLiteral("clients"), sheet}});

        const ExcelImportPreview preview = test::await(
            repositories.excelImport().preview(path, ExcelDataType::Clients, DuplicateMode::SkipDuplicates));
        QCOMPARE(preview.rows.size(), count);
        for (int i = 0; i < count; ++i) {
            const ExcelImportRow &row = preview.rows.at(i);
            QCOMPARE(row.rowNumber, i + 2);
            QCOMPARE(row.values.value(QStringLiteral("name")), QStringLiteral("ООО Клиент %1").arg(i));
            QCOMPARE(row.messages, i % 97 == 5 ? QStringList{QStringLiteral("Email format looks unusual")} : QStringList());
        }
    }

    // Rows already handed to the validation do not hide the reader's refusal, and the
    // next preview runs as usual.
    void malformedAfterManyRowsIsRefused()
    {
        test::TempDataRoot root;
        AppDatabase db;
        AppRepositories repositories{db};
        const QByteArray sheetData = organisationRows(2000);
        const QString bad = root.filePath(QStringLiteral("bad.xlsx"));
        test::writeZip(bad, test::handWorkbook({{QStringLiteral("clients"), sheetData + "<row><c r=\"XFE9\"/></row>"}}));
        const QString good = root.filePath(QStringLiteral("good.xlsx"));
        test::writeZip(good, test::handWorkbook({{QStringLiteral("clients"), sheetData}}));

        QString refused;
        try {
            test::await(repositories.excelImport().preview(bad, ExcelDataType::Clients, DuplicateMode::SkipDuplicates));
        } catch (const XlsxFormatError &error) {
            refused = error.message();
        }
        QCOMPARE(refused, QStringLiteral("Cell reference out of range: \"XFE9\""));
        const ExcelImportPreview preview = test::await(
            repositories.excelImport().preview(good, ExcelDataType::Clients, DuplicateMode::SkipDuplicates));
        QCOMPARE(preview.rows.size(), 2000);
        QCOMPARE(preview.rows.last().rowNumber, 2001);
    }

    // The reading and validating workers end without the caller's event loop: an
    // application that quits during a preview does not hang waiting for its pool.
    void workersEndWithoutTheCallersLoop()
    {
        test::TempDataRoot root;
        AppDatabase db;
        AppRepositories repositories{db};
        const QByteArray sheetData = organisationRows(2000);
        const QString path = root.filePath(QStringLiteral("clients.xlsx"));
        test::writeZip(path, test::handWorkbook({{QStringLiteral("clients"), sheetData}}));

        auto previewing = repositories.excelImport().preview(path, ExcelDataType::Clients, DuplicateMode::SkipDuplicates);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20'000));
        const ExcelImportPreview preview = test::await(std::move(previewing));
        QCOMPARE(preview.rows.size(), 2000);
    }
};

QTEST_GUILESS_MAIN(TestImportShapes)
#include "test_import_shapes.moc"
