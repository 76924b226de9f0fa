/*
 * Exercises the database layer against real SQLite files, comparing what it leaves on disk with
 * expectations spelled out here. Most tests build an AppDatabase over a temporary data root and
 * reach it through query, scalar and exec, which hand a job to run() and wait for its result; the
 * first such call opens the file. Another group skips AppDatabase and works on a bare
 * SqlConnection, to check log syncing and the row-writing functions. The last test opens a
 * database in a child process on a nearly full file system. Tests share no storage, but inside a
 * test the order of open, close and reopen is usually the very thing being checked.
 */
#include "core/database/app_database.h"
#include "core/database/column_map.h"
#include "core/database/database_files.h"
#include "core/database/row_writes.h"
#include "core/database/schema.h"
#include "core/database/schema_tables.h"
#include "core/database/statement_faults.h"
#include "core/diagnostics/user_friendly_error_service.h"
#include "support/await_task.h"
#include "support/small_file_system.h"
#include "support/temp_data_root.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <sqlite3.h>

#include <functional>

using namespace kelmor;

namespace {

// How long a test waits for what it checks on a loaded machine.
constexpr int kWait = 20'000;

using Rows = std::vector<SqlRow>;

// Opens the database if it is not open yet, so a test may start with this call. The lambda holds
// copies of the text and parameters and so does not depend on the caller's arguments. An exception
// thrown by the job comes out of the await, which the try blocks below rely on.
Rows query(AppDatabase &db, const QString &sql, const SqlParams &params = {})
{
    return test::await(db.run([sql, params](SqlConnection &c) { return c.query(sql, params); }));
}

QVariant scalar(AppDatabase &db, const QString &sql, const SqlParams &params = {})
{
    return test::await(db.run([sql, params](SqlConnection &c) { return c.scalar(sql, params); }));
}

// Takes no parameters, but the text may hold several statements separated by semicolons; the tests
// use that to set up a whole state in one call.
void exec(AppDatabase &db, const QString &sql)
{
    test::await(db.run([sql](SqlConnection &c) { c.exec(sql); }));
}

QStringList columnsOf(AppDatabase &db, const QString &table)
{
    QStringList names;
    for (const SqlRow &row : query(db, QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        names << row.text(QStringLiteral("name"));
    return names;
}

// This group is spliced in where it stands in each table, which is not always the end: in
// documents it is followed by created_by_user_id and server_document_number.
const QString kSync = QStringLiteral("org_id rev server_rev dirty deleted_at last_synced_at");
const QString kFile = QStringLiteral("content_hash blob_status blob_key");

// The lists are built from adjacent literals, so a piece must end in a space before the next one
// starts. Without it "updated_at" and "org_id" would fuse into one word and the comparison would
// fail. Doubled spaces do no harm, since empty parts are skipped.
QStringList words(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The columns of each table of a new file, in order, written out independently of the
// schema code.
QMap<QString, QStringList> expectedColumns()
{
    // QMap keeps its keys sorted, so keys() comes out in the same order as the ORDER BY name query
    // it is compared with. The order of the assignments below does not matter; the order of words
    // inside each list does.
    QMap<QString, QStringList> m;
    m["companies"] = words("id name inn registration_number address phone email website logo_path "
                           "logo_original_path logo_optimized_path logo_type primary_color secondary_color "
                           "brand_primary_color brand_accent_color header_color table_line_color footer_text "
                           "document_number_template is_active is_demo created_at updated_at " + kSync);
    m["clients"] = words("id client_type name inn address phone email contact_person contact_position comment "
                         "is_demo created_at updated_at " + kSync);
    m["equipment"] = words("id client_id equipment_type brand model vin chassis_number serial_number state_number "
                           "inventory_number operating_hours comment is_demo created_at updated_at " + kSync);
    m["defect_templates"] = words("id category defect_name defect_description default_recommendation severity "
                                  "object_group is_active is_demo comment created_at updated_at " + kSync);
    m["documents"] = words(
        "id document_type document_number company_id client_id equipment_id status language inspection_basis "
        "inspection_location responsible_person_name responsible_person_position responsible_person_phone "
        "responsible_person_email responsible_person_comment employee_name employee_position employee_phone "
        "employee_email employee_comment general_photo_comment conclusion agreement_status agreement_comment "
        "repair_object_type repair_object_custom_type repair_object_name repair_object_comment "
        "work_order_request_date work_order_customer_id work_order_customer_contact work_order_owner_id "
        "work_order_owner_contact work_order_customer_phone work_order_owner_phone work_order_executor_contact "
        "work_order_service_mechanic_id work_order_service_mechanic_name work_order_service_mechanic_position "
        "work_order_service_mechanic_phone work_order_brand work_order_machine_type_model_article "
        "work_order_chassis_or_serial_number work_order_operating_hours work_order_client_reported_issue "
        "work_order_note completion_works completion_cost completion_period act_warranty_work act_paid_work "
        "act_start_date act_end_date act_commissioning_date act_warranty_period_from act_warranty_period_to "
        "created_at updated_at pdf_generated_at pdf_path is_pdf_outdated is_demo responsible_id employee_id "
        "external_employee_name external_employee_position external_employee_phone external_employee_comment "
        "parent_document_id " + kSync + " created_by_user_id server_document_number");
    m["document_counters"] = words("document_type year last_number updated_at");
    m["defects"] = words("id document_id number object_group category description severity recommendation comment "
                         "sort_order created_at updated_at " + kSync + " created_by_user_id");
    m["inspection_stages"] = words("id document_id number title comment conclusion sort_order created_at updated_at " +
                                   kSync + " created_by_user_id");
    m["work_order_operations"] = words("id document_id sort_order defect_reason operation_name labor_hours created_at "
                                       "updated_at " + kSync + " created_by_user_id");
    m["work_order_cost_lines"] = words("id document_id sort_order name unit quantity unit_price total_price created_at "
                                       "updated_at " + kSync + " created_by_user_id");
    // part_id stands last here, and the verification test depends on that: a column put back with
    // ALTER TABLE lands at the end, where a new file has it too.
    m["work_order_materials"] = words("id document_id sort_order article_or_name unit quantity unit_price total_price "
                                      "created_at updated_at " + kSync + " created_by_user_id part_id");
    m["work_order_periods"] = words("id document_id sort_order work_date start_time end_time comment created_at "
                                    "updated_at " + kSync + " created_by_user_id");
    m["document_photos"] = words("id document_id defect_id inspection_stage_id photo_type original_path optimized_path "
                                 "annotated_path comment width height file_size sort_order created_at updated_at " +
                                 kSync + " created_by_user_id " + kFile);
    m["photo_annotations"] = words("id photo_id annotation_type json_data created_at updated_at " + kSync +
                                   " created_by_user_id");
    m["signatures"] = words("id document_id signature_type person_name person_position signature_image_path signed_at "
                            "created_at updated_at " + kSync + " created_by_user_id " + kFile);
    // updated_at comes after the sync columns in this table, unlike in the others that have both.
    // The list follows the physical column order, so it must not be tidied to match its
    // neighbours.
    m["generated_files"] = words("id document_id file_type file_path created_at is_actual " + kSync +
                                 " updated_at created_by_user_id " + kFile);
    m["import_logs"] = words("id import_type file_path file_name rows_total rows_success rows_updated rows_skipped "
                             "rows_failed duplicate_mode error_report_path created_at");
    m["app_settings"] = words("key value updated_at");
    m["error_logs"] = words("id created_at level category screen action user_message technical_message stack_trace "
                            "document_id extra_json");
    m["test_scenario_progress"] = words("step_key is_completed updated_at");
    m["test_ratings"] = words("id ui_convenience form_clarity pdf_quality performance what_liked what_blocked "
                              "top_priority created_at updated_at");
    m["employees"] = words("id company_id full_name position phone is_demo created_at updated_at email comment "
                           "registration_code is_active is_primary revoked_at " + kSync + " account_user_id");
    m["responsibles"] = words("id client_id full_name position phone email comment is_demo created_at updated_at " +
                              kSync);
    m["defect_categories"] = words("id name created_at updated_at " + kSync);
    m["repair_object_types"] = words("id name created_at updated_at " + kSync + " builtin_key");
    m["parts"] = words("id article_number name unit unit_price stock_quantity supplier comment is_demo created_at "
                       "updated_at " + kSync);
    m["sync_outbox"] = words("id entity_table entity_id operation base_rev created_at attempts last_error sent_fingerprints");
    return m;
}

// Schema text and every row of every table: two files with equal snapshots hold the same data.
QString snapshot(AppDatabase &db)
{
    // Reads through query(), so it opens a closed database and leaves it open; a caller that wants
    // the file at rest must close it afterwards. The explicit sort orders keep the text
    // independent of the order in which SQLite happens to store things.
    QString out;
    for (const SqlRow &row :
         query(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"))) {
        out += row.text("type") + "|" + row.text("name") + "|" + row.text("sql") + "\n";
        if (row.text("type") == QLatin1String("table")) {
            for (const SqlRow &data : query(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(row.text("name")))) {
                QStringList values;
                // NULL gets a mark of its own, since toString() would turn both NULL and an empty
                // string into empty text and a change from one to the other would go unseen.
                for (const QVariant &v : data.values())
                    values << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
                out += "  " + values.join(QLatin1Char('|')) + "\n";
            }
        }
    }
    // The version lives in the file header and not in a table, so the loop above cannot pick it
    // up.
    out += "version " + scalar(db, QStringLiteral("PRAGMA user_version")).toString();
    return out;
}

// Hashes the single file at this path and no journal or log beside it, so callers close the
// database first. A file that cannot be opened gives an empty array.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test
// itself: it supplies the rows for the slot of the same name, which then runs once per row.
class TestAppDatabase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newFileHasTheWholeSchema();
    void newFileSeedsRows();
    void reopeningLeavesTheFileIdentical();
    void earlyCallersShareOneOpen();
    void failedOpenReachesEveryCallerAndIsForgotten();
    void closeAndReopen();
    void holdKeepsLaterRequestsWaiting();
    void transactionRollsBackAsOne();
    void foreignKeysAreOnAndCascade();
    void verificationPassRepairsAnExistingFile();
    void builtinTypesReturnButDefectCategoriesDoNot();
    void diagnosticsReportOfHealthyFile();
    void diagnosticsReportOfUnopenableFile();
    void logSyncLeavesTheConnectionAsItWas_data();
    void logSyncLeavesTheConnectionAsItWas();
    void rowWritesInsertUpdateAndUpsert();
    void rowWritesRefuseUnknownNames_data();
    void rowWritesRefuseUnknownNames();
    void rowWritesFindAColumnAddedLater();
    void aFullDiskFailsTheOpenAsSuch_data();
    void aFullDiskFailsTheOpenAsSuch();
};

void TestAppDatabase::newFileHasTheWholeSchema()
{
    // The root comes before the database for two reasons: an AppDatabase without options puts its
    // file under it, and locals are destroyed in reverse, so the database goes away before its
    // directory does.
    test::TempDataRoot root;
    AppDatabase db;
    test::await(db.instance());
    QVERIFY(QFile::exists(root.databasePath()));
    QCOMPARE(scalar(db, "PRAGMA user_version").toInt(), 30);

    const auto expected = expectedColumns();
    QStringList tables;
    // Nothing is filtered out here, so a table SQLite makes for itself, such as sqlite_sequence
    // for AUTOINCREMENT, would also be counted and break the comparison.
    for (const SqlRow &row : query(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
        tables << row.text("name");
    QCOMPARE(tables.size(), 27);
    QCOMPARE(tables, QStringList(expected.keys()));
    // tableNames() is held to the file as well, so a table added to the schema but not to that
    // list fails here. It is sorted first because only its content matters, not its order.
    QStringList listed = schema::tableNames();
    listed.sort();
    QCOMPARE(listed, tables);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(columnsOf(db, it.key()), it.value());

    QStringList indexes;
    QStringList unique;
    // SQLite creates the sqlite_autoindex entries itself for PRIMARY KEY and UNIQUE constraints;
    // leaving them out keeps the count to indexes the schema names.
    for (const SqlRow &row : query(db, "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND "
                                       "name NOT LIKE 'sqlite_autoindex%'")) {
        indexes << row.text("name");
        // sqlite_master has no column for uniqueness, so it is looked up in the index list of the
        // owning table. That list holds all the table's indexes, hence the match on the name.
        for (const SqlRow &info : query(db, QStringLiteral("PRAGMA index_list(%1)").arg(row.text("tbl_name")))) {
            if (info.text("name") == row.text("name") && info.integer("unique") == 1)
                unique << row.text("name");
        }
    }
    QCOMPARE(indexes.size(), 49);
    QVERIFY(indexes.contains("idx_wom_part"));
    QVERIFY(indexes.contains("idx_defect_templates_duplicate"));
    // Comparing the whole list also proves that the other 48 are not unique. That includes
    // idx_defect_templates_duplicate, whose name might suggest otherwise.
    QCOMPARE(unique, QStringList{"idx_sync_outbox_entity"});
}

void TestAppDatabase::newFileSeedsRows()
{
    test::TempDataRoot root;
    AppDatabase db;

    // Sorting by rowid gives the order of insertion. Sorting by id would compare text, placing
    // seed_defect_category_10 and _11 right after _1 and leaving _9 at the back.
    const Rows categories = query(db, "SELECT id, name, rev, dirty, org_id FROM defect_categories ORDER BY rowid");
    QCOMPARE(int(categories.size()), 12);
    QCOMPARE(categories.front().text("id"), QStringLiteral("seed_defect_category_0"));
    QCOMPARE(categories.front().text("name"), QStringLiteral("Механические повреждения"));
    QCOMPARE(categories.back().text("id"), QStringLiteral("seed_defect_category_11"));
    QCOMPARE(categories.back().text("name"), QStringLiteral("Крепёж и соединения"));
    // Built-in rows are no edits until a user edits them: nothing of them waits to be sent.
    for (const SqlRow &row : categories) {
        QCOMPARE(row.integer("rev"), 0);
        QCOMPARE(row.integer("dirty"), 0);
        QCOMPARE(row.text("org_id"), QStringLiteral("local-default"));
    }

    const Rows types = query(db, "SELECT id, name, builtin_key, created_at, updated_at FROM repair_object_types "
                                 "ORDER BY rowid");
    QCOMPARE(int(types.size()), 6);
    // The order matters: position i is compared with the i-th row inserted, and the id is built
    // from the same key, as in builtin_repair_object_gearbox for i = 4.
    const QStringList keys{"hydraulic_cylinder", "hydraulic_distributor", "hydraulic_motor",
                           "hydraulic_pump",     "gearbox",               "transfer_case"};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(types[i].text("id"), "builtin_repair_object_" + keys[i]);
        QCOMPARE(types[i].text("builtin_key"), keys[i]);
        // The timestamps are a fixed moment rather than the time of creation, so files made at
        // different times carry identical built-in rows.
        QCOMPARE(types[i].text("created_at"), QStringLiteral("2020-01-01T00:00:00.000Z"));
        QCOMPARE(types[i].text("updated_at"), QStringLiteral("2020-01-01T00:00:00.000Z"));
    }
    QCOMPARE(types[4].text("name"), QStringLiteral("Редуктор"));

    // Counts rows that lack the value, so a table with no rows passes too.
    for (const char *table : {"companies", "defect_categories", "repair_object_types"})
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE org_id IS NULL").arg(table)).toInt(), 0);
    // Seeding must not queue anything: a row here would mean built-in data waits to be sent from a
    // file no user has touched.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sync_outbox").toInt(), 0);
}

// Opening an existing file runs checks that can write to it. This test demands that they write
// nothing when there is nothing to put right, first by comparing the data and then the bytes.
void TestAppDatabase::reopeningLeavesTheFileIdentical()
{
    test::TempDataRoot root;
    QString first;
    QByteArray firstBytes;
    {
        AppDatabase db;
        test::await(db.instance());
        test::await(db.close());
        // The database was closed just above, so this call opens it again. The reference is thus
        // taken from a file that has already been through one opening as an existing file.
        first = snapshot(db);
        test::await(db.close());
    }
    // Taken only after the close, when the database no longer has the file in use.
    firstBytes = fileDigest(root.databasePath());
    // Ten rounds, each with a new object, so a small change repeated at each opening has the
    // chance to show.
    for (int i = 0; i < 10; ++i) {
        AppDatabase db;
        QCOMPARE(snapshot(db), first);
        test::await(db.close());
        // Stricter than the snapshot: it also catches a rewrite that ends with the same rows, such
        // as setting a value to what it already was.
        QCOMPARE(fileDigest(root.databasePath()), firstBytes);
    }
}

void TestAppDatabase::earlyCallersShareOneOpen()
{
    test::TempDataRoot root;
    QAtomicInt opens = 0;
    // The second option is called when the file is being opened. The sleep stretches the open so
    // that the requests below arrive while it is still going on, which is the case under test.
    AppDatabase db(AppDatabase::Options{{}, [&opens] {
                                            opens.fetchAndAddOrdered(1);
                                            QThread::msleep(150);
                                        }});
    auto a = db.instance();
    auto b = db.instance();
    auto c = db.run([](SqlConnection &conn) { return conn.scalar("PRAGMA user_version").toInt(); });
    // The request made last is awaited first, so it must get through without anyone having awaited
    // the two before it. The tasks are moved because a QCoro task cannot be copied.
    QCOMPARE(test::await(std::move(c)), 30);
    test::await(std::move(a));
    test::await(std::move(b));
    QCOMPARE(opens.loadAcquire(), 1);
    // Once the database is open, a further request must reuse it, so the count stays at 1.
    test::await(db.instance());
    QCOMPARE(opens.loadAcquire(), 1);
}

void TestAppDatabase::failedOpenReachesEveryCallerAndIsForgotten()
{
    test::TempDataRoot root;
    QAtomicInt opens = 0;
    AppDatabase db(AppDatabase::Options{{}, [&opens] {
                                            // fetchAndAddOrdered returns the value before the
                                            // addition: 0 on the first open, which throws, and 1
                                            // on the second, which goes through.
                                            if (opens.fetchAndAddOrdered(1) == 0) {
                                                QThread::msleep(50);
                                                throw DatabaseException(QStringLiteral("disk on fire"));
                                            }
                                        }});
    // Both tasks exist before either is awaited, so they wait on the same attempt. Each must get
    // the original message; a count of 1 afterwards shows that the second did not start an attempt
    // of its own.
    auto a = db.instance();
    auto b = db.instance();
    for (auto *task : {&a, &b}) {
        try {
            test::await(std::move(*task));
            QFAIL("the open should have failed");
        } catch (const DatabaseException &error) {
            QCOMPARE(error.message(), QStringLiteral("disk on fire"));
        }
    }
    QCOMPARE(opens.loadAcquire(), 1);
    // The failure must not be remembered. The next line is an ordinary request that triggers a new
    // open, raising the count to 2 and succeeding.
    QVERIFY(!db.isOpen());
    QCOMPARE(scalar(db, "PRAGMA user_version").toInt(), 30);
    QCOMPARE(opens.loadAcquire(), 2);
}

void TestAppDatabase::closeAndReopen()
{
    test::TempDataRoot root;
    QAtomicInt opens = 0;
    AppDatabase db(AppDatabase::Options{{}, [&opens] { opens.fetchAndAddOrdered(1); }});
    test::await(db.close()); // nothing open: nothing happens
    QCOMPARE(opens.loadAcquire(), 0);
    // This is the first open. After the close below, the SELECT causes the second, so the final
    // count is 2, and reading 'v' shows that the row reached the file and did not live only in the
    // closed connection.
    exec(db, "INSERT INTO app_settings (key, value, updated_at) VALUES ('k', 'v', 'now')");
    test::await(db.close());
    QVERIFY(!db.isOpen());
    QCOMPARE(scalar(db, "SELECT value FROM app_settings WHERE key = 'k'").toString(), QStringLiteral("v"));
    QCOMPARE(opens.loadAcquire(), 2);
}

namespace {

// Reports through pointers so the test can look at the state without awaiting and thereby blocking
// itself. What they point to must outlive the request. The flag is set after the value, so once it
// is true the value is there.
QCoro::Task<> readSettingInto(AppDatabase *db, QString *value, bool *done)
{
    auto reading = db->run(
        [](SqlConnection &c) { return c.scalar("SELECT value FROM app_settings WHERE key = 'k'").toString(); });
    *value = co_await std::move(reading);
    *done = true;
}

} // namespace

// Plays through replacing the database file under a live AppDatabase: hold, close, swap, release.
// A request made after the hold must neither fail nor reopen the old file in between.
void TestAppDatabase::holdKeepsLaterRequestsWaiting()
{
    test::TempDataRoot root;
    AppDatabase db;
    exec(db, "INSERT INTO app_settings (key, value, updated_at) VALUES ('k', 'old', 'now')");
    const QString other = root.filePath("other.sqlite");
    {
        // A full database under another path, built with the same code, so it can take the place
        // of the first as it is. It is closed before the swap so that no connection still has it
        // in use.
        AppDatabase second(AppDatabase::Options{other, {}, {}});
        exec(second, "INSERT INTO app_settings (key, value, updated_at) VALUES ('k', 'new', 'now')");
        test::await(second.close());
    }

    test::await(db.hold());
    QString value;
    bool done = false;
    // Made while the hold is in force. It has to stay pending through both the close and the swap,
    // which the two checks of the flag below establish.
    QCoro::Task<> reading = readSettingInto(&db, &value, &done);
    // The holder closes the database and replaces its files; the request waits meanwhile.
    test::await(db.close());
    QVERIFY(!done);
    // The first argument is the file to be replaced, the second the one that takes its place.
    QVERIFY(replaceDatabaseFiles(db.databasePath(), other));
    QVERIFY(!done);
    db.releaseHold();
    // The macro keeps the event loop running while it polls, which lets the waiting coroutine
    // resume. Nothing here reopens the database: the released request does so itself, and reading
    // 'new' instead of 'old' proves it opened the replacement.
    QTRY_VERIFY_WITH_TIMEOUT(done, kWait);
    QCOMPARE(value, QStringLiteral("new"));
}

void TestAppDatabase::transactionRollsBackAsOne()
{
    test::TempDataRoot root;
    AppDatabase db;
    bool threw = false;
    try {
        // Both inserts use the key 'a', so the second breaks the key's uniqueness and throws. The
        // first had succeeded by then, and the count of 0 below shows it was undone with the
        // other.
        test::await(db.transaction([](SqlConnection &c) {
            c.execute("INSERT INTO app_settings (key, value, updated_at) VALUES (?, ?, ?)", {"a", "1", "t"});
            c.execute("INSERT INTO app_settings (key, value, updated_at) VALUES (?, ?, ?)", {"a", "2", "t"});
        }));
    } catch (const DatabaseException &error) {
        threw = true;
        // A nonzero code means the engine's own error reached the caller along with the exception.
        QVERIFY(error.code() != 0);
    }
    QVERIFY(threw);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM app_settings").toInt(), 0);
    // The connection is usable afterwards and not left inside a transaction.
    const int value = test::await(db.transaction([](SqlConnection &c) {
        // SQLite does not nest transactions, so if the failed one were still open, beginning this
        // one would fail.
        c.execute("INSERT INTO app_settings (key, value, updated_at) VALUES (?, ?, ?)", {"b", "2", "t"});
        return c.scalar("SELECT value FROM app_settings WHERE key = ?", {"b"}).toInt();
    }));
    QCOMPARE(value, 2);
}

void TestAppDatabase::foreignKeysAreOnAndCascade()
{
    test::TempDataRoot root;
    AppDatabase db;
    // SQLite keeps this setting per connection and not in the file, so it has to be switched on at
    // each open. Without it the cascade and the refusal below would not happen.
    QCOMPARE(scalar(db, "PRAGMA foreign_keys").toInt(), 1);
    exec(db, "INSERT INTO documents (id, document_type, document_number, status, language, created_at, updated_at) "
             "VALUES ('d1', 'defect_report', 'DV-1', 'draft', 'ru', 't', 't');"
             "INSERT INTO defects (id, document_id, number, description, created_at, updated_at) "
             "VALUES ('x1', 'd1', 1, 'leak', 't', 't');");
    // An update in place keeps the children.
    exec(db, "INSERT INTO documents (id, document_type, document_number, status, language, created_at, updated_at) "
             "VALUES ('d1', 'defect_report', 'DV-1', 'changed', 'ru', 't', 't') "
             "ON CONFLICT(id) DO UPDATE SET status = excluded.status");
    // INSERT OR REPLACE would delete the old document first and take the defect along through the
    // cascade, giving 0 here. ON CONFLICT DO UPDATE changes the row in place.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM defects").toInt(), 1);
    exec(db, "DELETE FROM documents WHERE id = 'd1'");
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM defects").toInt(), 0);
    bool refused = false;
    try {
        exec(db, "INSERT INTO defects (id, document_id, number, description, created_at, updated_at) "
                 "VALUES ('x2', 'missing', 1, 'leak', 't', 't')");
    } catch (const DatabaseException &) {
        refused = true;
    }
    QVERIFY(refused);
}

void TestAppDatabase::verificationPassRepairsAnExistingFile()
{
    test::TempDataRoot root;
    {
        AppDatabase db;
        // Leaves the file as an older or damaged one might be: empty fields, and an index, a
        // column and a table gone. The index is dropped before the column because SQLite refuses
        // to drop a column that an index uses.
        exec(db, "INSERT INTO companies (id, name, registration_number, logo_path, primary_color, brand_accent_color, "
                 "created_at, updated_at) VALUES ('c1', 'A', '7701', 'logo.png', '#111111', '#222222', 't', 't');"
                 "UPDATE companies SET inn = NULL, logo_optimized_path = NULL, brand_primary_color = NULL, "
                 "org_id = NULL WHERE id = 'c1';"
                 "DROP INDEX idx_wom_part;"
                 "ALTER TABLE work_order_materials DROP COLUMN part_id;"
                 "DROP TABLE error_logs;");
        // Makes sure the column is really gone, or finding it later would prove nothing.
        QCOMPARE(columnsOf(db, "work_order_materials").contains("part_id"), false);
        test::await(db.close());
    }
    AppDatabase db;
    // The first request on the new object opens the file, and the verification pass has finished
    // by the time the rows are read.
    const Rows rows = query(db, "SELECT * FROM companies WHERE id = 'c1'");
    QCOMPARE(rows.size(), size_t(1));
    // An empty field is filled from its older counterpart: inn from registration_number ('7701'),
    // logo_optimized_path from logo_path, brand_primary_color from primary_color. A field that has
    // a value keeps it, as the accent colour shows.
    QCOMPARE(rows[0].text("inn"), QStringLiteral("7701"));
    QCOMPARE(rows[0].text("logo_optimized_path"), QStringLiteral("logo.png"));
    QCOMPARE(rows[0].text("brand_primary_color"), QStringLiteral("#111111"));
    QCOMPARE(rows[0].text("brand_accent_color"), QStringLiteral("#222222")); // present: untouched
    QCOMPARE(rows[0].text("logo_type"), QStringLiteral("unknown"));
    QCOMPARE(rows[0].text("org_id"), QStringLiteral("local-default"));
    QCOMPARE(columnsOf(db, "work_order_materials").last(), QStringLiteral("part_id"));
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_wom_part'").toInt(), 1);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'error_logs'").toInt(), 1);
    // Dropping a table drops its indexes with it, so bringing back error_logs has to bring back
    // its index too.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_error_logs_created'").toInt(), 1);
}

void TestAppDatabase::builtinTypesReturnButDefectCategoriesDoNot()
{
    test::TempDataRoot root;
    {
        AppDatabase db;
        // Sets up three cases: a built-in type renamed and marked as deleted, another removed
        // outright, and all defect categories removed.
        exec(db, "UPDATE repair_object_types SET deleted_at = 'x', name = 'Mine' "
                 "WHERE id = 'builtin_repair_object_gearbox';"
                 "DELETE FROM repair_object_types WHERE id = 'builtin_repair_object_hydraulic_pump';"
                 "DELETE FROM defect_categories;");
        test::await(db.close());
    }
    AppDatabase db;
    const Rows gearbox = query(db, "SELECT name, deleted_at FROM repair_object_types "
                                   "WHERE id = 'builtin_repair_object_gearbox'");
    // The row still exists under its id, so reopening leaves it alone. Overwriting it would undo
    // both the user's name and the user's deletion.
    QCOMPARE(gearbox.at(0).text("name"), QStringLiteral("Mine"));
    QCOMPARE(gearbox.at(0).text("deleted_at"), QStringLiteral("x"));
    const Rows pump = query(db, "SELECT name, builtin_key, created_at, rev, dirty FROM repair_object_types "
                                "WHERE id = 'builtin_repair_object_hydraulic_pump'");
    // A built-in type whose row is gone comes back with its seeded values, including the fixed
    // creation time.
    QCOMPARE(pump.size(), size_t(1));
    QCOMPARE(pump[0].text("name"), QStringLiteral("Гидронасос"));
    QCOMPARE(pump[0].text("builtin_key"), QStringLiteral("hydraulic_pump"));
    QCOMPARE(pump[0].text("created_at"), QStringLiteral("2020-01-01T00:00:00.000Z"));
    // Defect categories are seeded into a new file only, so a user who emptied the list keeps it
    // empty.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM defect_categories").toInt(), 0);
    // Putting the built-in type back is not an edit, so nothing is queued for sending.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sync_outbox").toInt(), 0);
}

void TestAppDatabase::diagnosticsReportOfHealthyFile()
{
    test::TempDataRoot root;
    AppDatabase db;
    const QString report = test::await(db.diagnosticsReport());
    // The report ends in a newline, which would otherwise add an empty seventh part; the newline
    // itself is checked separately below.
    const QStringList lines = report.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], QStringLiteral("integrity: ok"));
    QCOMPARE(lines[1], QStringLiteral("user_version: 30"));
    QCOMPARE(lines[2], QStringLiteral("foreign_keys: 1"));
    QVERIFY(lines[3].startsWith("tables: app_settings,clients,companies,"));
    QVERIFY(lines[4].startsWith("documents_columns: id,document_type,document_number,"));
    QCOMPARE(lines[5], QStringLiteral("write_probe: ok"));
    QVERIFY(report.endsWith('\n'));
    // The report includes a write probe, which must leave no row behind in the settings.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM app_settings").toInt(), 0);
}

void TestAppDatabase::diagnosticsReportOfUnopenableFile()
{
    test::TempDataRoot root;
    // A directory at the path of the database makes opening fail reliably, since SQLite cannot use
    // a directory as its file.
    QVERIFY(QDir(root.path()).mkpath("not-a-file.sqlite"));
    AppDatabase db(AppDatabase::Options{root.filePath("not-a-file.sqlite"), {}});
    // The failure is returned as text and not thrown, so the report can be had even when the
    // database is unusable. It is then a single line without a closing newline.
    const QString report = test::await(db.diagnosticsReport());
    QVERIFY2(report.startsWith("db_open_failed: "), qPrintable(report));
    QVERIFY(!report.contains('\n'));
}

// Starting a sync of the log in the middle of a write transaction keeps the writer's
// locks (a second connection still cannot begin writing) and the rows written, for a
// database with a log, one with a rollback journal and one in memory.
void TestAppDatabase::logSyncLeavesTheConnectionAsItWas_data()
{
    QTest::addColumn<QString>("journalMode");
    QTest::addColumn<bool>("inMemory");
    QTest::newRow("write-ahead log") << QStringLiteral("WAL") << false;
    QTest::newRow("rollback journal") << QStringLiteral("DELETE") << false;
    // An in-memory database has no file for a log or journal; SQLite supports only the MEMORY and
    // OFF modes for it.
    QTest::newRow("in memory") << QStringLiteral("MEMORY") << true;
}

void TestAppDatabase::logSyncLeavesTheConnectionAsItWas()
{
    QFETCH(QString, journalMode);
    QFETCH(bool, inMemory);
    QTemporaryDir dir;
    const QString path = inMemory ? QStringLiteral(":memory:") : dir.filePath(QStringLiteral("writeback.sqlite"));
    const std::unique_ptr<SqlConnection> writer = SqlConnection::open(path);
    // Set before any transaction, because SQLite does not switch into or out of WAL inside one.
    writer->exec(QStringLiteral("PRAGMA journal_mode = %1").arg(journalMode));
    writer->exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    writer->exec(QStringLiteral("INSERT INTO t VALUES (1)"));
    writer->startLogSync();

    // IMMEDIATE takes the write lock right away, so the lock is already held when the sync is
    // started below.
    writer->exec(QStringLiteral("BEGIN IMMEDIATE"));
    writer->exec(QStringLiteral("INSERT INTO t VALUES (2)"));
    writer->startLogSync();
    // With ":memory:" each connection gets a database of its own, so a second connection could say
    // nothing about the writer's locks or rows.
    if (!inMemory) {
        const std::unique_ptr<SqlConnection> other = SqlConnection::open(path);
        // With no busy timeout the attempt fails at once instead of waiting for the writer. The
        // exception is the proof: had the sync cost the writer its lock, this BEGIN would succeed.
        // On POSIX systems closing any descriptor of a file can drop the process's locks on it, so
        // such a loss is easy to cause.
        sqlite3_busy_timeout(other->handle(), 0);
        QVERIFY_THROWS_EXCEPTION(DatabaseException, other->exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    writer->exec(QStringLiteral("COMMIT"));
    writer->startLogSync();
    // Row 1 was written before the transaction and row 2 inside it, on either side of a sync; both
    // must be there after the commit.
    QCOMPARE(writer->scalar(QStringLiteral("SELECT group_concat(v) FROM t")).toString(), QStringLiteral("1,2"));
    if (!inMemory) {
        // A fresh connection sees only what was committed to the file, so this checks more than
        // the writer's own view.
        const std::unique_ptr<SqlConnection> reader = SqlConnection::open(path);
        QCOMPARE(reader->scalar(QStringLiteral("SELECT group_concat(v) FROM t")).toString(), QStringLiteral("1,2"));
    }
}
namespace {

// Makes a connection without AppDatabase, so foreign keys have to be switched on here by hand. The
// directory must outlive the connection, which is why callers declare it first.
std::unique_ptr<SqlConnection> openWithSchema(const QTemporaryDir &dir)
{
    std::unique_ptr<SqlConnection> c = SqlConnection::open(dir.filePath(QStringLiteral("rows.sqlite")));
    c->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    createSchema(*c);
    return c;
}

// The smallest client row the tests need; other columns are left out on purpose, so that later
// upserts with it can show they keep them.
ColumnMap clientRow(const QString &id, const QString &name)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("created_at"), QStringLiteral("2024-01-01T10:00:00.000")},
            {QStringLiteral("updated_at"), QStringLiteral("2024-01-01T10:00:00.000")}};
}

} // namespace

void TestAppDatabase::rowWritesInsertUpdateAndUpsert()
{
    QTemporaryDir dir;
    const auto c = openWithSchema(dir);
    StatementFaults faults;
    c->setStatementFaults(&faults);
    // Statements are counted and none is made to fail. The count is 1 for the insert alone.
    faults.countOnly();
    insertRow(*c, QStringLiteral("clients"), clientRow(QStringLiteral("c1"), QStringLiteral("First")));
    // Reading the table's columns is no statement of the caller's: a fault sweep counts
    // the same statements on its first run as on the later ones.
    QCOMPARE(faults.statementsRun(), 1);
    // Detached so that later statements are neither counted nor touched, and because faults is
    // declared after the connection and is therefore destroyed before it.
    c->setStatementFaults(nullptr);
    insertRow(*c, QStringLiteral("equipment"),
              {{QStringLiteral("id"), QStringLiteral("e1")},
               {QStringLiteral("client_id"), QStringLiteral("c1")},
               {QStringLiteral("created_at"), QStringLiteral("2024-01-01T10:00:00.000")},
               {QStringLiteral("updated_at"), QStringLiteral("2024-01-01T10:00:00.000")}});
    // Marks that neither updateRow nor upsertRow is told about; finding them unchanged at the end
    // shows that these functions write only the columns passed in.
    c->execute(QStringLiteral("UPDATE clients SET dirty = 1, rev = 7 WHERE id = 'c1'"));

    // The return value is the number of rows changed: 1 for an existing id, and 0, not an
    // exception, for one that does not exist.
    QCOMPARE(updateRow(*c, QStringLiteral("clients"), QStringLiteral("c1"), {{QStringLiteral("inn"), QStringLiteral("7700")}}),
             1);
    QCOMPARE(updateRow(*c, QStringLiteral("clients"), QStringLiteral("missing"),
                       {{QStringLiteral("inn"), QStringLiteral("1")}}),
             0);

    // An upsert of a row that exists changes the columns given and keeps the others, and
    // the row's children stay (a replace would delete them).
    upsertRow(*c, QStringLiteral("clients"), clientRow(QStringLiteral("c1"), QStringLiteral("Renamed")));
    upsertRow(*c, QStringLiteral("clients"), clientRow(QStringLiteral("c2"), QStringLiteral("Second")));
    // Each value comes from a different step: the name from the upsert, inn from updateRow, dirty
    // and rev from the plain UPDATE. A replace would have reset the last three.
    const auto first = c->queryOne(QStringLiteral("SELECT name, inn, dirty, rev FROM clients WHERE id = 'c1'"));
    QVERIFY(first);
    QCOMPARE(first->text(QStringLiteral("name")), QStringLiteral("Renamed"));
    QCOMPARE(first->text(QStringLiteral("inn")), QStringLiteral("7700"));
    QCOMPARE(first->integer(QStringLiteral("dirty")), 1);
    QCOMPARE(first->integer(QStringLiteral("rev")), 7);
    QCOMPARE(c->scalar(QStringLiteral("SELECT name FROM clients WHERE id = 'c2'")).toString(), QStringLiteral("Second"));
    QCOMPARE(c->scalar(QStringLiteral("SELECT client_id FROM equipment WHERE id = 'e1'")).toString(),
             QStringLiteral("c1"));

    // A live-only update leaves a soft-deleted row alone.
    c->execute(QStringLiteral("UPDATE clients SET deleted_at = '2024-02-01T00:00:00.000' WHERE id = 'c2'"));
    // The row exists, but its deleted_at is set, so the Live filter matches nothing and the result
    // is 0. The earlier calls without a filter argument updated by id alone.
    QCOMPARE(updateRow(*c, QStringLiteral("clients"), QStringLiteral("c2"), {{QStringLiteral("name"), QStringLiteral("Late")}},
                       RowFilter::Live),
             0);
    QCOMPARE(c->scalar(QStringLiteral("SELECT name FROM clients WHERE id = 'c2'")).toString(), QStringLiteral("Second"));

    // A statement made once writes row after row.
    const RowStatement insert = RowStatement::insert(
        *c, QStringLiteral("clients"), {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("created_at"),
                                        QStringLiteral("updated_at")});
    // The values go in the order of the columns named when the statement was made. The names are
    // given once, so swapping two values here would go unnoticed by the statement.
    for (int i = 0; i < 3; ++i)
        insert.run(*c, {QStringLiteral("bulk-%1").arg(i), QStringLiteral("Bulk"), QStringLiteral("t"), QStringLiteral("t")});
    QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM clients WHERE name = 'Bulk'")).toInt(), 3);
}

void TestAppDatabase::rowWritesRefuseUnknownNames_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    // Tells which refusal is expected: true for std::invalid_argument because of the table, false
    // for a DatabaseException because of the column.
    QTest::addColumn<bool>("tableRefused");

    // This table exists in every SQLite file, so the engine would know it; it is refused because
    // it is not one of the schema's own.
    QTest::newRow("table outside the schema") << "sqlite_master" << "name" << true;
    QTest::newRow("table name with SQL") << "clients (id) VALUES ('x'); --" << "name" << true;
    // SQLite ignores case in table names and would accept this one, so the refusal shows that the
    // check compares names exactly.
    QTest::newRow("table of another case") << "Clients" << "name" << true;
    QTest::newRow("column the table lacks") << "clients" << "title" << false;
    QTest::newRow("column name with SQL") << "clients" << "name) VALUES ('x'); --" << false;
}

void TestAppDatabase::rowWritesRefuseUnknownNames()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, tableRefused);
    QTemporaryDir dir;
    const auto c = openWithSchema(dir);
    ColumnMap row = clientRow(QStringLiteral("c1"), QStringLiteral("First"));
    row.set(column, QStringLiteral("value"));

    // True only if the write throws the exception this row calls for. The wrong kind, or none at
    // all, gives false; for a column the code must also be SQLITE_ERROR, so a constraint failure
    // does not pass as a refused name.
    const auto refused = [&](const std::function<void()> &write) {
        try {
            write();
        } catch (const std::invalid_argument &) {
            return tableRefused;
        } catch (const DatabaseException &error) {
            return !tableRefused && error.code() == SQLITE_ERROR;
        }
        return false;
    };
    QVERIFY(refused([&] { insertRow(*c, table, row); }));
    QVERIFY(refused([&] { upsertRow(*c, table, row); }));
    // No client c1 exists, so without a check of the names this would simply change 0 rows. The
    // refusal has to come regardless of whether a row matches.
    QVERIFY(refused([&] { updateRow(*c, table, QStringLiteral("c1"), row); }));
    // Only built, never run: bad names must already be refused when the statement is made.
    QVERIFY(refused([&] { RowStatement::update(*c, table, {column}, RowFilter::Live); }));
    // Confirms that no refused call wrote a row before throwing.
    QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM clients")).toInt(), 0);
}

void TestAppDatabase::rowWritesFindAColumnAddedLater()
{
    QTemporaryDir dir;
    const auto c = openWithSchema(dir);
    // The insert comes first so that the table's columns have been read once before the new one is
    // added. A list remembered from then on would not know nickname, and the update below would be
    // refused.
    insertRow(*c, QStringLiteral("clients"), clientRow(QStringLiteral("c1"), QStringLiteral("First")));
    c->exec(QStringLiteral("ALTER TABLE clients ADD COLUMN nickname TEXT"));
    QCOMPARE(updateRow(*c, QStringLiteral("clients"), QStringLiteral("c1"),
                       {{QStringLiteral("nickname"), QStringLiteral("F")}}),
             1);
    // A table the file does not hold (renamed away) fails as the engine fails it.
    c->exec(QStringLiteral("ALTER TABLE parts RENAME TO parts_away"));
    // The name parts is still one the schema knows, so it passes the check of names and the error
    // comes from the engine as a DatabaseException, not as std::invalid_argument.
    QVERIFY_THROWS_EXCEPTION(DatabaseException,
                             insertRow(*c, QStringLiteral("parts"), {{QStringLiteral("id"), QStringLiteral("p")}}));
}

void TestAppDatabase::aFullDiskFailsTheOpenAsSuch_data()
{
    // Bytes left free before the open, from 4096 to 28672. Even the largest is less than the 32
    // KiB steps in which SQLite grows its shared-memory index.
    QTest::addColumn<qint64>("left");
    // With a few pages left the engine fails a write of the file itself or one of its
    // shared-memory index: both are a full disk.
    for (const qint64 kib : {4, 8, 16, 28})
        QTest::addRow("%lld KiB left", kib) << kib * 1024;
}

void TestAppDatabase::aFullDiskFailsTheOpenAsSuch()
{
    QFETCH(qint64, left);
    // A file system of 1 MiB (1 << 20 bytes). Where one cannot be set up, the test is skipped with
    // the reason instead of failing.
    test::SmallFileSystem disk(1 << 20);
    if (!disk.unavailableReason().isEmpty())
        QSKIP(qPrintable(disk.unavailableReason()));
    // Must come before the child starts: it uses up the space until only the given number of bytes
    // is free.
    QVERIFY(disk.fill(left));

    // The engine follows the links in a file's path, so it reaches the small file system
    // only from a process inside its namespace.
    QProcess open;
    // The helper program is expected beside the test's own executable. It gets the path as seen
    // from inside, since the small file system is not reachable for it under another.
    disk.startInside(open, QCoreApplication::applicationDirPath() + QStringLiteral("/open_database_child"),
                     {QDir(disk.insidePath()).filePath(QString::fromLatin1(kDatabaseFileName))});
    QVERIFY2(open.waitForStarted(), qPrintable(open.errorString()));
    open.write("go\n");
    QVERIFY(open.waitForFinished(60'000));
    const QString error = QString::fromLocal8Bit(open.readAllStandardError()).trimmed();
    // The helper must report the failure with exit code 1. Any other code fails the test and shows
    // what it printed on both outputs.
    QVERIFY2(open.exitCode() == 1, qPrintable(QString::fromLocal8Bit(open.readAllStandardOutput()) + error));
    // Only the text of the error crosses the process boundary, so that text alone must let the
    // service recognise a full disk and not some general database failure.
    QCOMPARE(UserFriendlyErrorService().messageKey(error, QStringLiteral("database")),
             QStringLiteral("not_enough_storage"));
}

// Creates a QCoreApplication without any GUI, which is enough for the event loop the awaited tasks
// need and for applicationDirPath().
QTEST_GUILESS_MAIN(TestAppDatabase)
#include "test_app_database.moc"
