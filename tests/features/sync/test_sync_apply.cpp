/*
 * Checks what SyncApplyService writes to the local database when it applies a page of changes
 * pulled from the server. The helpers build JSON rows, wrap them as changes and gather these into
 * a page; a Fixture applies the page to its own database and reads the rows back. Parents have to
 * be written before children, rows with local edits and columns owned by this device are kept, and
 * a refused row is skipped without costing the page its other rows. The cursor moves forward with
 * the page, or stays where it was when the page is rolled back.
 */
#include "core/database/app_database.h"
#include "core/database/document_numbers.h"
#include "core/diagnostics/error_log_service.h"
#include "features/sync/application/sync_apply_service.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/row_codec.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/domain/synced_tables.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QTest>

using namespace kelmor;

namespace {

const char *const kTime = "2025-03-01T10:00:00.000";

SyncJson documentRow(const char *id)
{
    return SyncJson{{"id", id},         {"document_type", "defect_report"}, {"document_number", "D-1"},
                    {"status", "draft"}, {"language", "ru"},                 {"created_at", kTime},
                    {"updated_at", kTime}, {"rev", 2}};
}

// The path and the status describe the sending device. A new row must take over neither: the path
// becomes null and the status remote, as no file has been fetched yet.
SyncJson photoRow(const char *id, const char *documentId)
{
    return SyncJson{{"id", id},
                    {"document_id", documentId},
                    {"original_path", "C:\\Users\\other\\photo.jpg"},
                    {"content_hash", std::string(64, 'a')},
                    {"blob_status", "uploaded"},
                    {"created_at", kTime},
                    {"updated_at", kTime}};
}

// The name is a JSON value and not a string, so that tests can send null, an object or an array
// where the column needs text.
SyncJson clientRow(const char *id, SyncJson name)
{
    return SyncJson{{"id", id}, {"name", std::move(name)}, {"created_at", kTime}, {"updated_at", kTime}};
}

PullChange change(const char *table, SyncJson data, qint64 serverRev = 10)
{
    PullChange result;
    result.table = QString::fromLatin1(table);
    result.serverRev = serverRev;
    result.data = std::move(data);
    return result;
}

PullResponse page(QList<PullChange> changes, qint64 nextCursor = 42)
{
    PullResponse response;
    response.changes = std::move(changes);
    response.nextCursor = nextCursor;
    return response;
}

// Members are built in this order and destroyed in reverse, and later ones are given references to
// earlier ones. root has to stand before db, and db, credentials, store and journal before
// service, or an object would be used before it is built.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    InMemoryCredentialStore credentials;
    SyncConfigStore store{db, credentials};
    ErrorLogService journal{db};
    SyncApplyService service{db, store, &journal};

    void apply(PullResponse response) { test::await(service.applyPull(std::move(response))); }

    // A table name cannot be bound as a parameter, so it goes into the text, while the id is
    // bound. Without a match the result is empty, which tests use to show that a row was not
    // written.
    std::optional<SqlRow> row(const QString &table, const QString &id)
    {
        return test::await(db.run([table, id](SqlConnection &c) {
            return c.queryOne(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {id});
        }));
    }

    void exec(const QString &sql, const SqlParams &params = {})
    {
        test::await(db.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
    }
};

} // namespace

class TestSyncApply : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void orderIsStableWithinATable();
    void parentsComeFirstWithinAPage();
    void orphanChildIsDropped();
    void dirtyLocalRowIsUntouched();
    void localColumnsStayLocal();
    void rowsOfATableWithOtherMembers();
    void existingFileRowKeepsItsBlobState();
    void tablesOutsideTheListAreIgnored();
    void refusedValuesSkipOnlyTheirChange();
    void nextNumberPassesOnlyTheDocumentsWritten();
    void cursorMovesOnlyAfterTheCommit();
};

void TestSyncApply::orderIsStableWithinATable()
{
    using Item = QPair<QString, int>;
    const QList<Item> items{{"photo_annotations", 1}, {"app_settings", 2}, {"documents", 3},
                            {"companies", 4},         {"documents", 5},    {"nonsense", 6}};
    const QList<Item> ordered = orderedByDependency(items, [](const Item &item) { return item.first; });
    QList<int> order;
    for (const Item &item : ordered)
        order.append(item.second);
    // companies (4) comes first, both documents follow in their order of arrival (3, 5), then the
    // annotation (1). app_settings (2) and nonsense (6) go last, as they arrived. If two changes
    // to one table swapped places, the older could overwrite the newer.
    QCOMPARE(order, (QList<int>{4, 3, 5, 1, 2, 6}));
}

void TestSyncApply::parentsComeFirstWithinAPage()
{
    Fixture f;
    // The page lists annotation, photo and document, each child ahead of its parent. Written in
    // this order, the first two would find no parent and be dropped like the orphan in the next
    // test.
    f.apply(page({change("photo_annotations", SyncJson{{"id", "a1"}, {"photo_id", "p1"}, {"json_data", "{}"},
                                                       {"created_at", kTime}, {"updated_at", kTime}}),
                  change("document_photos", photoRow("p1", "d1")), change("documents", documentRow("d1"))}));
    QVERIFY(f.row("documents", "d1"));
    const std::optional<SqlRow> photo = f.row("document_photos", "p1");
    QVERIFY(photo);
    QCOMPARE(photo->text("blob_status"), QStringLiteral("remote"));
    QVERIFY(photo->isNull("original_path")); // a path of another machine is never taken
    QCOMPARE(photo->text("content_hash"), QString(64, QLatin1Char('a')));
    QCOMPARE(photo->integer("server_rev"), 10);
    QCOMPARE(photo->integer("dirty"), 0);
    QVERIFY(!photo->isNull("last_synced_at"));
    QVERIFY(f.row("photo_annotations", "a1"));
    QCOMPARE(f.service.refusedInLastPage(), 0);
}

void TestSyncApply::orphanChildIsDropped()
{
    Fixture f;
    const SyncJson defect{{"id", "x1"},         {"document_id", "missing"}, {"number", 1},
                          {"description", "d"}, {"created_at", kTime},      {"updated_at", kTime}};
    f.apply(page({change("defects", defect)}, 7));
    QVERIFY(!f.row("defects", "x1"));
    // An orphan is not counted as refused, and the cursor still moves on to 7, so the page is not
    // held up by it.
    QCOMPARE(test::await(f.store.cursor()), 7);
    QCOMPARE(f.service.refusedInLastPage(), 0);
    // The generated file of a known document arrives, its path left for the download.
    f.apply(page({change("documents", documentRow("d1")),
                  change("generated_files", SyncJson{{"id", "g1"}, {"document_id", "d1"}, {"file_type", "pdf"},
                                                     {"file_path", "/etc/passwd"}, {"created_at", kTime}})}));
    const std::optional<SqlRow> file = f.row("generated_files", "g1");
    QVERIFY(file);
    QCOMPARE(file->text("file_path"), QString(""));
    QCOMPARE(file->text("blob_status"), QStringLiteral("remote"));
}

void TestSyncApply::dirtyLocalRowIsUntouched()
{
    Fixture f;
    f.exec("INSERT INTO clients (id, name, created_at, updated_at, dirty, server_rev, rev) "
           "VALUES ('c1', 'Local', ?, ?, 1, 3, 5)",
           {kTime, kTime});
    // Revision 99 is newer, but nothing of the row is taken. If server_rev alone rose from 3 to
    // 99, the local edit would look as if it had been made on data this device never saw.
    f.apply(page({change("clients", clientRow("c1", "Server"), 99)}));
    const std::optional<SqlRow> client = f.row("clients", "c1");
    QCOMPARE(client->text("name"), QStringLiteral("Local"));
    QCOMPARE(client->integer("server_rev"), 3);
    QCOMPARE(client->integer("rev"), 5);
    QCOMPARE(client->integer("dirty"), 1);
}

void TestSyncApply::localColumnsStayLocal()
{
    Fixture f;
    SyncJson company{{"id", "co1"}, {"name", "Acme"}, {"is_active", true}, {"logo_path", "C:\\logo.png"},
                     {"created_at", kTime}, {"updated_at", kTime}, {"last_synced_at", "1999-01-01T00:00:00.000"}};
    SyncJson document = documentRow("d1");
    document["pdf_path"] = "generated/d1/other.pdf";
    document["is_pdf_outdated"] = 1;
    document["server_document_number"] = "S-77";
    SyncJson employee{{"id", "e1"}, {"full_name", "Ivanov"}, {"is_primary", false}, {"is_active", false},
                      {"unknown_column", "x"}, {"created_at", kTime}, {"updated_at", kTime}};
    SyncJson demoEmployee{{"id", "e2"}, {"full_name", "Demo"}, {"is_demo", true}, {"created_at", kTime},
                          {"updated_at", kTime}};
    f.apply(page({change("companies", company), change("documents", document), change("employees", employee),
                  change("employees", demoEmployee)}));

    const std::optional<SqlRow> co = f.row("companies", "co1");
    // The server sent true and the new row still gets 0: which company is active is decided on
    // each device.
    QCOMPARE(co->integer("is_active"), 0);
    QVERIFY(co->isNull("logo_path"));
    QVERIFY(co->text("last_synced_at") != QLatin1String("1999-01-01T00:00:00.000"));
    const std::optional<SqlRow> doc = f.row("documents", "d1");
    QVERIFY(doc->isNull("pdf_path"));
    QCOMPARE(doc->integer("is_pdf_outdated"), 0);
    QCOMPARE(doc->text("server_document_number"), QStringLiteral("S-77"));
    QCOMPARE(doc->integer("rev"), 2);
    const std::optional<SqlRow> emp = f.row("employees", "e1");
    QVERIFY(emp);
    // JSON false is stored as the integer 0; comparing the whole QVariant tells that 0 from a
    // NULL.
    QCOMPARE(emp->value("is_primary"), QVariant(qint64(0)));
    // Only the company's flag is this device's own: an employee's travels.
    QCOMPARE(emp->value("is_active"), QVariant(qint64(0)));
    // Another device's demonstration rows never land here.
    QVERIFY(!f.row("employees", "e2"));

    // An update keeps the local company flag as well.
    f.exec("UPDATE companies SET is_active = 1 WHERE id = 'co1'");
    company["name"] = "Acme 2";
    // The stored flag is 1 by now and the server sends false. It stays 1 while the name changes,
    // so an update leaves the column alone and does not reset it to the 0 of a new row.
    company["is_active"] = false;
    f.apply(page({change("companies", company, 11)}));
    QCOMPARE(f.row("companies", "co1")->integer("is_active"), 1);
    QCOMPARE(f.row("companies", "co1")->text("name"), QStringLiteral("Acme 2"));
}

// Rows of one table in one page whose members differ in order or in number each land
// in their own columns.
void TestSyncApply::rowsOfATableWithOtherMembers()
{
    Fixture f;
    const SyncJson first{{"id", "c1"}, {"name", "One"}, {"inn", "111"}, {"created_at", kTime}, {"updated_at", kTime}};
    // Five members like the first row, but inn comes before name. An insert statement reused by
    // member count alone would store 222 as the name.
    const SyncJson swapped{{"id", "c2"}, {"inn", "222"}, {"name", "Two"}, {"created_at", kTime}, {"updated_at", kTime}};
    const SyncJson fewer{{"id", "c3"}, {"name", "Three"}, {"last_synced_at", "1999-01-01T00:00:00.000"},
                         {"created_at", kTime}, {"updated_at", kTime}};
    f.apply(page({change("clients", first), change("clients", swapped), change("clients", fewer),
                  change("clients", SyncJson{{"id", "c4"}, {"name", "Four"}, {"inn", "444"}, {"created_at", kTime},
                                             {"updated_at", kTime}})}));

    QCOMPARE(f.row("clients", "c1")->text("inn"), QStringLiteral("111"));
    QCOMPARE(f.row("clients", "c2")->text("name"), QStringLiteral("Two"));
    QCOMPARE(f.row("clients", "c2")->text("inn"), QStringLiteral("222"));
    QVERIFY(f.row("clients", "c3")->isNull("inn"));
    QVERIFY(f.row("clients", "c3")->text("last_synced_at") != QLatin1String("1999-01-01T00:00:00.000"));
    QCOMPARE(f.row("clients", "c4")->text("inn"), QStringLiteral("444"));
}

void TestSyncApply::existingFileRowKeepsItsBlobState()
{
    Fixture f;
    f.apply(page({change("documents", documentRow("d1"))}));
    // dirty is 0, or the incoming row would be passed over as a whole, as in the test of the dirty
    // row.
    f.exec("INSERT INTO document_photos (id, document_id, original_path, created_at, updated_at, blob_status, blob_key, "
           "dirty) VALUES ('p1', 'd1', 'documents/d1/photos/general/p1.jpg', ?, ?, 'uploaded', 'k1', 0)",
           {kTime, kTime});
    SyncJson photo = photoRow("p1", "d1");
    photo["caption"] = "from the server";
    f.apply(page({change("document_photos", photo, 12)}));
    const std::optional<SqlRow> row = f.row("document_photos", "p1");
    // A new row would get remote and a null path. This one keeps the state and path of the file it
    // already has, while server_rev 12 shows that the change was applied.
    QCOMPARE(row->text("blob_status"), QStringLiteral("uploaded"));
    QCOMPARE(row->text("blob_key"), QStringLiteral("k1"));
    QCOMPARE(row->text("original_path"), QStringLiteral("documents/d1/photos/general/p1.jpg"));
    QCOMPARE(row->integer("server_rev"), 12);
}

void TestSyncApply::tablesOutsideTheListAreIgnored()
{
    Fixture f;
    // Of the four changes the last alone is to be written. The others name a table outside the
    // list, carry SQL in the table name, or lack an id.
    f.apply(page({change("app_settings", SyncJson{{"id", "x"}, {"key", "sync_base_url"}, {"value", "http://evil"}}),
                  change("clients; DROP TABLE clients", clientRow("c1", "x")),
                  change("clients", SyncJson{{"name", "no id"}}), change("clients", clientRow("c2", "Kept"))},
                 5));
    QCOMPARE(test::await(f.store.baseUrl()), std::nullopt);
    QVERIFY(f.row("clients", "c2"));
    QCOMPARE(test::await(f.store.cursor()), 5);
}

void TestSyncApply::refusedValuesSkipOnlyTheirChange()
{
    Fixture f;
    // Good rows stand at both ends, so c5 shows that work goes on after a refusal. The names
    // between them are null, an object and an array.
    f.apply(page({change("clients", clientRow("c1", "Good")), change("clients", clientRow("c2", nullptr)),
                  change("clients", clientRow("c3", SyncJson{{"nested", 1}})),
                  change("clients", clientRow("c4", SyncJson::array({1, 2}))), change("clients", clientRow("c5", "Also good"))},
                 9));
    QVERIFY(f.row("clients", "c1"));
    QVERIFY(f.row("clients", "c5"));
    QVERIFY(!f.row("clients", "c2"));
    QVERIFY(!f.row("clients", "c3"));
    QVERIFY(!f.row("clients", "c4"));
    // Three rows refused, three journal entries. The cursor moves to 9 all the same, so these rows
    // do not hold back later pulls.
    QCOMPARE(f.service.refusedInLastPage(), 3);
    QCOMPARE(test::await(f.store.cursor()), 9);
    const std::vector<ErrorLogEntry> entries = test::await(f.journal.list());
    QCOMPARE(int(entries.size()), 3);
    for (const ErrorLogEntry &entry : entries)
        QCOMPARE(entry.category, QStringLiteral("sync"));
}

// A document the table refuses is not held here: the next number passes the page's other
// documents, not its number.
void TestSyncApply::nextNumberPassesOnlyTheDocumentsWritten()
{
    Fixture f;
    SyncJson written = documentRow("d1");
    written["document_number"] = "DV-2025-000003";
    SyncJson refused = documentRow("d2");
    refused["document_number"] = "DV-2025-000050";
    refused["status"] = nullptr;
    f.apply(page({change("documents", written), change("documents", refused)}));
    QVERIFY(!f.row("documents", "d2"));
    QCOMPARE(f.service.refusedInLastPage(), 1);
    const QDateTime june(QDate(2025, 6, 1), QTime(12, 0));
    const QString next = test::await(f.db.transaction(
        [june](SqlConnection &c) { return takeNextDocumentNumber(c, QStringLiteral("defect_report"), june); }));
    // The 3 of d1 plus 1. Had the refused 50 been counted, this would be 000051 and the numbers 4
    // to 50 would be left out.
    QCOMPARE(next, QStringLiteral("DV-2025-000004"));
}

void TestSyncApply::cursorMovesOnlyAfterTheCommit()
{
    Fixture f;
    // Even an empty page stores its cursor; the raw setting is read to see that the 0 was written.
    f.apply(page({}, 0));
    QCOMPARE(test::await(f.store.readSetting(QStringLiteral("sync_cursor"))), QStringLiteral("0"));
    f.apply(page({change("clients", clientRow("c1", "One"))}, 20));
    QCOMPARE(test::await(f.store.cursor()), 20);

    // A failure that is not the row's own (here a broken trigger) rolls the page back.
    f.exec("CREATE TRIGGER broken AFTER INSERT ON clients WHEN NEW.name = 'boom' "
           "BEGIN INSERT INTO no_such_table VALUES (1); END");
    // c2 is a good row listed ahead of c3, whose trigger writes to a table that does not exist.
    // This is no refused value, so applyPull throws and c2 is undone as well. The cursor stays at
    // 20 and does not go to 30, so the same page can be pulled again.
    QVERIFY_THROWS_EXCEPTION(DatabaseException,
                             f.apply(page({change("clients", clientRow("c2", "Two")),
                                           change("clients", clientRow("c3", "boom"))},
                                          30)));
    QVERIFY(!f.row("clients", "c2"));
    QCOMPARE(test::await(f.store.cursor()), 20);
}

QTEST_GUILESS_MAIN(TestSyncApply)
#include "test_sync_apply.moc"
