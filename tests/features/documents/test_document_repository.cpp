/*
 * Runs the document repository against a real database and real files in a temporary data root,
 * then checks the rows, outbox entries and folders it leaves. The tests await the repository's
 * tasks and look at the result mostly through direct SQL, so that a mistake in the repository's
 * own reading cannot hide one in its writing. The same SQL helpers plant states that normal calls
 * would not produce, such as a blob in a text column or an unsafe id. Time comes from a clock
 * override that is set before each test, which makes document numbers and the order of changes
 * predictable.
 */
#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/documents/data/document_repository.h"
#include "support/await_task.h"
#include "support/stepping_clock.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kelmor;

namespace {

// A clock that moves one millisecond per reading, from a fixed start, so every stored
// time is distinct and the year is known.
void exec(AppDatabase &db, const QString &sql, const SqlParams &params = {})
{
    // The statement and its parameters are captured by value so the queued work owns them.
    // Awaiting it here means the change is in place before the next line of the test runs.
    test::await(db.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
}

// A NULL comes back as an invalid QVariant, which is how the tests tell a live row from one with a
// deletion time.
QVariant scalar(AppDatabase &db, const QString &sql, const SqlParams &params = {})
{
    return test::await(db.run([sql, params](SqlConnection &c) { return c.scalar(sql, params); }));
}

SqlRow documentRow(AppDatabase &db, const QString &id)
{
    // The query does not filter on deleted_at, so a test can still inspect a document after
    // deleting it.
    auto row = test::await(
        db.run([id](SqlConnection &c) { return c.queryOne("SELECT * FROM documents WHERE id = ?", {id}); }));
    // QVERIFY ends a failed test with a plain return, which a function that returns a value cannot
    // use. A missing row therefore stops the whole program.
    if (!row)
        qFatal("no document row");
    return *row;
}

// Gives an empty string when the outbox has no entry for the row, and the delete test relies on
// that to show that nothing was queued.
QString outboxOperation(AppDatabase &db, const QString &table, const QString &id)
{
    return scalar(db, "SELECT operation FROM sync_outbox WHERE entity_table = ? AND entity_id = ?", {table, id})
        .toString();
}

void writeFile(const QString &path)
{
    // The file cannot be opened for writing until its folders exist, so the parents are made
    // first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write test file");
    file.write("x");
}

// Goes around the repository so that the test can choose the id itself, including ones that would
// be dangerous as folder names.
void insertDocumentRow(AppDatabase &db, const QString &id)
{
    exec(db,
         "INSERT INTO documents (id, document_type, document_number, status, language, created_at, updated_at) "
         "VALUES (?, 'defect_report', 'DV-X', 'draft', 'ru', '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')",
         {id});
}

} // namespace

class TestDocumentRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function and each of its data rows, so every
    // case starts from the same instant. The year 2025 in the expected document numbers comes from
    // here.
    void init() { test::startSteppingClock(QDateTime(QDate(2025, 3, 10), QTime(9, 0))); }
    // The override is global state, so it is removed after each case and does not reach code that
    // runs later.
    void cleanup() { clearClockOverride(); }

    void numbersCountPerTypeAndYear();
    void concurrentCreationsGetDistinctNumbers();
    void failedCreationConsumesNoNumber();
    void createFillsTheNewRow();
    void createRefusesUnknownColumns();
    void reusableDraftIsTheLastOneMadeForReuse();
    void reusableDraftStaysUntouched_data();
    void reusableDraftStaysUntouched();
    void autosaveAppliesThePostPdfRule_data();
    void autosaveAppliesThePostPdfRule();
    void autosaveOfDeletedDocumentChangesNothing();
    void listSkipsUnreadableRows();
    void glanceReadsStatesAndTheNewestWhole();
    void documentsChangedInOneInstantGoNewestFirst();
    void deleteSoftDeletesEveryChildRow();
    void deleteRemovesFilesOnlyInsideTheRoot();
    void deleteWithUnsafeIdRemovesNoFolder_data();
    void deleteWithUnsafeIdRemovesNoFolder();
};

void TestDocumentRepository::numbersCountPerTypeAndYear()
{
    // The order of these three locals matters on the way out as well. C++ destroys them in
    // reverse, so the repository goes before the database it refers to, and the database before
    // the folder.
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository repository(db);
    const QString first = test::await(repository.create(DocumentType::DefectReport, std::nullopt));
    const QString second = test::await(repository.create(DocumentType::DefectReport, std::nullopt));
    const QString act = test::await(repository.create(DocumentType::InspectionAct, std::nullopt));
    QCOMPARE(documentRow(db, first).text("document_number"), QStringLiteral("DV-2025-000001"));
    QCOMPARE(documentRow(db, second).text("document_number"), QStringLiteral("DV-2025-000002"));
    // The inspection act starts at 1 although two defect reports exist, since each type has its
    // own counter.
    QCOMPARE(documentRow(db, act).text("document_number"), QStringLiteral("IA-2025-000001"));

    // Moving the clock into the next year is enough to start a new counter: the third defect
    // report gets DV-2026-000001.
    test::startSteppingClock(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    const QString nextYear = test::await(repository.create(DocumentType::DefectReport, std::nullopt));
    QCOMPARE(documentRow(db, nextYear).text("document_number"), QStringLiteral("DV-2026-000001"));
    // The counter row of the old year stays as it was. It holds the last number given out, here 2,
    // and not the next one to give.
    QCOMPARE(scalar(db, "SELECT last_number FROM document_counters WHERE document_type = 'defect_report' "
                        "AND year = 2025")
                 .toInt(),
             2);
}

void TestDocumentRepository::concurrentCreationsGetDistinctNumbers()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository repository(db);
    // All twenty are started before any is awaited.
    std::vector<QCoro::Task<QString>> tasks;
    for (int i = 0; i < 20; ++i)
        tasks.push_back(repository.create(DocumentType::WorkOrder, std::nullopt));
    QSet<QString> numbers;
    for (auto &task : tasks) {
        // A QCoro task can be moved but not copied, so it is handed over to await.
        const QString id = test::await(std::move(task));
        numbers.insert(documentRow(db, id).text("document_number"));
    }
    // The set drops duplicates, so a size of 20 means that no two documents share a number. The
    // two checks that follow show that counting began at 1 and reached 20.
    QCOMPARE(numbers.size(), 20);
    QVERIFY(numbers.contains("WO-2025-000001"));
    QVERIFY(numbers.contains("WO-2025-000020"));
}

void TestDocumentRepository::failedCreationConsumesNoNumber()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository repository(db);
    // language is NOT NULL: the insert fails and takes the counter with it.
    QVERIFY_THROWS_EXCEPTION(DatabaseException, test::await(repository.create(DocumentType::DefectReport, std::nullopt,
                                                                              ColumnMap{{"language", QVariant()}})));
    // Neither a document nor an outbox entry may remain. An entry without its document would
    // announce something that does not exist.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM documents").toInt(), 0);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sync_outbox").toInt(), 0);
    // Getting number 1 now shows that the counter's increase was undone together with the insert.
    // If it were kept, this document would be number 2 and the series would have a gap.
    const QString id = test::await(repository.create(DocumentType::DefectReport, std::nullopt));
    QCOMPARE(documentRow(db, id).text("document_number"), QStringLiteral("DV-2025-000001"));
}

void TestDocumentRepository::createFillsTheNewRow()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository repository(db);
    // The map's values go into the same insert as the defaults, so the caller's language and
    // client are there from the first version of the row.
    const QString order = test::await(repository.create(DocumentType::WorkOrder, QStringLiteral("company-1"),
                                                        ColumnMap{{"client_id", "client-9"}, {"language", "en"}}));
    const SqlRow row = documentRow(db, order);
    QCOMPARE(row.text("status"), QStringLiteral("draft"));
    QCOMPARE(row.text("language"), QStringLiteral("en"));
    QCOMPARE(row.text("company_id"), QStringLiteral("company-1"));
    QCOMPARE(row.text("client_id"), QStringLiteral("client-9"));
    // A work order gets the current day of the clock as its request date, without the time. The
    // completion act made below gets none.
    QCOMPARE(row.text("work_order_request_date"), QStringLiteral("2025-03-10"));
    // The clock moves on with each reading, so equal times mean that one reading was used for both
    // columns. Two readings would differ by a millisecond.
    QCOMPARE(row.text("created_at"), row.text("updated_at"));
    QCOMPARE(row.integer("rev"), 1);
    // Creating a document also queues it to be sent, in the same call.
    QCOMPARE(outboxOperation(db, "documents", order), QStringLiteral("upsert"));

    const QString act = test::await(repository.create(DocumentType::WorkCompletionAct, std::nullopt));
    QVERIFY(documentRow(db, act).isNull("work_order_request_date"));
    // An absent company is stored as NULL and not as an empty string.
    QVERIFY(documentRow(db, act).isNull("company_id"));

    const auto record = test::await(repository.byId(order));
    QVERIFY(record);
    QCOMPARE(record->documentType, DocumentType::WorkOrder);
    QCOMPARE(record->clientId, std::optional<QString>("client-9"));
}

void TestDocumentRepository::createRefusesUnknownColumns()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository repository(db);
    // Column names cannot be bound as SQL parameters, so a name must be checked before it becomes
    // part of a statement. The first three are columns a caller may not set, and the last is a
    // piece of SQL rather than a name.
    for (const QString column : {"deleted_at", "rev", "id", "client_id = 'x', status"}) {
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            test::await(repository.create(DocumentType::DefectReport, std::nullopt, ColumnMap{{column, "x"}})));
    }
    // The refusals left no document behind, not even one without the unwanted column.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM documents").toInt(), 0);
    const QString id = test::await(repository.create(DocumentType::DefectReport, std::nullopt));
    // Autosave takes a column map too and must refuse in the same way. Here the document exists,
    // so the refusal is about the column and not the id.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, test::await(repository.autosave(id, ColumnMap{{"dirty", 0}})));
}

void TestDocumentRepository::reusableDraftIsTheLastOneMadeForReuse()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository repository(db);
    // Having no draft to hand out is an ordinary answer, an empty optional, and not an error.
    QCOMPARE(test::await(repository.findReusableDraft(DocumentType::DefectReport, std::nullopt)),
             std::optional<QString>());
    // A document made by `create` is never handed out again.
    test::await(repository.create(DocumentType::DefectReport, std::nullopt));
    QCOMPARE(test::await(repository.findReusableDraft(DocumentType::DefectReport, std::nullopt)),
             std::optional<QString>());

    const QString older = test::await(repository.createReusableDraft(DocumentType::DefectReport, std::nullopt));
    const QString newer = test::await(repository.createReusableDraft(DocumentType::DefectReport, std::nullopt));
    const QString act = test::await(repository.createReusableDraft(DocumentType::InspectionAct, std::nullopt));
    // The inspection act was made last of all, yet it does not displace the defect report: the
    // draft for reuse is remembered per type.
    QCOMPARE(test::await(repository.findReusableDraft(DocumentType::DefectReport, std::nullopt)),
             std::optional<QString>(newer));
    QCOMPARE(test::await(repository.findReusableDraft(DocumentType::InspectionAct, std::nullopt)),
             std::optional<QString>(act));
    // The last one made takes the place of the one before, touched or not.
    test::await(repository.touch(newer));
    // Once the newest draft has been touched, the search does not go back to the older one,
    // although that one was never edited.
    QCOMPARE(test::await(repository.findReusableDraft(DocumentType::DefectReport, std::nullopt)),
             std::optional<QString>());
    // The older draft is only no longer offered for reuse. It still exists as a document.
    QVERIFY(test::await(repository.byId(older)));
}

void TestDocumentRepository::reusableDraftStaysUntouched_data()
{
    // A statement run on the draft (its id bound), then whether it is still handed out.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("reusable");
    // The control row: with no statement to run, the draft must be found, so the other rows fail
    // because of their change and not for some other reason.
    QTest::newRow("as made") << QString() << true;
    // Status and flags stay as they were, so the moved time alone must be enough to mark the draft
    // as used.
    QTest::newRow("edited") << "UPDATE documents SET updated_at = '2099-01-01T00:00:00.000' WHERE id = ?" << false;
    QTest::newRow("deleted") << "UPDATE documents SET deleted_at = updated_at WHERE id = ?" << false;
    // Never edited, and still no draft.
    QTest::newRow("ready for review") << "UPDATE documents SET status = 'ready_for_review' WHERE id = ?" << false;
    // Like the status change above, this leaves updated_at alone, so the flag itself has to be
    // checked.
    QTest::newRow("demo") << "UPDATE documents SET is_demo = 1 WHERE id = ?" << false;
}

void TestDocumentRepository::reusableDraftStaysUntouched()
{
    QFETCH(QString, change);
    QFETCH(bool, reusable);
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository repository(db);
    const QString draft = test::await(repository.createReusableDraft(DocumentType::DefectReport, std::nullopt));
    if (!change.isEmpty())
        exec(db, change, {draft});
    QCOMPARE(test::await(repository.findReusableDraft(DocumentType::DefectReport, std::nullopt)),
             reusable ? std::optional<QString>(draft) : std::nullopt);
}

// Changing a document after its PDF was made must mark that PDF as outdated. The rule applies when
// the status says a PDF exists or when a PDF time is stored, and otherwise leaves the document as
// it is.
void TestDocumentRepository::autosaveAppliesThePostPdfRule_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QVariant>("pdfTime");
    QTest::addColumn<QString>("expectedStatus");
    QTest::addColumn<int>("expectedOutdated");
    QTest::newRow("pdf generated") << "pdf_generated" << QVariant() << "changed_after_pdf_generation" << 1;
    QTest::newRow("changed after") << "changed_after_pdf_generation" << QVariant() << "changed_after_pdf_generation"
                                   << 1;
    // The status alone would not show that there is a PDF. The stored time is enough to bring the
    // rule in.
    QTest::newRow("draft with pdf time") << "draft" << QVariant("2025-03-01T08:00:00.000")
                                         << "changed_after_pdf_generation" << 1;
    QTest::newRow("plain draft") << "draft" << QVariant() << "draft" << 0;
    // Without a PDF time this status does not bring in the rule, so the document stays synced and
    // its flag stays 0.
    QTest::newRow("synced") << "synced" << QVariant() << "synced" << 0;
}

void TestDocumentRepository::autosaveAppliesThePostPdfRule()
{
    QFETCH(QString, status);
    QFETCH(QVariant, pdfTime);
    QFETCH(QString, expectedStatus);
    QFETCH(int, expectedOutdated);
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository repository(db);
    const QString id = test::await(repository.create(DocumentType::DefectReport, std::nullopt));
    exec(db, "UPDATE documents SET status = ?, pdf_generated_at = ? WHERE id = ?", {status, pdfTime, id});
    // Read after the planted change, so the later comparisons of time and revision measure the
    // autosave alone.
    const SqlRow before = documentRow(db, id);

    // A status is passed along on purpose, to see whether the caller or the rule wins when they
    // disagree.
    test::await(repository.autosave(id, ColumnMap{{"conclusion", "Worn seals"}, {"status", "sent"}}));
    const SqlRow after = documentRow(db, id);
    QCOMPARE(after.text("conclusion"), QStringLiteral("Worn seals"));
    // A given status stands unless the rule overrides it.
    QCOMPARE(after.text("status"), expectedOutdated ? expectedStatus : QStringLiteral("sent"));
    QCOMPARE(after.integer("is_pdf_outdated"), expectedOutdated);
    // Times are stored as text of fixed width from year down to millisecond, so comparing the
    // strings compares the times.
    QVERIFY(after.text("updated_at") > before.text("updated_at"));
    QCOMPARE(after.text("created_at"), before.text("created_at"));
    QCOMPARE(after.integer("rev"), before.integer("rev") + 1);

    // The autosave has changed the status, so the starting one is put back before touch is tried.
    // Touch passes no columns, hence a plain draft has to stay a draft.
    exec(db, "UPDATE documents SET status = ? WHERE id = ?", {status, id});
    test::await(repository.touch(id));
    QCOMPARE(documentRow(db, id).text("status"), expectedStatus);
}

void TestDocumentRepository::autosaveOfDeletedDocumentChangesNothing()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository repository(db);
    const QString id = test::await(repository.create(DocumentType::DefectReport, std::nullopt));
    test::await(repository.deleteDocument(id));
    // Taken after the deletion, which itself changes the row. What follows must leave exactly this
    // state.
    const SqlRow deleted = documentRow(db, id);

    // A save that arrives after the delete must not queue the document again.
    test::await(repository.autosave(id, ColumnMap{{"conclusion", "late"}}));
    test::await(repository.touch(id));
    const SqlRow after = documentRow(db, id);
    QVERIFY(after.isNull("conclusion"));
    QCOMPARE(after.text("updated_at"), deleted.text("updated_at"));
    QCOMPARE(after.integer("rev"), deleted.integer("rev"));
    // The queued operation must still be the delete. If a late save turned it into an upsert, the
    // deletion would not be passed on.
    QCOMPARE(outboxOperation(db, "documents", id), QStringLiteral("delete"));

    // An id that matches no row is ignored without an error, and no outbox entry is made for it.
    test::await(repository.touch("no-such-document"));
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sync_outbox WHERE entity_id = 'no-such-document'").toInt(), 0);
}

void TestDocumentRepository::listSkipsUnreadableRows()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository repository(db);
    QList<QPair<QString, QString>> reported;
    // The handler holds a reference to the local list, so the list has to live as long as the
    // repository may still call it.
    repository.setUnreadableRowHandler([&reported](const QString &id, const QString &error) {
        reported.append({id, error});
    });

    const QString first = test::await(repository.create(DocumentType::DefectReport, std::nullopt));
    const QString broken = test::await(repository.create(DocumentType::InspectionAct, std::nullopt));
    const QString last = test::await(repository.create(DocumentType::WorkOrder, std::nullopt));
    test::await(repository.touch(first)); // now the most recently updated
    // SQLite keeps a blob as a blob even in a text column, so this row can be stored but its
    // conclusion cannot be read as text.
    exec(db, "UPDATE documents SET conclusion = x'00ff' WHERE id = ?", {broken});
    const QString gone = test::await(repository.create(DocumentType::DefectReport, std::nullopt));
    // A deleted document is the latest one created here, and it must appear neither in the list
    // nor among the reported rows.
    test::await(repository.deleteDocument(gone));

    // The expected order is by last change: the first document was touched after the others were
    // made and so leads. The broken one is left out without ending the read.
    const QList<DocumentRecord> records = test::await(repository.list());
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).id, first);
    QCOMPARE(records.at(1).id, last);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported.at(0).first, broken);
    // The message names the column at fault, so the handler has something useful to pass on.
    QVERIFY(reported.at(0).second.contains("conclusion"));

    // Reading the broken one by itself fails loudly.
    QVERIFY_THROWS_EXCEPTION(RecordReadError, test::await(repository.byId(broken)));
}

void TestDocumentRepository::glanceReadsStatesAndTheNewestWhole()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository repository(db);
    QStringList reported;
    repository.setUnreadableRowHandler([&reported](const QString &id, const QString &) { reported.append(id); });

    // Each document's time is set by hand, so the expected order does not depend on the order of
    // creation.
    const auto add = [&](const QString &updatedAt) {
        const QString id = test::await(repository.create(DocumentType::DefectReport, std::nullopt));
        exec(db, "UPDATE documents SET updated_at = ? WHERE id = ?", {updatedAt, id});
        return id;
    };
    const QString oldest = add("2026-01-02T10:00:00.000");
    const QString brokenWhole = add("2026-01-03T10:00:00.000");
    const QString newest = add("2026-01-04T10:00:00.000");
    const QString noTime = add("not a time"); // sorts first, read by nothing
    const QString gone = add("2026-01-05T10:00:00.000");
    test::await(repository.deleteDocument(gone));
    // The damage is in a column that a glance does not need, so this document fails only when it
    // is read as a complete record.
    exec(db, "UPDATE documents SET conclusion = x'00ff' WHERE id = ?", {brokenWhole});
    exec(db, "UPDATE documents SET pdf_path = '', status = 'waiting_for_sync' WHERE id = ?", {oldest});
    exec(db, "UPDATE documents SET is_pdf_outdated = 1 WHERE id = ?", {newest});

    // The argument limits only the complete records. The short entries cover every readable live
    // document, which is three here.
    const DocumentsAtGlance glance = test::await(repository.glance(2));
    QStringList ids;
    for (const DocumentGlance &document : glance.documents)
        ids.append(document.id);
    // The broken record still counts: only what is read of it is whole.
    QCOMPARE(ids, QStringList({newest, brokenWhole, oldest}));
    const DocumentGlance &first = glance.documents.at(0);
    QVERIFY(!first.hasPdfPath);
    QVERIFY(first.isPdfOutdated);
    // The stored text has no zone and is read as local time, so it equals a QDateTime built
    // without one.
    QCOMPARE(first.updatedAt, QDateTime(QDate(2026, 1, 4), QTime(10, 0)));
    const DocumentGlance &last = glance.documents.at(2);
    QVERIFY(last.hasPdfPath); // an empty path is a path
    QCOMPARE(last.status, DocumentStatus::WaitingForSync);
    // The record that cannot be read whole gives its place to the next one.
    QCOMPARE(glance.newest.size(), 2);
    QCOMPARE(glance.newest.at(0).id, newest);
    QCOMPARE(glance.newest.at(1).id, oldest);
    // The reports come in reading order. Newest first is a descending order of text, and letters
    // sort above digits, so "not a time" is met before any real time. The broken record follows
    // when its place among the newest is tried, and each is reported once.
    QCOMPARE(reported, QStringList({noTime, brokenWhole}));
}

// Saves within one millisecond share their time: the later written still comes first.
void TestDocumentRepository::documentsChangedInOneInstantGoNewestFirst()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository repository(db);
    const QString a = test::await(repository.create(DocumentType::DefectReport, std::nullopt));
    const QString b = test::await(repository.create(DocumentType::InspectionAct, std::nullopt));
    const QString c = test::await(repository.create(DocumentType::WorkOrder, std::nullopt));
    // Without a WHERE clause all three rows get the same time, so the time can no longer decide
    // and only the order of writing is left.
    exec(db, "UPDATE documents SET updated_at = '2026-01-02T10:00:00.000'");

    QStringList listed;
    for (const DocumentRecord &record : test::await(repository.list()))
        listed.append(record.id);
    QCOMPARE(listed, QStringList({c, b, a}));
    QStringList glanced;
    for (const DocumentGlance &document : test::await(repository.glance(3)).documents)
        glanced.append(document.id);
    // Both ways of reading must settle the tie alike, or the same documents would appear in a
    // different order in each.
    QCOMPARE(glanced, QStringList({c, b, a}));
}

void TestDocumentRepository::deleteSoftDeletesEveryChildRow()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository repository(db);
    const QString id = test::await(repository.create(DocumentType::DefectReport, std::nullopt));
    // A second document with a defect of its own, to show that the deletion is limited to the
    // children of the one named.
    const QString other = test::await(repository.create(DocumentType::DefectReport, std::nullopt));
    const QString t = "2025-03-10T09:00:00.000";
    // One row is planted in each child table, with only the columns this test needs. A new child
    // table needs a row here and an entry in the list below, or its deletion goes unchecked.
    exec(db,
         "INSERT INTO defects (id, document_id, number, description, created_at, updated_at) "
         "VALUES ('def', ?, 1, 'd', ?, ?)",
         {id, t, t});
    exec(db,
         "INSERT INTO inspection_stages (id, document_id, number, title, created_at, updated_at) "
         "VALUES ('stage', ?, 1, 's', ?, ?)",
         {id, t, t});
    exec(db,
         "INSERT INTO work_order_operations (id, document_id, operation_name, created_at, updated_at) "
         "VALUES ('op', ?, 'o', ?, ?)",
         {id, t, t});
    exec(db,
         "INSERT INTO work_order_cost_lines (id, document_id, name, created_at, updated_at) "
         "VALUES ('cost', ?, 'c', ?, ?)",
         {id, t, t});
    exec(db,
         "INSERT INTO work_order_materials (id, document_id, article_or_name, created_at, updated_at) "
         "VALUES ('mat', ?, 'm', ?, ?)",
         {id, t, t});
    exec(db, "INSERT INTO work_order_periods (id, document_id, created_at, updated_at) VALUES ('per', ?, ?, ?)",
         {id, t, t});
    exec(db,
         "INSERT INTO signatures (id, document_id, person_name, created_at, updated_at) "
         "VALUES ('sig', ?, 'p', ?, ?)",
         {id, t, t});
    exec(db,
         "INSERT INTO generated_files (id, document_id, file_type, file_path, created_at) "
         "VALUES ('gen', ?, 'pdf', '', ?)",
         {id, t});
    // An annotation refers to its photo and not to the document, so the deletion has to reach it
    // through the photo.
    for (const QString photo : {"photo-live", "photo-old"}) {
        exec(db, "INSERT INTO document_photos (id, document_id, created_at, updated_at) VALUES (?, ?, ?, ?)",
             {photo, id, t, t});
        exec(db, "INSERT INTO photo_annotations (id, photo_id, created_at, updated_at) VALUES (?, ?, ?, ?)",
             {"ann-" + photo, photo, t, t});
    }
    // The earlier deletion of a photo left its annotation live.
    exec(db, "UPDATE document_photos SET deleted_at = '2025-03-09T00:00:00.000' WHERE id = 'photo-old'");
    exec(db,
         "INSERT INTO defects (id, document_id, number, description, created_at, updated_at) "
         "VALUES ('other-def', ?, 1, 'd', ?, ?)",
         {other, t, t});

    test::await(repository.deleteDocument(id));

    // The photo deleted earlier is missing from this list on purpose, while its annotation is in
    // it: that one was still live and has to go now.
    const QList<QPair<QString, QString>> deletedNow{{"defects", "def"},
                                                    {"inspection_stages", "stage"},
                                                    {"work_order_operations", "op"},
                                                    {"work_order_cost_lines", "cost"},
                                                    {"work_order_materials", "mat"},
                                                    {"work_order_periods", "per"},
                                                    {"signatures", "sig"},
                                                    {"generated_files", "gen"},
                                                    {"document_photos", "photo-live"},
                                                    {"photo_annotations", "ann-photo-live"},
                                                    {"photo_annotations", "ann-photo-old"},
                                                    {"documents", id}};
    // Every row goes at the document's very time, and only the document's deletion is
    // queued: it carries theirs, so a deletion that loses to an edit elsewhere takes none.
    const QString deletedAt = scalar(db, "SELECT deleted_at FROM documents WHERE id = ?", {id}).toString();
    // Checked first because the loop compares with this value. If it were empty, children that
    // were never deleted would match it.
    QVERIFY(!deletedAt.isEmpty());
    for (const auto &[table, rowId] : deletedNow) {
        const QString what = table + "/" + rowId;
        // A table name cannot be bound, so it is put into the text from the fixed list above,
        // while the row id is bound as usual.
        QVERIFY2(scalar(db, QString("SELECT deleted_at FROM %1 WHERE id = ?").arg(table), {rowId}).toString() ==
                     deletedAt,
                 qPrintable(what));
        QVERIFY2(outboxOperation(db, table, rowId) == (table == "documents" ? "delete" : ""), qPrintable(what));
    }
    // The photo deleted before keeps its own deletion; the other document is untouched.
    QCOMPARE(scalar(db, "SELECT deleted_at FROM document_photos WHERE id = 'photo-old'").toString(),
             QStringLiteral("2025-03-09T00:00:00.000"));
    QVERIFY(outboxOperation(db, "document_photos", "photo-old").isEmpty());
    QVERIFY(!scalar(db, "SELECT deleted_at FROM defects WHERE id = 'other-def'").isValid());
    QVERIFY(!scalar(db, "SELECT deleted_at FROM documents WHERE id = ?", {other}).isValid());
    // Rows stay in place: nothing was cascaded away.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM photo_annotations").toInt(), 2);
}

void TestDocumentRepository::deleteRemovesFilesOnlyInsideTheRoot()
{
    test::TempDataRoot root;
    // A separate temporary folder, so its file is reachable by an absolute path but lies outside
    // the data root.
    QTemporaryDir outsideDir;
    AppDatabase db;
    DocumentRepository repository(db);
    const QString id = test::await(repository.create(DocumentType::DefectReport, std::nullopt));
    const QString t = "2025-03-10T09:00:00.000";

    const QString pdf = root.filePath("generated/" + id + "/DV.pdf");
    const QString signature = root.filePath("documents/" + id + "/signatures/client.png");
    const QString looseFile = root.filePath("excel/exports/old.pdf");
    // Inside the root but none of the application's folders: the user's own.
    const QString usersFile = root.filePath("Thesis.docx");
    const QString outside = outsideDir.filePath("precious.png");
    const QString neighbour = root.filePath("documents/other-doc/keep.png");
    // No row mentions this file. It can only disappear because the whole folder of the document is
    // removed.
    const QString photo = root.filePath("kelmor/documents/" + id + "/photos/general/p1.jpg");
    for (const QString &path : {pdf, signature, looseFile, usersFile, outside, neighbour, photo})
        writeFile(path);

    // AppPaths::store turns the absolute path into the form the database holds, relative to the
    // root.
    exec(db, "UPDATE documents SET pdf_path = ? WHERE id = ?", {AppPaths::store(pdf), id});
    // Three signatures try three kinds of path: one inside the root, an absolute one outside it,
    // and a relative one that climbs out through "..".
    exec(db,
         "INSERT INTO signatures (id, document_id, person_name, signature_image_path, created_at, updated_at) "
         "VALUES ('s1', ?, 'p', ?, ?, ?), ('s2', ?, 'p', ?, ?, ?), ('s3', ?, 'p', ?, ?, ?)",
         {id, AppPaths::store(signature), t, t, id, QDir::toNativeSeparators(outside), t, t, id,
          QDir::toNativeSeparators("../escape.png"), t, t});
    exec(db, "INSERT INTO generated_files (id, document_id, file_type, file_path, created_at) VALUES (?, ?, ?, ?, ?)",
         {"g1", id, "pdf", AppPaths::store(looseFile), t});
    // Being inside the root is not enough for removal. This path is recorded for the document and
    // still must be refused.
    exec(db, "INSERT INTO generated_files (id, document_id, file_type, file_path, created_at) VALUES (?, ?, ?, ?, ?)",
         {"g2", id, "pdf", AppPaths::store(usersFile), t});

    const DocumentFileRemovalReport report = test::await(repository.deleteDocument(id));
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(!QFile::exists(signature));
    QVERIFY(!QFile::exists(looseFile));
    QVERIFY(!QDir(root.filePath("documents/" + id)).exists());
    QVERIFY(!QDir(root.filePath("generated/" + id)).exists());
    QVERIFY(!QFile::exists(photo));
    // Only the document's own folder goes. The folder above it also holds those of other documents
    // and has to stay.
    QVERIFY(QDir(root.filePath("kelmor/documents")).exists());
    QVERIFY(QFile::exists(outside));
    QVERIFY(QFile::exists(neighbour));
    QVERIFY(QFile::exists(usersFile));
    // The two paths that lead out of the root and the user's file are reported, nothing else.
    QCOMPARE(report.problems.size(), 3);
    for (const RemovalResult &problem : report.problems)
        QCOMPARE(problem.outcome, RemovalOutcome::Refused);

    // Deleting again, with the files already gone, succeeds and queues the delete again.
    const qint64 rev = documentRow(db, id).integer("rev");
    test::await(repository.deleteDocument(id));
    // The deleted row is written again, which raises its revision by one even though nothing on
    // disk was left to remove.
    QCOMPARE(documentRow(db, id).integer("rev"), rev + 1);
}

void TestDocumentRepository::deleteWithUnsafeIdRemovesNoFolder_data()
{
    QTest::addColumn<QString>("id");
    // Joined to a folder path, these ids name something else than one document's folder.
    // "documents/.." is the root itself, while "." and an empty id give the folder holding all
    // documents.
    QTest::newRow("parent") << "..";
    QTest::newRow("current") << ".";
    QTest::newRow("empty") << "";
    // This id resolves to the folder of another document, which is why the test puts its files
    // under other-doc.
    QTest::newRow("separator") << "other-doc/../other-doc";
    // A backslash separates folders on Windows, so the id is refused there and elsewhere alike.
    QTest::newRow("backslash") << "a\\b";
}

void TestDocumentRepository::deleteWithUnsafeIdRemovesNoFolder()
{
    QFETCH(QString, id);
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository repository(db);
    insertDocumentRow(db, id); // as a row from another device might arrive
    const QString neighbour = root.filePath("documents/other-doc/keep.png");
    const QString generated = root.filePath("generated/other-doc/keep.pdf");
    const QString photo = root.filePath("kelmor/documents/other-doc/photos/general/keep.jpg");
    writeFile(neighbour);
    writeFile(generated);
    writeFile(photo);

    const DocumentFileRemovalReport report = test::await(repository.deleteDocument(id));
    // One file lies in each of the three places where a document has a folder, so a check missing
    // for just one of them is noticed.
    QVERIFY(QFile::exists(neighbour));
    QVERIFY(QFile::exists(generated));
    QVERIFY(QFile::exists(photo));
    QVERIFY(QDir(root.path()).exists());
    // One refusal for each of the three folders a document owns.
    QCOMPARE(report.problems.size(), 3);
    for (const RemovalResult &problem : report.problems)
        QCOMPARE(problem.outcome, RemovalOutcome::Refused);
    // The refused folders do not stop the deletion in the database: the row still gets its
    // deletion time.
    QVERIFY(scalar(db, "SELECT deleted_at FROM documents WHERE id = ?", {id}).isValid());
}

// Starts the tests without a graphical application. The class is declared in this source file, so
// its moc output has to be included here.
QTEST_GUILESS_MAIN(TestDocumentRepository)
#include "test_document_repository.moc"
