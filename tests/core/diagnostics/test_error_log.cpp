/*
 * Tests the error journal from end to end: storing entries in the error_logs table, reading and
 * exporting them, and the reporters that feed it. Most tests build a database in a temporary data
 * root, write through the service, then compare what comes back from the service, the raw table or
 * the exported file. Writes that nobody awaits are polled for, because the call that starts them
 * returns before they land. The clock override and the active crash reporter are shared by the
 * whole program, so they are reset after each test. The last test needs no database and pins how
 * an error text and an operation name choose a message key.
 */
#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_log_service.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/user_friendly_error_service.h"
#include "core/storage/app_paths.h"
#include "support/await_task.h"
#include "support/detached_work.h"
#include "support/held_open.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUuid>
#include <QTest>

#include <QCoro/QCoroTimer>


using namespace kelmor;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Member order matters: the log refers to the database, which is set up after the data root.
// Destruction runs in reverse, so the log goes first and the root last.
struct Journal {
    test::TempDataRoot root;
    AppDatabase db;
    ErrorLogService log{db};
};

// Json is the ordered variant, so the keys come back in insertion order and comparing the vectors
// checks the order as well as the names.
std::vector<std::string> keysOf(const Json &object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Counts in the table itself, since list() applies a limit and could hide surplus rows.
int countRows(AppDatabase &db)
{
    return test::await(db.run([](SqlConnection &c) { return c.scalar("SELECT COUNT(*) FROM error_logs"); })).toInt();
}

// Waits until the journal holds `count` entries (writes that nobody awaits land later).
std::vector<ErrorLogEntry> waitForEntries(ErrorLogService &log, size_t count)
{
    // Lives outside the predicate so that the last poll's result is what gets returned, even after
    // a timeout of 20 seconds.
    std::vector<ErrorLogEntry> entries;
    // The caller compares the count.
    (void)QTest::qWaitFor(
        [&] {
            entries = test::await(log.list());
            // At least `count`, not exactly: surplus entries end the wait too and then fail the
            // caller's size check.
            return entries.size() >= count;
        },
        20'000);
    return entries;
}

// Fills only the category and the error. Everything else keeps the request's defaults, which the
// tests rely on when they check for absent fields.
ErrorLogRequest request(const QString &error, const QString &category = QStringLiteral("ui"))
{
    ErrorLogRequest r;
    r.category = category;
    r.error = error;
    return r;
}

// The message is taken by value because the coroutine outlives the call: a reference to the
// caller's temporary would dangle after the first suspension.
QCoro::Task<> failLater(QString message)
{
    QTimer timer;
    timer.start(5ms);
    // Suspends, so the exception is thrown later from the event loop and not while the caller is
    // still starting the task.
    co_await timer;
    throw std::runtime_error(message.toStdString());
}

// Gives runDetached a task with a result type, to cover that case beside the plain Task<>.
QCoro::Task<int> failLaterWithValue()
{
    auto wait = failLater(QStringLiteral("valued boom"));
    // Rethrows the error of failLater, so the co_return below is not reached; it only makes this a
    // coroutine that yields an int.
    co_await std::move(wait);
    co_return 1;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and its
// partner then runs once for each row.
class TestErrorLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void entryJsonKeys();
    void logWritesOneRow();
    void keepsTheNewest300AndListsNewestFirst();
    void clearRemovesEverything();
    void exportWritesIndentedOrderedJson();
    void badRowsFailTheList_data();
    void badRowsFailTheList();
    void unreachableDatabase();
    void boundedWriteReturnsAtTheLimit();
    void detachedTaskErrorIsJournalledAsZone();
    void reportSaveError_data();
    void reportSaveError();
    void messageKey_data();
    void messageKey();
};

// Runs after each test and each data row. Resetting here and not at the end of a test body matters
// because a failed QCOMPARE returns early and would skip it.
void TestErrorLog::cleanup()
{
    // Some overrides capture a test's local time by reference, so they must not stay in use for
    // the next test.
    clearClockOverride();
    // The active reporter is a local of the test that set it, so the pointer must not outlive that
    // test.
    CrashReporter::setActive(nullptr);
}

// Pins the JSON form of an entry: key names, their order, the time format, and that absent
// optional fields leave out their key entirely.
void TestErrorLog::entryJsonKeys()
{
    ErrorLogEntry full;
    full.id = "e1";
    // Ten milliseconds must appear as \"010\": the fraction is padded to three digits.
    full.createdAt = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10));
    full.level = "fatal";
    full.category = "zone";
    full.screen = "defect_edit";
    full.action = "save";
    full.userMessage = "saveError";
    full.technicalMessage = "boom";
    full.stackTrace = "#0 main";
    full.documentId = "d1";
    // The keys are deliberately not in alphabetical order, so the dump below shows that they are
    // kept as inserted and not sorted.
    full.extra = Json{{"b", 1}, {"a", 2}};

    const Json json = full.toJson();
    QCOMPARE(keysOf(json),
             (std::vector<std::string>{"id", "created_at", "level", "category", "screen", "action", "user_message",
                                       "technical_message", "stack_trace", "document_id", "extra"}));
    QCOMPARE(json["created_at"].get<std::string>(), std::string("2024-05-06T07:08:09.010"));
    QCOMPARE(json["extra"].dump(), std::string(R"({"b":1,"a":2})"));
    // Passing false leaves the stack trace out even though the entry has one.
    QVERIFY(!full.toJson(false).contains("stack_trace"));

    // Starts from the full entry and empties each optional field, so the four keys that remain are
    // the ones always written here.
    ErrorLogEntry bare = full;
    bare.screen = bare.action = bare.userMessage = bare.technicalMessage = bare.stackTrace = bare.documentId =
        std::nullopt;
    bare.extra = std::nullopt;
    QCOMPARE(keysOf(bare.toJson()), (std::vector<std::string>{"id", "created_at", "level", "category"}));
    // An empty text is still a value, unlike none.
    bare.screen = QString("");
    QVERIFY(bare.toJson().contains("screen"));
}

// Follows one request into its row and back out through list(), then checks how a request with few
// fields is stored.
void TestErrorLog::logWritesOneRow()
{
    Journal j;
    // A fixed time makes the stored created_at exact, down to the milliseconds.
    setClockOverride([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6)); });
    ErrorLogRequest r = request("disk is full", "startup");
    r.action = "database_init";
    r.stackTrace = "#0 open";
    r.screen = "splash";
    r.userMessage = "STARTUP_DB_FAILED";
    const ErrorLogEntry written = test::await(j.log.log(r));
    // Text that is not a UUID parses to a null one, whose version is not Random, so this also
    // checks the format of the id.
    QCOMPARE(QUuid::fromString(written.id).version(), QUuid::Random);

    // Reads the columns directly, so a mistake shared by the service's writing and reading code
    // cannot hide.
    auto row = test::await(j.db.run([](SqlConnection &c) { return c.queryOne("SELECT * FROM error_logs"); }));
    QVERIFY(row);
    QCOMPARE(row->text("id"), written.id);
    QCOMPARE(row->text("created_at"), QStringLiteral("2024-01-02T03:04:05.006"));
    // The request never set a level: \"error\" is the default.
    QCOMPARE(row->text("level"), QStringLiteral("error"));
    QCOMPARE(row->text("category"), QStringLiteral("startup"));
    QCOMPARE(row->text("screen"), QStringLiteral("splash"));
    QCOMPARE(row->text("action"), QStringLiteral("database_init"));
    QCOMPARE(row->text("user_message"), QStringLiteral("STARTUP_DB_FAILED"));
    QCOMPARE(row->text("technical_message"), QStringLiteral("disk is full"));
    QCOMPARE(row->text("stack_trace"), QStringLiteral("#0 open"));
    QVERIFY(row->isNull("document_id"));
    QVERIFY(row->isNull("extra_json"));

    const auto listed = test::await(j.log.list());
    QCOMPARE(listed.size(), size_t(1));
    // Comparing the dumps covers every field written to JSON at once: the entry returned by log()
    // must equal the one read back.
    QCOMPARE(listed[0].toJson().dump(), written.toJson().dump());

    // Absent optional fields are stored as NULL, not as empty text.
    test::await(j.log.log(request("second")));
    // Picked by its text because the clock stands still, so both rows have the same created_at.
    auto bare = test::await(j.db.run(
        [](SqlConnection &c) { return c.queryOne("SELECT * FROM error_logs WHERE technical_message = 'second'"); }));
    QVERIFY(bare->isNull("screen") && bare->isNull("action") && bare->isNull("user_message") &&
            bare->isNull("stack_trace"));
}

// Writes one entry more than the journal keeps, then checks which one was dropped, the order of
// the list and its limits.
void TestErrorLog::keepsTheNewest300AndListsNewestFirst()
{
    Journal j;
    QDateTime now(QDate(2024, 6, 1), QTime(12, 0));
    // Captured by reference, so each step of `now` in the loop is what the service sees next.
    setClockOverride([&now] { return now; });
    QStringList ids;
    for (int i = 0; i < 301; ++i) {
        // One millisecond is the smallest step the stored time can show. It gives each entry its
        // own created_at, so newest first has a single right answer.
        now = now.addMSecs(1);
        // Each write is awaited before the next, so ids[i] belongs to request i.
        ids << test::await(j.log.log(request(QString::number(i)))).id;
    }
    QCOMPARE(countRows(j.db), 300);
    // A limit above 300 shows that the rows were really removed and not just cut off by the list.
    const auto all = test::await(j.log.list(1000));
    QCOMPARE(all.size(), size_t(300));
    QCOMPARE(all.front().id, ids.last());
    QCOMPARE(all.back().id, ids.at(1)); // the very first entry was trimmed

    // Without an argument the list stops at 200 entries, fewer than the journal keeps.
    const auto newest = test::await(j.log.list());
    QCOMPARE(newest.size(), size_t(200));
    // ids runs from oldest to newest, 0 to 300, so newest[0] is ids[300] and newest[199] is
    // ids[101].
    for (size_t i = 0; i < newest.size(); ++i)
        QCOMPARE(newest[i].id, ids.at(300 - int(i)));
    QCOMPARE(test::await(j.log.list(3)).size(), size_t(3));
}

// Checks the table as well as the list, so rows that were merely hidden would be noticed.
void TestErrorLog::clearRemovesEverything()
{
    Journal j;
    test::await(j.log.log(request("a")));
    test::await(j.log.log(request("b")));
    test::await(j.log.clear());
    QCOMPARE(countRows(j.db), 0);
    QVERIFY(test::await(j.log.list()).empty());
}

// Checks the exported file as raw bytes for its layout and as parsed JSON for its content, then
// exports again to the same name.
void TestErrorLog::exportWritesIndentedOrderedJson()
{
    Journal j;
    QDateTime now(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
    setClockOverride([&now] { return now; });
    ErrorLogRequest detailed = request("boom", "zone");
    detailed.level = "fatal";
    detailed.action = "uncaught_error";
    detailed.stackTrace = "#0 somewhere";
    test::await(j.log.log(detailed));
    // The clock moves between the steps: the first entry is at .123, the second at .124 and the
    // export at .125, which is the created_at in the file's header.
    now = now.addMSecs(1);
    test::await(j.log.log(request("Привет")));
    now = now.addMSecs(1);

    const QString path = test::await(j.log.exportLog());
    const QString folder = QDir(AppPaths::root()).filePath("diagnostics");
    // The name carries the time of the export only to the minute, which is why two exports can
    // share it.
    QCOMPARE(path, QDir(folder).filePath("Kelmor_error_log_2024-03-05_14-07.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // The raw prefix pins the two-space indent and the header order, which parsing would lose. On
    // failure the first 200 bytes are printed.
    QVERIFY2(bytes.startsWith("{\n  \"app\": \"Kelmor\",\n  \"created_at\": \"2024-03-05T14:07:09.125\",\n"
                              "  \"entries_count\": 2,\n  \"entries\": [\n    {\n      \"id\": "),
             bytes.left(200).constData());
    QVERIFY(bytes.contains("\"technical_message\": \"Привет\"")); // UTF-8, not escaped

    const Json json = Json::parse(bytes.toStdString());
    QCOMPARE(keysOf(json), (std::vector<std::string>{"app", "created_at", "entries_count", "entries"}));
    QCOMPARE(json["entries"].size(), size_t(2));
    const Json &first = json["entries"][0]; // newest first
    QCOMPARE(keysOf(first), (std::vector<std::string>{"id", "created_at", "level", "category", "technical_message"}));
    // The older entry, with the optional fields it was given. Its stack trace is part of the
    // export.
    const Json &second = json["entries"][1];
    QCOMPARE(keysOf(second), (std::vector<std::string>{"id", "created_at", "level", "category", "action",
                                                       "technical_message", "stack_trace"}));
    QCOMPARE(second["stack_trace"].get<std::string>(), std::string("#0 somewhere"));

    // A second export in the same minute replaces the file.
    test::await(j.log.clear());
    // From 14:07:09.125 to 14:07:39.125, still the same minute and so the same file name.
    now = now.addSecs(30);
    test::await(j.log.log(request("later")));
    QCOMPARE(test::await(j.log.exportLog()), path);
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // One entry, not three: the old content is gone. Had the new text been appended, parsing would
    // fail.
    QCOMPARE(Json::parse(file.readAll().toStdString())["entries_count"].get<int>(), 1);
}

// extraJson is a QVariant so that a row can hold no value at all, as distinct from an empty text.
// An empty extraDump means that no extra is expected.
void TestErrorLog::badRowsFailTheList_data()
{
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QVariant>("extraJson");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("extraDump");

    QTest::newRow("object") << "2024-01-01T10:00:00.000" << QVariant("{\"k\":[1]}") << false << R"({"k":[1]})";
    // Empty text in the column reads as no extra, not as broken JSON.
    QTest::newRow("empty extra") << "2024-01-01T10:00:00" << QVariant("") << false << "";
    // A time with six fraction digits and an offset is accepted too, though the service itself
    // writes three digits and no offset.
    QTest::newRow("microseconds and zone") << "2024-01-01T10:00:00.123456+03:00" << QVariant() << false << "";
    QTest::newRow("not a date") << "yesterday" << QVariant() << true << "";
    // Valid JSON, but extra must be an object.
    QTest::newRow("array extra") << "2024-01-01T10:00:00" << QVariant("[1,2]") << true << "";
    QTest::newRow("broken extra") << "2024-01-01T10:00:00" << QVariant("{oops") << true << "";
}

// Puts one row into the table by SQL, past the service, so that it can hold texts of any form,
// then reads it through the service.
void TestErrorLog::badRowsFailTheList()
{
    QFETCH(QString, createdAt);
    QFETCH(QVariant, extraJson);
    QFETCH(bool, fails);
    QFETCH(QString, extraDump);

    Journal j;
    test::await(j.db.run([createdAt, extraJson](SqlConnection &c) {
        c.execute(
            "INSERT INTO error_logs (id, created_at, level, category, extra_json) VALUES ('x', ?, 'error', 'ui', ?)",
            {createdAt, extraJson});
    }));
    // A bad row is not skipped: it makes the whole list fail, and the export with it.
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(std::exception, test::await(j.log.list()));
        QVERIFY_THROWS_EXCEPTION(std::exception, test::await(j.log.exportLog()));
        return;
    }
    const auto entries = test::await(j.log.list());
    QCOMPARE(entries.size(), size_t(1));
    // Only validity is checked, since the rows use different time formats.
    QVERIFY(entries[0].createdAt.isValid());
    QCOMPARE(entries[0].extra.has_value(), !extraDump.isEmpty());
    if (entries[0].extra)
        QCOMPARE(QString::fromStdString(entries[0].extra->dump()), extraDump);
}

// Shows who passes on a failing database and who absorbs it: log() throws, while the bounded write
// and both reporters do not.
void TestErrorLog::unreachableDatabase()
{
    test::TempDataRoot root;
    AppDatabase::Options options;
    // Throws from the hook, so the database cannot be opened. The constructor below still succeeds
    // and the error appears on first use.
    options.beforeOpen = [] { throw DatabaseException("cannot open the file"); };
    AppDatabase db(options);
    ErrorLogService log(db);

    QVERIFY_THROWS_EXCEPTION(DatabaseException, test::await(log.log(request("x"))));
    // An empty result stands for a failed write as well as for one that ran out of time, so the
    // caller cannot tell the two apart.
    QVERIFY(!test::await(log.logWithin(request("x"), 2s)).has_value());

    // Those who journal on behalf of others swallow the failure.
    CrashReporter reporter(log);
    // Returning normally is the check here: an exception would fail the test.
    test::await(reporter.report("boom", std::nullopt, "platform"));
    QVERIFY(!reporter.reportAndWait("boom", std::nullopt, "platform", 2s));
    ErrorReporting reporting(log);
    test::await(reporting.logError("boom", std::nullopt, QString("save"), QString("defect_edit")));
    // The key depends on the error text, not on the journal, so the user still gets the right
    // message when nothing can be stored.
    QCOMPARE(reporting.reportSaveError("disk full", std::nullopt, "save", "saveError", "defect_edit"),
             QStringLiteral("not_enough_storage"));
    // The journal writes nobody awaits end before the services go.
    QVERIFY(test::waitForDetachedTasks());
}

// Holds the database open step back to show that logWithin limits the wait, not the write itself.
void TestErrorLog::boundedWriteReturnsAtTheLimit()
{
    test::TempDataRoot root;
    // Declared before the database, so it outlives the one that runs its hook.
    test::HeldOpen open;
    AppDatabase::Options options;
    options.beforeOpen = open.hook();
    AppDatabase db(options);
    ErrorLogService log(db);

    QVERIFY(!test::await(log.logWithin(request("slow open"), 100ms)).has_value());
    // It came back while the open still stood: it did not wait for it.
    QVERIFY(!open.completed());
    // Must follow the check above, which needs the open to be still held. Without the release the
    // write below could not land.
    open.release();

    // The write was not abandoned: it lands once the open completes.
    const auto entries = waitForEntries(log, 1);
    QCOMPARE(entries.size(), size_t(1));
    QCOMPARE(entries[0].technicalMessage, std::optional<QString>("slow open"));

    // With the database open it returns the entry.
    const auto written = test::await(log.logWithin(request("quick"), 5s));
    QVERIFY(written.has_value());
    QCOMPARE(written->technicalMessage, std::optional<QString>("quick"));
}

// Covers errors from tasks that nobody awaits: dropped without an active reporter, journalled with
// one.
void TestErrorLog::detachedTaskErrorIsJournalledAsZone()
{
    Journal j;
    // Without an active reporter the error is dropped.
    runDetached(failLater("dropped"));
    // Waits for the task to end first; otherwise a count of zero could just mean that it had not
    // failed yet.
    QVERIFY(test::waitForDetachedTasks());
    QCOMPARE(countRows(j.db), 0);

    CrashReporter reporter(j.log);
    // Set before the tasks start, so it is in place when they fail.
    CrashReporter::setActive(&reporter);
    runDetached(failLater("detached boom"));
    runDetached(failLaterWithValue());
    const auto entries = waitForEntries(j.log, 2);
    QCOMPARE(entries.size(), size_t(2));
    QStringList messages;
    for (const ErrorLogEntry &e : entries) {
        QCOMPARE(e.level, QStringLiteral("fatal"));
        QCOMPARE(e.category, QStringLiteral("zone"));
        QCOMPARE(e.action, std::optional<QString>("uncaught_error"));
        QVERIFY(!e.screen && !e.userMessage);
        messages << e.technicalMessage.value_or(QString());
    }
    // Both tasks wait the same 5 ms, so the order of their entries is not fixed. Sorting makes the
    // comparison independent of it.
    messages.sort();
    QCOMPARE(messages, (QStringList{"detached boom", "valued boom"}));
}

// In these rows only a storage shortage replaces the caller's fallback key.
void TestErrorLog::reportSaveError_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("expected");

    // The text mentions both a database and a full disk; the full disk decides.
    QTest::newRow("full disk beats database") << "database write: disk is full"
                                              << "not_enough_storage";
    QTest::newRow("sqlite full") << "SQLITE_FULL: database or disk is full"
                                 << "not_enough_storage";
    // messageKey turns a similar text into database_write_failed, but here the fallback stays.
    QTest::newRow("database keeps fallback") << "database is locked"
                                             << "saveError";
    QTest::newRow("photo keeps fallback") << "photo file not found"
                                          << "saveError";
    QTest::newRow("anything else") << "boom"
                                   << "saveError";
}

// The key is returned at once while the journal write goes on by itself, so the entry has to be
// waited for.
void TestErrorLog::reportSaveError()
{
    QFETCH(QString, error);
    QFETCH(QString, expected);

    Journal j;
    ErrorReporting reporting(j.log);
    QCOMPARE(reporting.reportSaveError(error, QString("#0 save"), "save", "saveError", "defect_edit"), expected);
    const auto entries = waitForEntries(j.log, 1);
    QCOMPARE(entries.size(), size_t(1));
    QCOMPARE(entries[0].level, QStringLiteral("error"));
    QCOMPARE(entries[0].category, QStringLiteral("ui"));
    QCOMPARE(entries[0].action, std::optional<QString>("save"));
    QCOMPARE(entries[0].screen, std::optional<QString>("defect_edit"));
    // The original error text is stored even when the user is shown a storage message.
    QCOMPARE(entries[0].technicalMessage, std::optional<QString>(error));
    QCOMPARE(entries[0].stackTrace, std::optional<QString>("#0 save"));
    // The key goes back to the caller only; the entry does not record it as the user message.
    QVERIFY(!entries[0].userMessage);
}

// Many rows match more than one rule on purpose, so together they pin the order in which the rules
// are tried. Moving a rule can change the key for such a pair.
void TestErrorLog::messageKey_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("key");

    QTest::newRow("no space") << "write failed: No space left on device"
                              << "pdf"
                              << "not_enough_storage";
    QTest::newRow("not enough space") << "Not enough space"
                                      << ""
                                      << "not_enough_storage";
    QTest::newRow("enospc") << "errno ENOSPC"
                            << "backup"
                            << "not_enough_storage";
    // Matching on the error text ignores case, unlike matching on the operation further down.
    QTest::newRow("disk full") << "Disk Full"
                               << ""
                               << "not_enough_storage";
    // The deleted record wins over the operation, which alone would give database_write_failed.
    QTest::newRow("deleted record, database save") << "This record was deleted"
                                                   << "database"
                                                   << "record_deleted";
    QTest::newRow("deleted record, signature save") << "This record was deleted"
                                                    << "signature"
                                                    << "record_deleted";
    // A storage shortage also comes before the restore operation, which alone gives
    // restore_failed.
    QTest::newRow("sqlite_full") << "code SQLITE_FULL"
                                 << "restore"
                                 << "not_enough_storage";
    // The backup operation is tried before the word PDF in the text.
    QTest::newRow("backup before pdf text") << "PDF missing"
                                            << "backup"
                                            << "backup_failed";
    QTest::newRow("restore") << "bad archive"
                             << "restore"
                             << "restore_failed";
    QTest::newRow("database operation") << "boom"
                                        << "database"
                                        << "database_write_failed";
    // Here the text wins: \"Database\" is tried before the open_pdf operation.
    QTest::newRow("database text") << "Database is locked"
                                   << "open_pdf"
                                   << "database_write_failed";
    QTest::newRow("open pdf") << "no viewer"
                              << "open_pdf"
                              << "pdf_open_failed";
    QTest::newRow("share pdf") << "no target"
                               << "share_pdf"
                               << "pdf_share_failed";
    QTest::newRow("pdf operation") << "boom"
                                   << "pdf"
                                   << "pdf_generation_failed";
    // The PDF text also comes before the photo operation, which alone gives photoSaveError.
    QTest::newRow("pdf text") << "PdfWriter failed"
                              << "photo"
                              << "pdf_generation_failed";
    QTest::newRow("import operation") << "boom"
                                      << "import"
                                      << "excel_import_failed";
    QTest::newRow("excel text") << "Excel sheet missing"
                                << ""
                                << "excel_import_failed";
    // Needs both parts: \"not found\" and a mention of photo, which here comes from the folder in
    // the path. The next row has no such mention and falls through.
    QTest::newRow("photo file missing") << "File not found: /data/photos/1.jpg"
                                        << ""
                                        << "photo_file_missing";
    QTest::newRow("file not found alone") << "File not found: /data/x.bin"
                                          << ""
                                          << "unexpected_error";
    QTest::newRow("photo operation") << "boom"
                                     << "photo"
                                     << "photoSaveError";
    // The word photo in the text comes before the camera operation, so this is not taken for a
    // permission problem.
    QTest::newRow("photo text") << "Photo decode failed"
                                << "camera"
                                << "photoSaveError";
    QTest::newRow("camera") << "denied"
                            << "camera"
                            << "cameraPermissionDenied";
    QTest::newRow("gallery") << "denied"
                             << "gallery"
                             << "galleryPermissionDenied";
    QTest::newRow("signature") << "boom"
                               << "signature"
                               << "signatureSaveError";
    QTest::newRow("operation is case-sensitive") << "boom"
                                                 << "Backup"
                                                 << "unexpected_error";
    // The trailing space is enough to miss: the operation is neither trimmed nor matched by
    // prefix.
    QTest::newRow("operation is matched whole") << "boom"
                                                << "backup "
                                                << "unexpected_error";
    QTest::newRow("nothing") << "boom"
                             << ""
                             << "unexpected_error";
}

// A fresh service for each row is enough, since the key comes from the two texts alone.
void TestErrorLog::messageKey()
{
    QFETCH(QString, error);
    QFETCH(QString, operation);
    QFETCH(QString, key);
    QCOMPARE(UserFriendlyErrorService().messageKey(error, operation), key);
}

// Runs with a QCoreApplication, which gives the timers and awaited tasks their event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestErrorLog)
#include "test_error_log.moc"
