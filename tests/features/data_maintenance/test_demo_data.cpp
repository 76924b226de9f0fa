/*
 * These tests run the service that writes and removes a fixed set of demonstration rows, using a
 * database inside a temporary data root. The clock is pinned around every test function, so stored
 * timestamps can be compared as exact text. Rows the service did not write are inserted with plain
 * SQL, and files are put straight into the root; the tests then count what is left after creation
 * or deletion. In each test the data root is declared before the database, so it is destroyed
 * after it.
 */
#include "backup_test_support.h"

#include "app/app_repositories.h"
#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/data_maintenance/application/demo_data_service.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace kelmor;

namespace {

// The 250 milliseconds are deliberate: the checks expect the stored text
// '2026-04-02T09:15:30.250', so a change here has to be repeated in those SQL literals.
const QDateTime kDemoTestTime(QDate(2026, 4, 2), QTime(9, 15, 30, 250));

// The rows one creation writes, per table.
const QMap<QString, int> kDemoRowsPerTable{
    {"companies", 1}, {"clients", 2}, {"equipment", 1},         {"employees", 2},  {"defect_templates", 2},
    {"documents", 2}, {"defects", 2}, {"inspection_stages", 2}, {"signatures", 4},
};

// Both arguments are pasted into the statement, not bound, so pass only literals or ids made by
// the tests. The default condition gives WHERE 1, which holds for every row, soft-deleted ones
// included.
int rowCount(AppDatabase &db, const QString &table, const QString &where = QStringLiteral("1"))
{
    return test::scalarOf(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
}

// Takes its tables from the keys of kDemoRowsPerTable, so the result compares with that map as a
// whole. A table missing from the map is not looked at.
QMap<QString, int> rowCounts(AppDatabase &db)
{
    QMap<QString, int> counts;
    for (const QString &table : kDemoRowsPerTable.keys())
        counts[table] = rowCount(db, table);
    return counts;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test slot, so no test depends on a clock
// left by another.
class TestDemoData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        setClockOverride([] { return kDemoTestTime; });
    }
    void cleanup() { clearClockOverride(); }
    void createWritesTheSetOnceWithoutChangeRecords();
    void failedInsertWritesNothing();
    void softDeletedDemoDocumentsStillCount();
    void deleteWithoutDemoRowsTouchesNothing();
    void deleteTakesDemoRowsAndTheirFilesOnly();
    void demoDraftsAreNeverReusedForTheUser();
};

// Creates the set twice: the first call must write all of it, the second must report nothing
// created and leave the row counts as they were.
void TestDemoData::createWritesTheSetOnceWithoutChangeRecords()
{
    test::TempDataRoot root;
    AppDatabase db;
    DemoDataService demo(db);
    QVERIFY(!test::await(demo.exists()));

    const DemoDataResult created = test::await(demo.createDemoData());
    QVERIFY(created.created);
    QCOMPARE(created.documentCount, 2);
    // The map gives 1 + 2 + 1 + 2 + 2 = 8 rows for companies, clients, equipment, employees and
    // defect templates, so this count of 6 does not take in all of them. The result of a deletion
    // does: 8 + 2 documents = 10.
    QCOMPARE(created.directoryRowCount, 6);
    QCOMPARE(rowCounts(db), kDemoRowsPerTable);
    QVERIFY(test::await(demo.exists()));
    // Outside synchronisation: no outbox row, the rows' sync columns at their defaults.
    QCOMPARE(rowCount(db, "sync_outbox"), 0);
    QCOMPARE(rowCount(db, "documents", "rev = 0 AND dirty = 1 AND is_demo = 1"), 2);
    // Both documents are never-edited drafts without a PDF; the yearly counter is untouched.
    QCOMPARE(rowCount(db, "documents",
                      "status = 'draft' AND created_at = updated_at AND pdf_path IS NULL "
                      "AND is_pdf_outdated = 0 AND created_at = '2026-04-02T09:15:30.250'"),
             2);
    QCOMPARE(rowCount(db, "document_counters"), 0);
    QCOMPARE(rowCount(db, "companies", "is_active = 0"), 1);
    // Compares with the full expected count, so a single row with another timestamp fails the
    // check: signatures, for one, needs all 4.
    for (const QString &table : kDemoRowsPerTable.keys())
        QCOMPARE(rowCount(db, table, "created_at = '2026-04-02T09:15:30.250' AND updated_at = created_at"),
                 kDemoRowsPerTable[table]);
    // Four is also the table's total, so no signature of the set belongs to another document.
    QCOMPARE(rowCount(db, "signatures",
                      "signature_image_path IS NULL AND document_id IN "
                      "('demo-doc-defect-report', 'demo-doc-inspection-act')"),
             4);

    const DemoDataResult again = test::await(demo.createDemoData());
    QVERIFY(!again.created);
    QCOMPARE(again.documentCount, 0);
    QCOMPARE(again.directoryRowCount, 0);
    QCOMPARE(rowCounts(db), kDemoRowsPerTable);
}

// Creation is all or nothing: an insert that fails late must take back the rows written before it.
// In the order of kDemoRowsPerTable, 1 + 2 + 1 + 2 + 2 + 2 + 2 = 12 rows come before the first
// inspection stage, which makes that stage the 13th.
void TestDemoData::failedInsertWritesNothing()
{
    test::TempDataRoot root;
    AppDatabase db;
    // A user's row holding an id of the set makes the 13th insert fail.
    test::executeOn(
        db, "INSERT INTO documents (id, document_type, document_number, status, language, created_at, updated_at) "
            "VALUES ('mine', 'inspection_act', 'IA-1', 'draft', 'ru', 't', 't')");
    // This row takes the id that the set needs for its own stage. Its parent document 'mine' is
    // inserted first, so it refers to a row that exists.
    test::executeOn(db, "INSERT INTO inspection_stages (id, document_id, number, title, created_at, updated_at) "
                        "VALUES ('demo-stage-visual', 'mine', 1, 'Mine', 't', 't')");
    DemoDataService demo(db);
    QVERIFY_THROWS_EXCEPTION(std::exception, test::await(demo.createDemoData()));
    QVERIFY(!test::await(demo.exists()));
    // Employees and defects come before the stages, so zero rows here shows that earlier inserts
    // were undone.
    QCOMPARE(rowCount(db, "employees"), 0);
    QCOMPARE(rowCount(db, "defects"), 0);
    // The one stage left is the user's row, which the failed creation must not remove or replace.
    QCOMPARE(rowCount(db, "inspection_stages"), 1);
}

// Deleting a document through the repository only sets deleted_at and keeps the row. Such rows
// must still be found and removed by deleteDemoData().
void TestDemoData::softDeletedDemoDocumentsStillCount()
{
    test::TempDataRoot root;
    AppDatabase db;
    AppRepositories repositories(db);
    DemoDataService &demo = repositories.demoData();
    test::await(demo.createDemoData());
    // Only the two documents are left of the set, and the user deleted both in the history.
    test::executeOn(db, "DELETE FROM companies");
    test::executeOn(db, "DELETE FROM clients");
    test::executeOn(db, "DELETE FROM equipment");
    test::executeOn(db, "DELETE FROM defect_templates");
    for (const QString id : {"demo-doc-defect-report", "demo-doc-inspection-act"})
        test::await(repositories.documents().deleteDocument(id));
    QCOMPARE(rowCount(db, "documents", "deleted_at IS NOT NULL"), 2);
    QVERIFY(test::await(demo.exists()));

    QCOMPARE(test::await(demo.deleteDemoData()), 4); // two documents, two employees
    QVERIFY(!test::await(demo.exists()));
    // rowCount() does not filter on deleted_at, so zero means the rows are really gone and not
    // just marked.
    for (const char *table : {"documents", "defects", "inspection_stages", "signatures", "employees"})
        QCOMPARE(rowCount(db, table), 0);
}

// Deletion is led by the demo rows in the database, not by folder names: without such rows, even a
// file in a folder named after a demo document stays.
void TestDemoData::deleteWithoutDemoRowsTouchesNothing()
{
    test::TempDataRoot root;
    AppDatabase db;
    test::executeOn(db, "INSERT INTO clients (id, name, created_at, updated_at) VALUES ('c1', 'Client', 't', 't')");
    const QString pdf = root.filePath("generated/demo-doc-defect-report/Act.pdf");
    test::writeFile(pdf, "%PDF-1.4");
    DemoDataService demo(db);
    QCOMPARE(test::await(demo.deleteDemoData()), 0);
    QVERIFY(QFile::exists(pdf));
    QCOMPARE(rowCount(db, "clients"), 1);
}

// Sets demo data, additions to demo documents and the user's own data side by side, then checks
// that a deletion separates them by owner, both in the tables and on disk.
void TestDemoData::deleteTakesDemoRowsAndTheirFilesOnly()
{
    test::TempDataRoot root;
    AppDatabase db;
    DemoDataService demo(db);
    test::await(demo.createDemoData());

    // A PDF of a demo document, registered as the application does (stored relative).
    const QString pdf = root.filePath("generated/demo-doc-defect-report/DEMO-DV-2026-001.pdf");
    test::writeFile(pdf, "%PDF-1.4");
    test::executeOn(db, "UPDATE documents SET pdf_path = ? WHERE id = 'demo-doc-defect-report'",
                    {AppPaths::store(pdf)});
    test::executeOn(db,
                    "INSERT INTO generated_files (id, document_id, file_type, file_path, created_at) "
                    "VALUES ('g1', 'demo-doc-defect-report', 'pdf', ?, 't')",
                    {AppPaths::store(pdf)});
    // A generated-file row that names a file of the user outside the application's folders.
    const QString privateFile = root.filePath("private.pdf");
    test::writeFile(privateFile, "the user's own");
    test::executeOn(db, "INSERT INTO generated_files (id, document_id, file_type, file_path, created_at) "
                        "VALUES ('g2', 'demo-doc-inspection-act', 'pdf', 'private.pdf', 't')");
    // No row names this file. It has to go because it lies in the folder of a demo document.
    const QString signature = root.filePath("documents/demo-doc-inspection-act/signatures/s.png");
    test::writeFile(signature, "png");
    // What the user added to a demo document goes with it.
    test::executeOn(db, "INSERT INTO defects (id, document_id, number, description, created_at, updated_at) "
                        "VALUES ('user-defect', 'demo-doc-defect-report', 3, 'Added', 't', 't')");
    test::executeOn(db, "INSERT INTO document_photos (id, document_id, created_at, updated_at) "
                        "VALUES ('p1', 'demo-doc-defect-report', 't', 't')");
    // The annotation refers only to the photo, so the deletion has to reach it through
    // document_photos.
    test::executeOn(
        db, "INSERT INTO photo_annotations (id, photo_id, created_at, updated_at) VALUES ('a1', 'p1', 't', 't')");
    // The user's own rows that point at demo rows, and a folder of the user's document.
    test::executeOn(
        db, "INSERT INTO documents (id, document_type, document_number, status, language, company_id, client_id, "
            "equipment_id, created_at, updated_at) VALUES ('mine', 'defect_report', 'DV-1', 'draft', 'ru', "
            "'demo-company', 'demo-client-organization', 'demo-equipment', 't', 't')");
    test::executeOn(db, "INSERT INTO employees (id, company_id, full_name, created_at, updated_at) "
                        "VALUES ('e-mine', 'demo-company', 'Mine', 't', 't')");
    test::executeOn(db, "INSERT INTO signatures (id, document_id, person_name, created_at, updated_at) "
                        "VALUES ('s-mine', 'mine', 'Mine', 't', 't')");
    const QString myFile = root.filePath("generated/mine/DV-1.pdf");
    test::writeFile(myFile, "%PDF-1.4");
    const int outboxBefore = rowCount(db, "sync_outbox");

    // 1 + 2 + 1 + 2 + 2 directory rows and 2 documents. Child rows such as 'user-defect', 'p1' and
    // 'g1' are deleted too but not counted.
    QCOMPARE(test::await(demo.deleteDemoData()), 10);

    for (const char *table : {"companies", "clients", "equipment", "employees", "defect_templates", "documents"})
        QCOMPARE(rowCount(db, table, "is_demo = 1"), 0);
    for (const char *table : {"defects", "inspection_stages", "signatures", "document_photos", "generated_files"})
        QCOMPARE(rowCount(db, table, "document_id LIKE 'demo-%'"), 0);
    QCOMPARE(rowCount(db, "photo_annotations"), 0);
    QCOMPARE(rowCount(db, "sync_outbox"), outboxBefore);
    // The user's document keeps its references although the rows they name are gone. In SQL,
    // joining with NULL gives NULL, so clearing either column would fail this comparison.
    QCOMPARE(test::scalarOf(db, "SELECT client_id || '|' || equipment_id FROM documents WHERE id = 'mine'").toString(),
             QStringLiteral("demo-client-organization|demo-equipment"));
    QCOMPARE(rowCount(db, "employees", "id = 'e-mine'"), 1);
    QCOMPARE(rowCount(db, "signatures", "id = 's-mine'"), 1);

    QVERIFY(!QFile::exists(pdf));
    QVERIFY(!QDir(root.filePath("generated/demo-doc-defect-report")).exists());
    QVERIFY(!QDir(root.filePath("documents/demo-doc-inspection-act")).exists());
    // The row 'g2' named this file, but being named by a deleted row is not enough: it lies
    // outside the folders of the demo documents.
    QVERIFY(QFile::exists(privateFile));
    QVERIFY(QFile::exists(myFile));
}

// The demo documents are never-edited drafts. Were create() to hand one of them to the user,
// deleting the demo data would take the user's document with it.
void TestDemoData::demoDraftsAreNeverReusedForTheUser()
{
    test::TempDataRoot root;
    AppDatabase db;
    AppRepositories repositories(db);
    test::await(repositories.demoData().createDemoData());

    const QString id = test::await(repositories.documentCreation().create(DocumentType::DefectReport));
    QVERIFY(!id.startsWith(QLatin1String("demo-")));
    // Still 10: the user's new draft is neither counted nor deleted.
    QCOMPARE(test::await(repositories.demoData().deleteDemoData()), 10);
    QCOMPARE(rowCount(db, "documents", QStringLiteral("id = '%1'").arg(id)), 1);
}

QTEST_GUILESS_MAIN(TestDemoData)
#include "test_demo_data.moc"
