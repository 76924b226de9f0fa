/*
 * Qt Test cases that drive ChangeRecorder on a database in a temporary data root, then read the
 * changed row and its sync_outbox entry back with plain SQL. Row change and mark go into one
 * transaction, so that both are kept or both are lost. The first cases pin the rules of a single
 * mark: what happens to rev and dirty, when an entry is reused, which rows are skipped. The later
 * ones run the batch path, where stamps are merged into the INSERT or UPDATE itself, beside the
 * one-by-one path and compare the results. In every case the data root is declared before the
 * database, so it is destroyed after it.
 */
#include "core/database/app_database.h"
#include "core/database/row_writes.h"
#include "core/sync/change_recorder.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QTest>

using namespace kelmor;

namespace {

// Waits for the query, so a test reads what its earlier awaited transactions left. NULL comes back
// as an invalid QVariant, which toInt() turns into 0; a comparison with a non-zero number
// therefore also proves that a value was there.
QVariant scalar(AppDatabase &db, const QString &sql, const SqlParams &params = {})
{
    return test::await(db.run([sql, params](SqlConnection &c) { return c.scalar(sql, params); }));
}

// No match gives an empty optional. Where a query has no WHERE clause, the test also counts the
// rows, because the first row is only the right one while the table holds a single one.
std::optional<SqlRow> row(AppDatabase &db, const QString &sql, const SqlParams &params = {})
{
    return test::await(db.run([sql, params](SqlConnection &c) { return c.queryOne(sql, params); }));
}

// A client written and recorded in one transaction, as a repository does it.
void saveClient(AppDatabase &db, const QString &id, const QString &name)
{
    test::await(db.transaction([id, name](SqlConnection &c) {
        // A second call with the same id changes only the name. The columns rev, dirty and
        // deleted_at are left to the recorder, so any change in them comes from the mark.
        c.execute("INSERT INTO clients (id, name, created_at, updated_at) VALUES (?, ?, 't', 't') "
                  "ON CONFLICT(id) DO UPDATE SET name = excluded.name",
                  {id, name});
        // The mark follows the write, since it works on the row as stored under this id.
        ChangeRecorder().markUpsert(c, "clients", id);
    }));
}

// Inserts without recording, so rev and the outbox stay untouched until the test marks the row.
// The document number is fixed and unique, so a database can take one document from here.
void insertDocument(SqlConnection &c, const QString &id)
{
    c.execute("INSERT INTO documents (id, document_type, document_number, status, language, created_at, updated_at) "
              "VALUES (?, 'defect_report', 'DV-1', 'draft', 'ru', 't', 't')",
              {id});
}

void signInUser(AppDatabase &db)
{
    // The recorder fills created_by_user_id from this setting. Documents marked before this call
    // stay without a user.
    test::await(db.run([](SqlConnection &c) {
        c.exec("INSERT INTO app_settings (key, value, updated_at) VALUES ('sync_user_id', 'u1', 't')");
    }));
}

// The row "stamped" of `table` and its outbox row, recorded with the recorder's batch
// calls, equal the row "plain" and its outbox row, recorded one by one, but for their ids
// and the document number (unique); the outbox row keeps the id it was given. Answers the
// stamped row.
std::optional<SqlRow> compareStampedWithPlain(AppDatabase &db, const QString &table)
{
    // A table name cannot be a bound parameter, so it is put into the SQL text; the callers pass
    // names from their own data rows.
    const auto plain = row(db, QStringLiteral("SELECT * FROM %1 WHERE id = 'plain'").arg(table));
    const auto stamped = row(db, QStringLiteral("SELECT * FROM %1 WHERE id = 'stamped'").arg(table));
    if (!plain || !stamped)
        return std::nullopt;
    // Walks the columns the table really has, so a column added to the schema is compared without
    // a change here.
    for (const QString &column : plain->columns()) {
        if (column != QLatin1String("id") && column != QLatin1String("document_number")
            && stamped->value(column) != plain->value(column)) {
            // The caller only learns that there is no result, so the differing column and both
            // values are printed here.
            qWarning() << table << column << stamped->value(column) << "!=" << plain->value(column);
            return std::nullopt;
        }
    }
    const QString outboxSql = QStringLiteral("SELECT * FROM sync_outbox WHERE entity_id = ?");
    const auto plainOutbox = row(db, outboxSql, {"plain"});
    const auto stampedOutbox = row(db, outboxSql, {"stamped"});
    // The loop below skips the id, so the one handed to the batch call is checked here.
    if (!plainOutbox || !stampedOutbox || stampedOutbox->text("id") != QLatin1String("outbox-stamped"))
        return std::nullopt;
    // The entry's created_at is among the compared columns, so both records must be made with the
    // same time.
    for (const QString &column : plainOutbox->columns()) {
        if (column != QLatin1String("id") && column != QLatin1String("entity_id")
            && stampedOutbox->value(column) != plainOutbox->value(column)) {
            qWarning() << "sync_outbox" << column << stampedOutbox->value(column) << "!=" << plainOutbox->value(column);
            return std::nullopt;
        }
    }
    return stamped;
}

} // namespace

// QTest calls each test once per row of the function with the same name plus _data. Every run
// opens its own data root and database, so no case depends on what another one stored.
class TestChangeRecorder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void upsertThenChangeThenDelete();
    void rolledBackTransactionLeavesNothing();
    void baseRevisionComesFromServerRevision();
    void documentOwnedRowsStampTheUserOnce();
    void upsertOfMissingRowStillQueues();
    void demoRowsAreNeverQueued_data();
    void demoRowsAreNeverQueued();
    void queuePendingLeavesTheRowAlone();
    void twoChangesInOneTransaction();
    void upsertAtStampsTheGivenTime();
    void insertedWithStampsEndsAsInsertThenUpsert_data();
    void insertedWithStampsEndsAsInsertThenUpsert();
    // QTest finds test data by function name, so sharing a table takes this forwarding slot. A row
    // added to the insert data is run by both tests.
    void updatedWithStampsEndsAsUpdateThenUpsert_data() { insertedWithStampsEndsAsInsertThenUpsert_data(); }
    void updatedWithStampsEndsAsUpdateThenUpsert();
    void refusesTablesOutsideTheSyncedList_data();
    void refusesTablesOutsideTheSyncedList();
};

// Takes one client through save, change and delete. The rev goes 1, 2, 3 while the outbox keeps
// one entry with one id, whose operation turns from upsert to delete.
void TestChangeRecorder::upsertThenChangeThenDelete()
{
    test::TempDataRoot root;
    AppDatabase db;
    saveClient(db, "c1", "Acme");
    auto client = row(db, "SELECT rev, dirty, deleted_at FROM clients WHERE id = 'c1'");
    QCOMPARE(client->integer("rev"), 1);
    QCOMPARE(client->integer("dirty"), 1);
    auto outbox = row(db, "SELECT * FROM sync_outbox");
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sync_outbox").toInt(), 1);
    QCOMPARE(outbox->text("entity_table"), QStringLiteral("clients"));
    QCOMPARE(outbox->text("entity_id"), QStringLiteral("c1"));
    QCOMPARE(outbox->text("operation"), QStringLiteral("upsert"));
    // The client has no server revision yet, so there is no base to note.
    QVERIFY(outbox->isNull("base_rev"));
    const QString outboxId = outbox->text("id");
    // An id made by the recorder itself is a random (version 4) UUID.
    QCOMPARE(QUuid::fromString(outboxId).version(), QUuid::Random);

    // A refused push left its marks; the next change clears them.
    test::await(db.run([](SqlConnection &c) {
        // Clearing dirty here makes the later check meaningful: the 1 must come from the second
        // mark and cannot be left over from the first.
        c.exec("UPDATE sync_outbox SET attempts = 3, last_error = 'refused'; UPDATE clients SET dirty = 0");
    }));
    saveClient(db, "c1", "Acme Ltd");
    client = row(db, "SELECT rev, dirty FROM clients WHERE id = 'c1'");
    QCOMPARE(client->integer("rev"), 2);
    QCOMPARE(client->integer("dirty"), 1);
    outbox = row(db, "SELECT * FROM sync_outbox");
    // The waiting entry is updated in place. A new id here would mean that it had been replaced.
    QCOMPARE(outbox->text("id"), outboxId);
    QCOMPARE(outbox->integer("attempts"), 0);
    QVERIFY(outbox->isNull("last_error"));

    test::await(db.transaction([](SqlConnection &c) { ChangeRecorder().markDelete(c, "clients", "c1"); }));
    client = row(db, "SELECT rev, deleted_at FROM clients WHERE id = 'c1'");
    // A delete is a change like the others: the row stays in the table, rev rises once more and
    // deleted_at is filled.
    QCOMPARE(client->integer("rev"), 3);
    QVERIFY(!client->text("deleted_at").isEmpty());
    outbox = row(db, "SELECT * FROM sync_outbox");
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sync_outbox").toInt(), 1);
    QCOMPARE(outbox->text("id"), outboxId);
    QCOMPARE(outbox->text("operation"), QStringLiteral("delete"));
}

// An exception thrown in the transaction's function undoes both writes and reaches the caller
// through await.
void TestChangeRecorder::rolledBackTransactionLeavesNothing()
{
    test::TempDataRoot root;
    AppDatabase db;
    bool threw = false;
    try {
        test::await(db.transaction([](SqlConnection &c) {
            // The row and its mark are both written before the throw, so there is something to
            // undo in each table.
            c.execute("INSERT INTO clients (id, name, created_at, updated_at) VALUES ('c1', 'A', 't', 't')");
            ChangeRecorder().markUpsert(c, "clients", "c1");
            throw std::runtime_error("validation failed");
        }));
    } catch (const std::runtime_error &) {
        threw = true;
    }
    // Without the flag, an exception swallowed on the way would go unnoticed, as the counts below
    // say nothing about it.
    QVERIFY(threw);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM clients").toInt(), 0);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sync_outbox").toInt(), 0);
}

// The entry takes base_rev from the row's server_rev when it is first queued and then holds it.
// Here server_rev moves from 7 to 9 while the entry waits, and base_rev stays 7.
void TestChangeRecorder::baseRevisionComesFromServerRevision()
{
    test::TempDataRoot root;
    AppDatabase db;
    test::await(db.run([](SqlConnection &c) {
        // A row in step with the server: it has a server revision and is not dirty.
        c.exec("INSERT INTO clients (id, name, created_at, updated_at, server_rev, dirty) "
               "VALUES ('c7', 'Seven', 't', 't', 7, 0)");
    }));
    saveClient(db, "c7", "Seven Ltd");
    QCOMPARE(scalar(db, "SELECT base_rev FROM sync_outbox WHERE entity_id = 'c7'").toInt(), 7);
    // A later change keeps the base revision of the queued entry.
    test::await(db.run([](SqlConnection &c) { c.exec("UPDATE clients SET server_rev = 9 WHERE id = 'c7'"); }));
    saveClient(db, "c7", "Seven Group");
    QCOMPARE(scalar(db, "SELECT base_rev FROM sync_outbox WHERE entity_id = 'c7'").toInt(), 7);
}

// The user is written only while the column is empty. Three marks, made with no user, with u1 and
// with u2, leave NULL, then u1, then still u1.
void TestChangeRecorder::documentOwnedRowsStampTheUserOnce()
{
    test::TempDataRoot root;
    AppDatabase db;
    // No user stored: nothing stamped.
    test::await(db.transaction([](SqlConnection &c) {
        insertDocument(c, "d1");
        ChangeRecorder().markUpsert(c, "documents", "d1");
    }));
    QVERIFY(!scalar(db, "SELECT created_by_user_id FROM documents WHERE id = 'd1'").isValid());

    signInUser(db);
    test::await(db.transaction([](SqlConnection &c) { ChangeRecorder().markUpsert(c, "documents", "d1"); }));
    QCOMPARE(scalar(db, "SELECT created_by_user_id FROM documents WHERE id = 'd1'").toString(), QStringLiteral("u1"));

    // There is no WHERE clause, so every setting is overwritten, the stored user among them.
    test::await(db.run([](SqlConnection &c) { c.exec("UPDATE app_settings SET value = 'u2'"); }));
    test::await(db.transaction([](SqlConnection &c) { ChangeRecorder().markUpsert(c, "documents", "d1"); }));
    QCOMPARE(scalar(db, "SELECT created_by_user_id FROM documents WHERE id = 'd1'").toString(), QStringLiteral("u1"));
    // Three marks, three revisions: the last one did take effect and only left the user alone.
    QCOMPARE(scalar(db, "SELECT rev FROM documents WHERE id = 'd1'").toInt(), 3);
}

// Marking an id that has no row is not an error. The entry is queued all the same, with an empty
// base_rev because there is no server_rev to read.
void TestChangeRecorder::upsertOfMissingRowStillQueues()
{
    test::TempDataRoot root;
    AppDatabase db;
    test::await(db.transaction([](SqlConnection &c) { ChangeRecorder().markUpsert(c, "equipment", "ghost"); }));
    const auto outbox = row(db, "SELECT * FROM sync_outbox");
    QVERIFY(outbox);
    QCOMPARE(outbox->text("entity_id"), QStringLiteral("ghost"));
    QVERIFY(outbox->isNull("base_rev"));
}

void TestChangeRecorder::demoRowsAreNeverQueued_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("queued");
    QTest::newRow("a demo client") << "clients" << "demo-c" << false;
    // This defect carries no demo flag of its own in the rows inserted below; it counts as demo
    // through its document.
    QTest::newRow("a defect of a demo report") << "defects" << "x-demo" << false;
    // Two steps lead to the flag: the mark belongs to photo p-demo, which belongs to document
    // d-demo.
    QTest::newRow("a mark of a demo report's photograph") << "photo_annotations" << "a-demo" << false;
    // The document's own flag decides. It is 0 here although the company's is 1.
    QTest::newRow("a user's document under the demo company") << "documents" << "d-user" << true;
    QTest::newRow("a defect of the user's document") << "defects" << "x-user" << true;
}

void TestChangeRecorder::demoRowsAreNeverQueued()
{
    QFETCH(QString, table);
    QFETCH(QString, id);
    QFETCH(bool, queued);
    test::TempDataRoot root;
    AppDatabase db;
    test::await(db.transaction([](SqlConnection &c) {
        // Parents come before the rows that refer to them: company, documents, then defects and
        // photographs, then the mark.
        c.exec("INSERT INTO companies (id, name, is_demo, created_at, updated_at) VALUES ('demo-co', 'D', 1, 't', 't');"
               "INSERT INTO clients (id, name, is_demo, created_at, updated_at) VALUES ('demo-c', 'C', 1, 't', 't');"
               "INSERT INTO documents (id, document_type, document_number, company_id, status, language, is_demo, "
               "created_at, updated_at) VALUES ('d-demo', 'defect_report', 'DEMO-1', 'demo-co', 'draft', 'ru', 1, 't', "
               "'t'), ('d-user', 'defect_report', 'DV-1', 'demo-co', 'draft', 'ru', 0, 't', 't');"
               "INSERT INTO defects (id, document_id, number, description, created_at, updated_at) VALUES "
               "('x-demo', 'd-demo', 1, 'd', 't', 't'), ('x-user', 'd-user', 1, 'd', 't', 't');"
               "INSERT INTO document_photos (id, document_id, created_at, updated_at) VALUES ('p-demo', 'd-demo', 't', 't');"
               "INSERT INTO photo_annotations (id, photo_id, created_at, updated_at) VALUES ('a-demo', 'p-demo', 't', 't');");
    }));
    // Both kinds of mark must skip a demo row. For a user's row the delete reuses the entry of the
    // upsert, so the count expected below is 1 and not 2.
    test::await(db.transaction([table, id](SqlConnection &c) { ChangeRecorder().markUpsert(c, table, id); }));
    test::await(db.transaction([table, id](SqlConnection &c) { ChangeRecorder().markDelete(c, table, id); }));
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sync_outbox WHERE entity_id = ?", {id}).toInt(), queued ? 1 : 0);
}

// queuePending writes only the outbox entry. With true as its last argument the entry is a delete,
// yet the row gets no deleted_at and its rev stays 4.
void TestChangeRecorder::queuePendingLeavesTheRowAlone()
{
    test::TempDataRoot root;
    AppDatabase db;
    test::await(db.run([](SqlConnection &c) {
        // Revisions 4 and 2 differ on purpose of the check: a base_rev of 2 can only have come
        // from server_rev.
        c.exec("INSERT INTO parts (id, article_number, name, created_at, updated_at, rev, dirty, server_rev) "
               "VALUES ('p1', 'A-1', 'Seal', 't', 't', 4, 1, 2)");
    }));
    test::await(db.transaction([](SqlConnection &c) { ChangeRecorder().queuePending(c, "parts", "p1", true); }));
    const auto part = row(db, "SELECT rev, dirty, deleted_at FROM parts WHERE id = 'p1'");
    QCOMPARE(part->integer("rev"), 4);
    QVERIFY(part->isNull("deleted_at"));
    const auto outbox = row(db, "SELECT operation, base_rev FROM sync_outbox WHERE entity_id = 'p1'");
    QCOMPARE(outbox->text("operation"), QStringLiteral("delete"));
    QCOMPARE(outbox->integer("base_rev"), 2);
}

// The second mark finds the entry queued a moment earlier, before any commit, and turns it into a
// delete. Both marks still raise rev, hence 2.
void TestChangeRecorder::twoChangesInOneTransaction()
{
    test::TempDataRoot root;
    AppDatabase db;
    test::await(db.transaction([](SqlConnection &c) {
        // The document is there for the defect to refer to. It is never marked, so the single
        // outbox entry counted below is the defect's.
        insertDocument(c, "d1");
        c.execute("INSERT INTO defects (id, document_id, number, description, created_at, updated_at) "
                  "VALUES ('x1', 'd1', 1, 'leak', 't', 't')");
        ChangeRecorder recorder;
        recorder.markUpsert(c, "defects", "x1");
        recorder.markDelete(c, "defects", "x1");
    }));
    QCOMPARE(scalar(db, "SELECT rev FROM defects WHERE id = 'x1'").toInt(), 2);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sync_outbox").toInt(), 1);
    QCOMPARE(scalar(db, "SELECT operation FROM sync_outbox").toString(), QStringLiteral("delete"));
}

// A batch stamps its rows with one time; a second change rewrites the queued row's stamp.
void TestChangeRecorder::upsertAtStampsTheGivenTime()
{
    test::TempDataRoot root;
    AppDatabase db;
    test::await(db.transaction([](SqlConnection &c) {
        for (const char *id : {"a", "b"}) {
            c.execute("INSERT INTO clients (id, name, created_at, updated_at) VALUES (?, 'n', 't', 't')",
                      {QString::fromLatin1(id)});
            // The last two arguments are the time for the entry and the id to use if a new entry
            // is needed.
            ChangeRecorder().markUpsertAt(c, "clients", QString::fromLatin1(id), "2026-01-02T03:04:05.006",
                                          QStringLiteral("outbox-") + QString::fromLatin1(id));
        }
        // Queued already: the row keeps its outbox id.
        ChangeRecorder().markUpsertAt(c, "clients", "b", "2026-02-03T04:05:06.007", "outbox-other");
        // No outbox id is given for this one, so the recorder has to make its own, checked below
        // as a random UUID.
        c.execute("INSERT INTO clients (id, name, created_at, updated_at) VALUES ('c', 'n', 't', 't')");
        ChangeRecorder().markUpsertAt(c, "clients", "c", "2026-01-02T03:04:05.006");
    }));
    QCOMPARE(scalar(db, "SELECT id FROM sync_outbox WHERE entity_id = 'a'").toString(), QStringLiteral("outbox-a"));
    QCOMPARE(scalar(db, "SELECT id FROM sync_outbox WHERE entity_id = 'b'").toString(), QStringLiteral("outbox-b"));
    QCOMPARE(QUuid::fromString(scalar(db, "SELECT id FROM sync_outbox WHERE entity_id = 'c'").toString()).version(),
             QUuid::Random);
    // Client a was marked once and keeps the first time. Client b was marked twice, so its entry
    // shows the second time under its first id.
    QCOMPARE(scalar(db, "SELECT created_at FROM sync_outbox WHERE entity_id = 'a'").toString(),
             QStringLiteral("2026-01-02T03:04:05.006"));
    QCOMPARE(scalar(db, "SELECT created_at FROM sync_outbox WHERE entity_id = 'b'").toString(),
             QStringLiteral("2026-02-03T04:05:06.007"));
    QCOMPARE(scalar(db, "SELECT rev FROM clients WHERE id = 'b'").toInt(), 2);
    // Four marks on three clients make three entries.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sync_outbox").toInt(), 3);
}

void TestChangeRecorder::insertedWithStampsEndsAsInsertThenUpsert_data()
{
    QTest::addColumn<QString>("table");
    // Columns and values of a new row of the table, without its id.
    QTest::addColumn<QStringList>("columns");
    // The values stand in the order of the columns. The tests put the id in front of both lists,
    // so for a document index 2 is the document number.
    QTest::addColumn<SqlParams>("values");
    QTest::newRow("a client") << QStringLiteral("clients")
                              << QStringList{"name", "created_at", "updated_at"} << SqlParams{"Romashka", "t", "t"};
    // A document also needs created_by_user_id, so this row covers stamps that depend on the
    // table.
    QTest::newRow("a document, with the signed-in user")
        << QStringLiteral("documents")
        << QStringList{"document_type", "document_number", "status", "language", "created_at", "updated_at"}
        << SqlParams{"defect_report", "DV-1", "draft", "ru", "t", "t"};
}

// A new row written with the recorder's stamps and then queued ends, row and outbox, as
// one inserted plainly and then recorded with markUpsertAt.
void TestChangeRecorder::insertedWithStampsEndsAsInsertThenUpsert()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(SqlParams, values);
    test::TempDataRoot root;
    AppDatabase db;
    // The user is stored before either row is written, so both paths have one to stamp.
    signInUser(db);
    // One fixed time for both paths; with the current time the compared entries could differ by
    // milliseconds.
    const QString now = QStringLiteral("2026-01-02T03:04:05.006");
    test::await(db.transaction([&](SqlConnection &c) {
        const QStringList plainColumns = QStringList{"id"} + columns;
        RowStatement::insert(c, table, plainColumns).run(c, SqlParams{"plain"} + values);
        ChangeRecorder().markUpsertAt(c, table, "plain", now, "outbox-plain");
    }));
    test::await(db.transaction([&](SqlConnection &c) {
        // The stamps come as columns and values in matching order. They are appended to the end of
        // both lists, so each value still meets its column.
        const ChangeRecorder::NewRowStamps stamps = ChangeRecorder().newRowStamps(c, table);
        const QStringList stampedColumns = QStringList{"id"} + columns + stamps.columns;
        SqlParams stampedValues = SqlParams{"stamped"} + values + stamps.values;
        // The plain row already holds DV-1 and the number is unique. The check on the table
        // matters, because index 2 of a client is its created_at.
        if (table == QLatin1String("documents"))
            stampedValues[2] = "DV-2";
        RowStatement::insert(c, table, stampedColumns).run(c, stampedValues);
        // The row already carries its stamps, so this call has only the queueing left to do. Using
        // markUpsertAt here would raise rev a second time, to 2.
        ChangeRecorder().markInsertedAt(c, table, "stamped", now, "outbox-stamped");
    }));

    const std::optional<SqlRow> stamped = compareStampedWithPlain(db, table);
    QVERIFY(stamped);
    QCOMPARE(stamped->integer("rev"), 1);
    QCOMPARE(stamped->integer("dirty"), 1);
}

// A row updated with the recorder's stamps and then queued ends, row and outbox, as one
// updated plainly and then recorded with markUpsertAt, also when it is queued already.
void TestChangeRecorder::updatedWithStampsEndsAsUpdateThenUpsert()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(SqlParams, values);
    test::TempDataRoot root;
    AppDatabase db;
    signInUser(db);
    const QString now = QStringLiteral("2026-01-02T03:04:05.006");
    test::await(db.transaction([&](SqlConnection &c) {
        for (const QString id : {"plain", "stamped"}) {
            // This local hides the row() helper until the end of the loop body.
            SqlParams row = SqlParams{id} + values;
            if (table == QLatin1String("documents"))
                row[2] = QStringLiteral("DV-%1").arg(id);
            RowStatement::insert(c, table, QStringList{"id"} + columns).run(c, row);
            // Both rows start as if already synchronised. With rev 4 and server_rev 3, the marks
            // must lead to rev 5 and base_rev 3.
            c.execute(QStringLiteral("UPDATE %1 SET rev = 4, server_rev = 3, dirty = 0 WHERE id = ?").arg(table), {id});
        }
    }));
    // Both tables of the data have these two columns, so one update serves them all.
    const QStringList changed{"created_at", "updated_at"};
    // The first round creates the outbox entries, the second finds them waiting.
    for (int round = 0; round < 2; ++round) {
        const QString stamp = QStringLiteral("round %1").arg(round);
        test::await(db.transaction([&](SqlConnection &c) {
            RowStatement::update(c, table, changed).run(c, {stamp, stamp, "plain"});
            ChangeRecorder().markUpsertAt(c, table, "plain", now, "outbox-plain");
        }));
        test::await(db.transaction([&](SqlConnection &c) {
            // The stamps are SQL assignments, joined to the SET list after the changed columns,
            // and the values for their placeholders.
            const ChangeRecorder::UpdateStamps stamps = ChangeRecorder().updateStamps(c, table);
            SqlParams params{stamp, stamp};
            // The order follows the placeholders in the statement: the two changed columns, the
            // stamps, then the id.
            params << stamps.values << QStringLiteral("stamped");
            QCOMPARE(RowStatement::update(c, table, changed, RowFilter::Any, stamps.assignments).run(c, params), 1);
            ChangeRecorder().markUpdatedAt(c, table, "stamped", now, "outbox-stamped");
        }));

        const std::optional<SqlRow> stamped = compareStampedWithPlain(db, table);
        QVERIFY(stamped);
        // From rev 4, round 0 gives 5 and round 1 gives 6.
        QCOMPARE(stamped->integer("rev"), 5 + round);
        QCOMPARE(stamped->integer("dirty"), 1);
        QCOMPARE(scalar(db, "SELECT base_rev FROM sync_outbox WHERE entity_id = 'stamped'").toInt(), 3);
    }
}

// Names must match the list exactly. SQLite itself ignores case in table names, so "Clients" would
// reach the real table if the check were left to the database.
void TestChangeRecorder::refusesTablesOutsideTheSyncedList_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("schema table") << "sqlite_master";
    QTest::newRow("injection") << "clients; DROP TABLE x";
    // Begins with a listed name, so comparing only the start of the text would not be enough.
    QTest::newRow("injection in where") << "clients SET name = 'x' WHERE 1 = 1; --";
    QTest::newRow("other case") << "Clients";
    QTest::newRow("padded") << " clients";
    // This table and the next exist in the database but are not synchronised, so existence alone
    // does not qualify a name.
    QTest::newRow("local table") << "app_settings";
    QTest::newRow("outbox") << "sync_outbox";
    QTest::newRow("empty") << "";
}

void TestChangeRecorder::refusesTablesOutsideTheSyncedList()
{
    QFETCH(QString, table);
    test::TempDataRoot root;
    AppDatabase db;
    // Gives a baseline of rev 1 and one outbox entry, which must be unchanged after all the
    // refusals.
    saveClient(db, "c1", "Acme");
    // One pass for each recorder method that takes a table name. Another such method needs a
    // branch of its own and a higher bound.
    for (int operation = 0; operation < 7; ++operation) {
        // Reset for each operation, so one refusal cannot stand in for the next.
        bool refused = false;
        try {
            test::await(db.transaction([table, operation](SqlConnection &c) {
                ChangeRecorder recorder;
                if (operation == 0)
                    recorder.markUpsert(c, table, "c1");
                else if (operation == 1)
                    recorder.markDelete(c, table, "c1");
                else if (operation == 2)
                    recorder.queuePending(c, table, "c1", false);
                else if (operation == 3)
                    recorder.markInsertedAt(c, table, "c1", "t");
                else if (operation == 4)
                    recorder.newRowStamps(c, table);
                else if (operation == 5)
                    recorder.markUpdatedAt(c, table, "c1", "t");
                else
                    recorder.updateStamps(c, table);
            }));
        } catch (const UnknownSyncTableError &error) {
            refused = true;
            QVERIFY(QString::fromUtf8(error.what()).contains("Not a synchronised table"));
        }
        QVERIFY(refused);
    }
    QCOMPARE(scalar(db, "SELECT rev FROM clients WHERE id = 'c1'").toInt(), 1);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sync_outbox").toInt(), 1);
    // Shows that no table was dropped or created on the way. A schema change that adds or removes
    // a table has to adjust this number.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'").toInt(), 27);
}

// Runs on a QCoreApplication, since nothing here needs a display. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestChangeRecorder)
#include "test_change_recorder.moc"
