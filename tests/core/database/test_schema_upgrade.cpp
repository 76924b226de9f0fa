/*
 * Takes database files of older, current and newer versions through the open of AppDatabase and
 * checks what is left on disk. An open of an older file first copies it and its log aside, then
 * upgrades it to version 30; a newer file is refused. The tests write a file with plain
 * connections, close them, let the first request on an AppDatabase do the open, and compare rows,
 * schema or raw bytes afterwards. Further tests put the copy back, and run child processes that
 * open the same file at once and are steered through their input and output.
 */
#include "core/database/app_database.h"
#include "core/database/database_exception.h"
#include "core/database/database_files.h"
#include "core/database/pre_migration_backup.h"
#include "core/database/schema.h"
#include "support/await_task.h"
#include "support/older_schema.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace kelmor;

namespace {

using Rows = std::vector<SqlRow>;

// A missing or unreadable file reads as empty, so two missing files compare equal; tests that need
// content check for it separately.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// QVERIFY and QCOMPARE return from this helper alone: a failure is recorded, but the calling test
// goes on. The file is flushed and closed when the function ends.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Reads the process's output until `word` arrived: what it said since the last read, or
// nothing when it ended first.
QByteArray readUntil(QProcess &process, const QByteArray &word)
{
    // Output can arrive in pieces, so it is gathered until the word is whole.
    QByteArray said;
    while (!said.contains(word)) {
        if (!process.waitForReadyRead(60'000))
            return {};
        // Takes all that has arrived. Text behind the word in the same piece is returned with it,
        // and a later call will not see it.
        said += process.readAllStandardOutput();
    }
    return said;
}

// The suffix comes after .pre_migration, as SQLite names a log after its database: the log of
// x.sqlite.pre_migration is x.sqlite.pre_migration-wal.
QString copyOf(const QString &path, const QString &suffix = {})
{
    return path + QStringLiteral(".pre_migration") + suffix;
}

// Sorted by name, so two listings of an unchanged folder are equal. Folders are listed as well as
// files.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The first request on an AppDatabase opens the file, upgrade included, so many tests use this,
// scalar or exec as their open. The SQL is captured by value, so the work holds its own text.
Rows query(AppDatabase &db, const QString &sql)
{
    return test::await(db.run([sql](SqlConnection &c) { return c.query(sql); }));
}

QVariant scalar(AppDatabase &db, const QString &sql)
{
    return test::await(db.run([sql](SqlConnection &c) { return c.scalar(sql); }));
}

void exec(AppDatabase &db, const QString &sql)
{
    test::await(db.run([sql](SqlConnection &c) { c.exec(sql); }));
}

// Each table's columns (name, type, NOT NULL, default, key position) in name order, and
// the names of the indexes.
QMap<QString, QStringList> schemaOf(SqlConnection &c)
{
    QMap<QString, QStringList> schema;
    for (const SqlRow &table : c.query("SELECT name FROM sqlite_master WHERE type = 'table'")) {
        QStringList columns;
        for (const SqlRow &col : c.query(QStringLiteral("PRAGMA table_info(%1)").arg(table.text("name"))))
            columns << QStringList{col.text("name"), col.text("type"), QString::number(col.integer("notnull")),
                                   col.text("dflt_value"), QString::number(col.integer("pk"))}
                           .join('|');
        // ALTER TABLE appends a column at the end, while a new table may have it further up.
        // Sorting takes that difference out of the comparison.
        columns.sort();
        schema.insert(table.text("name"), columns);
    }
    // SQLite itself makes the sqlite_autoindex ones for UNIQUE and PRIMARY KEY constraints; the
    // rest were created by name.
    QStringList indexes;
    for (const SqlRow &row :
         c.query("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex%'"))
        indexes << row.text("name");
    indexes.sort();
    schema.insert(QStringLiteral("<indexes>"), indexes);
    return schema;
}

// Every table's schema text and rows, in a stable order.
QString snapshotOf(SqlConnection &c)
{
    QString out;
    for (const SqlRow &row : c.query("SELECT type, name, sql FROM sqlite_master ORDER BY type, name")) {
        out += row.text("type") + "|" + row.text("name") + "|" + row.text("sql") + "\n";
        // Indexes, triggers and the like count with their SQL text but have no rows to read.
        if (row.text("type") != QLatin1String("table"))
            continue;
        for (const SqlRow &data : c.query(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(row.text("name")))) {
            QStringList values;
            // NULL gets its own mark, as it would otherwise look like an empty text.
            for (const QVariant &v : data.values())
                values << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
            out += "  " + values.join('|') + "\n";
        }
    }
    return out + "version " + c.scalar("PRAGMA user_version").toString();
}

// The version of the copy taken before the upgrade, as the engine reads it (the file
// with its log), from a scratch set of files in `folder`.
qint64 versionOfTheCopy(const QString &path, const QString &folder)
{
    // Opening a database can fold its log into the main file, so the copy itself is not opened: it
    // would no longer be as the upgrade left it. The file header alone would miss a version that
    // is still in the log.
    const QString scratch = QDir(folder).filePath(QStringLiteral("copy.sqlite"));
    if (!replaceDatabaseFiles(scratch, copyOf(path)))
        return -1;
    return SqlConnection::open(scratch)->scalar("PRAGMA user_version").toLongLong();
}

// A few rows that every older version can hold.
void addBaseRows(const QString &path)
{
    // The registration number is what later tests look for in the inn column after the upgrade,
    // and x1 and x2 show whether sort orders were numbered. The connection closes at the end, so
    // the rows are on disk when the function returns.
    auto c = SqlConnection::open(path);
    c->exec("INSERT INTO companies (id, name, registration_number, created_at, updated_at) "
            "VALUES ('c1', 'Alfa', '7701234567', 't0', 't0');"
            "INSERT INTO clients (id, name, created_at, updated_at) VALUES ('k1', 'Beta', 't0', 't0');"
            "INSERT INTO documents (id, document_type, document_number, company_id, client_id, status, language, "
            "created_at, updated_at) VALUES ('d1', 'defect_report', 'DV-1', 'c1', 'k1', 'draft', 'ru', 't0', 't0');"
            "INSERT INTO defects (id, document_id, number, description, created_at, updated_at) "
            "VALUES ('x1', 'd1', 1, 'Leak', 't0', 't0'), ('x2', 'd1', 2, 'Crack', 't0', 't0');"
            "INSERT INTO signatures (id, document_id, person_name, created_at, updated_at) "
            "VALUES ('s1', 'd1', 'Ivanov', 't0', 't0');");
}

// An older file as a crash left it: its last changes only in the write-ahead log, no
// shared-memory file.
void writeCrashedOlderDatabase(const QString &path, int version)
{
    const QString scratch = path + QStringLiteral(".scratch");
    test::writeOlderDatabase(scratch, version);
    addBaseRows(scratch);
    {
        // The files are copied while this connection is open. Closing it first would fold the log
        // into the main file and delete it, and nothing would be left of the crash.
        auto live = SqlConnection::open(scratch);
        live->exec("INSERT INTO clients (id, name, created_at, updated_at) VALUES ('k-wal', 'Only in the log', "
                   "'t1', 't1')");
        QVERIFY(QFile::exists(scratch + "-wal"));
        QVERIFY(QFile::copy(scratch, path));
        QVERIFY(QFile::copy(scratch + "-wal", path + "-wal"));
    }
    // The block above has closed the connection, so the scratch files can go; they stand in the
    // folder of the real database.
    for (const QString &suffix : databaseFileSuffixes())
        QFile::remove(scratch + suffix);
}

} // namespace

// initTestCase runs before the other slots and makes one new database. Its file is copied wherever
// a test needs a current one, and its schema is what upgraded files are measured against.
class TestSchemaUpgrade : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void storedVersionFromTheHeader_data();
    void storedVersionFromTheHeader();
    void copyOnlyForOlderVersions_data();
    void copyOnlyForOlderVersions();
    void copyMirrorsTheSideFiles();
    void olderVersionEndsLikeANewFile_data();
    void olderVersionEndsLikeANewFile();
    void generalPhotoCommentMovesToTheDocument_data();
    void generalPhotoCommentMovesToTheDocument();
    void oldRepairObjectSeedsMakeWayForBuiltins_data();
    void oldRepairObjectSeedsMakeWayForBuiltins();
    void builtInRowsNobodyEditedAreNoEdits();
    void failedUpgradeKeepsTheOldFileAndItsCopy();
    void newerFileIsRefusedUntouched_data();
    void newerFileIsRefusedUntouched();
    void restoreWithoutCopyKeepsTheDatabaseOpen();
    void restorePutsTheCopyBack_data();
    void restorePutsTheCopyBack();
    void failedRestoreLeavesTheDatabaseAsItWas();
    void aCrashRightAfterTheUpgradeKeepsTheCopy();
    void twoProcessesOpenAnOlderFileTogether();
    void processesRacingTheOpenAllOpenIt_data();
    void processesRacingTheOpenAllOpenIt();
    void theCopyKeepsTheWriteLock_data();
    void theCopyKeepsTheWriteLock();

private:
    // A file as a new database leaves it: made once, copied where a test needs one.
    void writeCurrentDatabase(const QString &path) { QVERIFY(QFile::copy(m_newFile.filePath("new.sqlite"), path)); }

    // Lives as long as the test object, because tests copy new.sqlite out of it at any time.
    QTemporaryDir m_newFile;
    QMap<QString, QStringList> m_newFileSchema;
};

void TestSchemaUpgrade::initTestCase()
{
    const QString path = m_newFile.filePath("new.sqlite");
    {
        AppDatabase db(AppDatabase::Options{path, {}});
        test::await(db.instance());
        // Closed before the file is read or copied by itself: rows still in the log would be
        // missing from a copy of the main file.
        test::await(db.close());
    }
    auto c = SqlConnection::open(path);
    m_newFileSchema = schemaOf(*c);
    // A new table changes this count, and the check keeps an empty or partial reference schema
    // from passing unnoticed.
    QCOMPARE(m_newFileSchema.size(), 28); // 27 tables and the index list
}

void TestSchemaUpgrade::storedVersionFromTheHeader_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>" writes no file
    QTest::addColumn<qint64>("expected");    // -1: none
    // SQLite's header takes 100 bytes and holds user_version in bytes 60 to 63, high byte first.
    // 0x0000001D there is 29.
    QByteArray header(100, '\0');
    header.replace(60, 4, QByteArray::fromHex("0000001D"));
    QByteArray big(100, '\0');
    big.replace(60, 4, QByteArray::fromHex("01020304"));
    QByteArray negative(100, '\0');
    negative.replace(60, 4, QByteArray::fromHex("FFFFFFFF"));
    QTest::newRow("no file") << QByteArray("<missing>") << qint64(-1);
    QTest::newRow("empty file") << QByteArray() << qint64(0);
    // One byte short of the end of the field: the answer is version 0, not a number made of the
    // 0x7f bytes that are there.
    QTest::newRow("63 bytes") << QByteArray(63, '\x7f') << qint64(0);
    QTest::newRow("64 bytes, 29") << header.left(64) << qint64(29);
    QTest::newRow("bytes 60-63 big-endian") << big << qint64(0x01020304);
    // The field is read unsigned: all bits set gives 4294967295, so a version of -1 ranks above
    // the known ones instead of below them.
    QTest::newRow("all bits set") << negative << qint64(0xFFFFFFFF);
}

void TestSchemaUpgrade::storedVersionFromTheHeader()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, expected);
    test::TempDataRoot root;
    if (content != "<missing>")
        writeBytes(root.databasePath(), content);
    const std::optional<qint64> version = onDiskUserVersion(root.databasePath());
    // The field is read unsigned, so -1 cannot be a version and can stand for none.
    QCOMPARE(version.value_or(-1), expected);
}

void TestSchemaUpgrade::copyOnlyForOlderVersions_data()
{
    QTest::addColumn<int>("version"); // -1: no file; 0: an empty file; 30: a current file
    QTest::addColumn<bool>("copied");
    // Without a file, or with an empty one, there is nothing to save, and a current file is not
    // changed by an upgrade. The rows at 1 and 29 are the two ends of the range that gets a copy.
    QTest::newRow("no file") << -1 << false;
    QTest::newRow("empty file") << 0 << false;
    QTest::newRow("version 1") << 1 << true;
    QTest::newRow("version 29") << 29 << true;
    QTest::newRow("version 30") << 30 << false;
}

void TestSchemaUpgrade::copyOnlyForOlderVersions()
{
    QFETCH(int, version);
    QFETCH(bool, copied);
    test::TempDataRoot root;
    const QString path = root.databasePath();
    if (version == 0) {
        writeBytes(path, {});
    } else if (version == 30) {
        writeCurrentDatabase(path);
    } else if (version > 0) {
        test::writeOlderDatabase(path, version);
        addBaseRows(path);
    }
    // Read before the open, since the upgrade rewrites the file. With version -1 there is no file
    // and this is empty.
    const QByteArray before = bytesOf(path);
    // An older copy, and one of a side file that no longer exists.
    writeBytes(copyOf(path), "an older copy");
    writeBytes(copyOf(path, "-shm"), "an older side copy");

    AppDatabase db;
    // This request does the open. The expected version is 30 in every row, also where the file was
    // missing or empty.
    QCOMPARE(scalar(db, "PRAGMA user_version").toInt(), 30);
    if (copied) {
        // The copy is byte for byte the old file. The stale -shm beside it must go, since the new
        // copy was taken without one and the set has to match.
        QCOMPARE(bytesOf(copyOf(path)), before);
        QVERIFY(!QFile::exists(copyOf(path, "-shm")));
        QVERIFY(!QFile::exists(copyOf(path, "-wal")));
    } else {
        // No upgrade, no copy: what an earlier upgrade saved stays as it was.
        QCOMPARE(bytesOf(copyOf(path)), QByteArray("an older copy"));
        QCOMPARE(bytesOf(copyOf(path, "-shm")), QByteArray("an older side copy"));
    }
    // True in every row, because a copy is there either way: the one just taken or the older one.
    QCOMPARE(test::await(db.hasPreMigrationBackup()), true);
}

void TestSchemaUpgrade::copyMirrorsTheSideFiles()
{
    test::TempDataRoot root;
    const QString path = root.databasePath();
    writeCrashedOlderDatabase(path, 12);
    QVERIFY(QFile::exists(path + "-wal"));
    QVERIFY(!QFile::exists(path + "-shm"));
    // The open changes both files, so their bytes are kept from before it.
    const QByteArray main = bytesOf(path);
    const QByteArray log = bytesOf(path + "-wal");
    // The database has no -shm, so this one belongs to nothing and must be removed from the copy.
    writeBytes(copyOf(path, "-shm"), "stale");

    AppDatabase db;
    QCOMPARE(scalar(db, "PRAGMA user_version").toInt(), 30);
    QCOMPARE(bytesOf(copyOf(path)), main);
    QCOMPARE(bytesOf(copyOf(path, "-wal")), log);
    QVERIFY(!QFile::exists(copyOf(path, "-shm")));
    // The rows that were only in the log were upgraded with the rest.
    QCOMPARE(scalar(db, "SELECT name FROM clients WHERE id = 'k-wal'").toString(), QStringLiteral("Only in the log"));
}

void TestSchemaUpgrade::olderVersionEndsLikeANewFile_data()
{
    QTest::addColumn<int>("version");
    // The versions after which a step adds what the verification pass of every open does
    // not add again, and those where the steps of the second group start.
    for (int version : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 24, 26, 29})
        QTest::newRow(qPrintable(QStringLiteral("version %1").arg(version))) << version;
}

void TestSchemaUpgrade::olderVersionEndsLikeANewFile()
{
    QFETCH(int, version);
    test::TempDataRoot root;
    test::writeOlderDatabase(root.databasePath(), version);
    addBaseRows(root.databasePath());
    {
        AppDatabase db;
        QCOMPARE(scalar(db, "PRAGMA user_version").toInt(), 30);
        // The file is closed and then read through a plain connection, so the checks below see
        // what is stored and not what the application's open would add.
        test::await(db.close());
    }
    auto c = SqlConnection::open(root.databasePath());
    const auto schema = schemaOf(*c);
    // Tables are compared by name first, so that a missing one fails here and not as an empty
    // column list.
    QCOMPARE(schema.keys(), m_newFileSchema.keys());
    for (auto it = m_newFileSchema.begin(); it != m_newFileSchema.end(); ++it)
        QCOMPARE(schema.value(it.key()), it.value());

    // The rows are kept; sort orders were numbered only by the step that added them.
    QCOMPARE(c->scalar("SELECT group_concat(id || ':' || sort_order, ',') FROM "
                       "(SELECT id, sort_order FROM defects ORDER BY id)")
                 .toString(),
             version < 2 ? QStringLiteral("x1:1,x2:2") : QStringLiteral("x1:0,x2:0"));
    const auto company = c->queryOne("SELECT * FROM companies WHERE id = 'c1'");
    QVERIFY(company);
    QCOMPARE(company->text("name"), QStringLiteral("Alfa"));
    // The step that added inn filled it from registration_number.
    QCOMPARE(company->text("inn"), QStringLiteral("7701234567"));
    QCOMPARE(company->text("brand_primary_color"), QStringLiteral("#071B3A"));
    QCOMPARE(c->scalar("SELECT document_number FROM documents WHERE id = 'd1'").toString(), QStringLiteral("DV-1"));
    QCOMPARE(c->scalar("SELECT person_name FROM signatures WHERE id = 's1'").toString(), QStringLiteral("Ivanov"));
    // Pre-existing rows are unsent local rows: no revision, dirty, no outbox entry.
    for (const char *table : {"companies", "clients", "documents", "defects", "signatures"}) {
        // Counts the rows that break the rule, so 0 is right. IS NOT also counts a NULL org_id,
        // while <> would give NULL for it and skip the row.
        QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE rev <> 0 OR dirty <> 1 OR "
                                          "org_id IS NOT 'local-default'")
                               .arg(table))
                     .toInt(),
                 0);
    }
    QCOMPARE(c->scalar("SELECT blob_status FROM signatures WHERE id = 's1'").toString(), QStringLiteral("local"));
    QCOMPARE(c->scalar("SELECT COUNT(*) FROM sync_outbox").toInt(), 0);
    // The defect categories are seeded only where the table had to be made.
    QCOMPARE(c->scalar("SELECT COUNT(*) FROM defect_categories").toInt(), version < 21 ? 12 : 0);
    // These six are there whatever version the file started from, unlike the categories above.
    QCOMPARE(c->scalar("SELECT COUNT(*) FROM repair_object_types WHERE id LIKE 'builtin_repair_object_%'").toInt(), 6);
    QCOMPARE(c->scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
}

void TestSchemaUpgrade::generalPhotoCommentMovesToTheDocument_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("expected"); // documents a..e: general_photo_comment, "<null>" for NULL
    // Document a takes the comment of its first fitting photo, b counts as empty because it holds
    // only spaces, and c keeps its own. Neither d nor e has a photo that counts.
    QTest::newRow("from 24") << 24 << "a=first|b=earlier|c=own|d=<null>|e=<null>";
    // A file at 25 has the move behind it, so nothing changes and b keeps its two spaces.
    QTest::newRow("from 25: already moved") << 25 << "a=<null>|b=  |c=own|d=<null>|e=<null>";
}

void TestSchemaUpgrade::generalPhotoCommentMovesToTheDocument()
{
    QFETCH(int, version);
    QFETCH(QString, expected);
    test::TempDataRoot root;
    test::writeOlderDatabase(root.databasePath(), version);
    {
        // The block closes this connection before the application opens the file.
        auto c = SqlConnection::open(root.databasePath());
        c->exec("INSERT INTO documents (id, document_type, document_number, status, language, general_photo_comment, "
                "created_at, updated_at) VALUES "
                "('a', 'defect_report', '1', 'draft', 'ru', NULL, 't', 't'),"
                "('b', 'defect_report', '2', 'draft', 'ru', '  ', 't', 't'),"
                "('c', 'defect_report', '3', 'draft', 'ru', 'own', 't', 't'),"
                "('d', 'defect_report', '4', 'draft', 'ru', NULL, 't', 't'),"
                "('e', 'defect_report', '5', 'draft', 'ru', NULL, 't', 't');"
                "INSERT INTO document_photos (id, document_id, defect_id, inspection_stage_id, comment, sort_order, "
                "deleted_at, created_at, updated_at) VALUES "
                // a: blank, deleted and defect photos do not count; lowest sort order wins.
                "('a0', 'a', NULL, NULL, ' \t', 0, NULL, 't1', 't1'),"
                "('a1', 'a', NULL, NULL, 'deleted', 0, 'gone', 't1', 't1'),"
                "('a2', 'a', 'x', NULL, 'defect', 0, NULL, 't1', 't1'),"
                "('a3', 'a', NULL, NULL, 'second', 2, NULL, 't1', 't1'),"
                "('a4', 'a', NULL, NULL, 'first', 1, NULL, 't2', 't2'),"
                // b: equal sort order, the earlier photo wins.
                "('b1', 'b', NULL, NULL, 'later', 1, NULL, 't2', 't2'),"
                "('b2', 'b', NULL, NULL, 'earlier', 1, NULL, 't1', 't1'),"
                "('c1', 'c', NULL, NULL, 'other', 0, NULL, 't1', 't1'),"
                // d: only a stage photo; e: no photo at all.
                "('d1', 'd', NULL, 's', 'stage', 0, NULL, 't1', 't1');");
    }
    AppDatabase db;
    QStringList comments;
    // NULL and a blank text are told apart, since b differs from a in just that.
    for (const SqlRow &row : query(db, "SELECT id, general_photo_comment FROM documents ORDER BY id"))
        comments << row.text("id") + "=" +
                        (row.isNull("general_photo_comment") ? QStringLiteral("<null>")
                                                             : row.text("general_photo_comment"));
    QCOMPARE(comments.join('|'), expected);
    // The photographs keep their comments.
    QCOMPARE(scalar(db, "SELECT group_concat(comment, ',') FROM (SELECT comment FROM document_photos ORDER BY id)")
                 .toString(),
             QStringLiteral(" \t,deleted,defect,second,first,later,earlier,other,stage"));
}

void TestSchemaUpgrade::oldRepairObjectSeedsMakeWayForBuiltins_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("oldSeedsLeft");
    QTest::newRow("from 26") << 26 << 0;
    // The test puts in two old seeds itself. From 27 on the step that removes them is not run, so
    // both stay.
    QTest::newRow("from 27: already replaced") << 27 << 2;
}

void TestSchemaUpgrade::oldRepairObjectSeedsMakeWayForBuiltins()
{
    QFETCH(int, version);
    QFETCH(int, oldSeedsLeft);
    test::TempDataRoot root;
    test::writeOlderDatabase(root.databasePath(), version);
    {
        auto c = SqlConnection::open(root.databasePath());
        c->exec("INSERT INTO repair_object_types (id, name, created_at, updated_at) VALUES "
                "('seed_repair_object_type_0', 'Гидроцилиндр', 't', 't'),"
                "('seed_repair_object_type_1', 'Редуктор', 't', 't'),"
                "('u1', 'Лебёдка', 't', 't');");
    }
    AppDatabase db;
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM repair_object_types WHERE id LIKE 'seed_repair_object_type_%'").toInt(),
             oldSeedsLeft);
    // A type with an id of its own is the user's and outlives the exchange of the seeds.
    QCOMPARE(scalar(db, "SELECT name FROM repair_object_types WHERE id = 'u1'").toString(), QStringLiteral("Лебёдка"));
    // rowid order is the order of insertion here, so the first row is the first one seeded.
    const Rows builtins = query(db, "SELECT builtin_key, name, created_at FROM repair_object_types "
                                    "WHERE id LIKE 'builtin_repair_object_%' ORDER BY rowid");
    QCOMPARE(int(builtins.size()), 6);
    QCOMPARE(builtins.front().text("builtin_key"), QStringLiteral("hydraulic_cylinder"));
    // The built-in rows carry a fixed time, not the moment of the upgrade.
    QCOMPARE(builtins.front().text("created_at"), QStringLiteral("2020-01-01T00:00:00.000Z"));
    // table_info lists columns in table order, so back() is the last one: account_user_id has to
    // be at the end of employees.
    QVERIFY(query(db, "PRAGMA table_info(employees)").back().text("name") == QStringLiteral("account_user_id"));
}

void TestSchemaUpgrade::builtInRowsNobodyEditedAreNoEdits()
{
    test::TempDataRoot root;
    test::writeOlderDatabase(root.databasePath(), 29);
    {
        // As an earlier version left them: seeded as unsent edits, and queued by an exchange
        // with another device; one of them renamed by the user.
        auto c = SqlConnection::open(root.databasePath());
        c->exec("INSERT INTO defect_categories (id, name, created_at, updated_at) VALUES "
                "('seed_defect_category_0', 'Механические повреждения', 't0', 't0'),"
                "('seed_defect_category_8', 'Ржавчина', 't0', 't1'),"
                "('u1', 'Своя', 't0', 't0');");
        c->exec("INSERT INTO sync_outbox (id, entity_table, entity_id, operation, created_at) VALUES "
                "('o1', 'defect_categories', 'seed_defect_category_0', 'upsert', 't2'),"
                "('o2', 'defect_categories', 'seed_defect_category_8', 'upsert', 't2'),"
                "('o3', 'repair_object_types', 'builtin_repair_object_gearbox', 'upsert', 't2');");
    }
    AppDatabase db;
    // Just the untouched seed loses its dirty mark. The renamed one and the user's own category
    // still count as edits.
    QCOMPARE(scalar(db, "SELECT group_concat(id || ':' || dirty, ',') FROM "
                        "(SELECT id, dirty FROM defect_categories ORDER BY id)")
                 .toString(),
             QStringLiteral("seed_defect_category_0:0,seed_defect_category_8:1,u1:1"));
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM repair_object_types WHERE dirty <> 0 AND "
                        "id LIKE 'builtin_repair_object_%'")
                 .toInt(),
             0);
    // The queued entries of rows nobody edited, o1 and o3, are gone; o2 stays because its category
    // was renamed.
    QCOMPARE(scalar(db, "SELECT group_concat(id) FROM sync_outbox").toString(), QStringLiteral("o2"));
}

void TestSchemaUpgrade::failedUpgradeKeepsTheOldFileAndItsCopy()
{
    test::TempDataRoot root;
    const QString path = root.databasePath();
    test::writeOlderDatabase(path, 1);
    addBaseRows(path);
    QString before;
    {
        // The step of version 12 fills the new company columns: this company refuses it,
        // after the steps of versions 2 to 11 have run.
        auto c = SqlConnection::open(path);
        // RAISE(ABORT) makes the UPDATE fail with this message, which the test then looks for in
        // the exception.
        c->exec("CREATE TRIGGER refuse_fill BEFORE UPDATE ON companies "
                "BEGIN SELECT RAISE(ABORT, 'company fill refused'); END;");
        // The snapshot includes the trigger, as it lists everything in sqlite_master.
        before = snapshotOf(*c);
    }
    const QByteArray original = bytesOf(path);

    {
        AppDatabase db;
        // QFAIL is reached only if the open succeeds. It returns from the test and throws nothing,
        // so the catch below does not swallow it.
        try {
            test::await(db.instance());
            QFAIL("the upgrade should have failed");
        } catch (const DatabaseException &error) {
            QVERIFY2(error.message().contains("company fill refused"), qPrintable(error.message()));
        }
        QVERIFY(!db.isOpen());
    }
    {
        auto c = SqlConnection::open(path);
        // The steps that had already run are undone with the failed one: same schema text, same
        // rows, still version 1.
        QCOMPARE(snapshotOf(*c), before);
        QCOMPARE(c->scalar("PRAGMA user_version").toInt(), 1);
        // Dropping the trigger lets the upgrade pass and also changes the file, so the second copy
        // can be told from the first.
        c->exec("DROP TRIGGER refuse_fill");
    }
    QCOMPARE(bytesOf(copyOf(path)), original);

    // The next open takes the copy again and runs the whole upgrade.
    const QByteArray mended = bytesOf(path);
    AppDatabase db;
    QCOMPARE(scalar(db, "PRAGMA user_version").toInt(), 30);
    QCOMPARE(scalar(db, "SELECT inn FROM companies WHERE id = 'c1'").toString(), QStringLiteral("7701234567"));
    // The copy equals the mended file and no longer the original, so it was taken again and not
    // left from the failed try.
    QCOMPARE(bytesOf(copyOf(path)), mended);
}

void TestSchemaUpgrade::newerFileIsRefusedUntouched_data()
{
    QTest::addColumn<QString>("version"); // as "PRAGMA user_version" takes it
    QTest::newRow("31") << "31";
    QTest::newRow("1000") << "1000";
    // Stored as 0xFFFFFFFF and read unsigned, so it is refused as newer, not upgraded as older.
    QTest::newRow("negative") << "-1";
}

void TestSchemaUpgrade::newerFileIsRefusedUntouched()
{
    QFETCH(QString, version);
    test::TempDataRoot root;
    const QString path = root.databasePath();
    writeCurrentDatabase(path);
    // The connection is a temporary that closes at the end of this statement, so the row and the
    // version are in the main file when its bytes are read below.
    SqlConnection::open(path)->exec("INSERT INTO clients (id, name, created_at, updated_at) "
                                    "VALUES ('k1', 'Beta', 't', 't'); PRAGMA user_version = " +
                                    version);
    const QByteArray before = bytesOf(path);
    const QStringList files = filesIn(root.path());
    QCOMPARE(files, QStringList{"kelmor_v0_001.sqlite"});

    AppDatabase db;
    // The second try on the same object must be refused as well: the first must not leave a
    // connection that later requests would use.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            test::await(db.instance());
            QFAIL("a newer file should be refused");
        } catch (const DatabaseException &error) {
            QVERIFY2(error.message().contains("newer"), qPrintable(error.message()));
        }
    }
    QVERIFY(!db.isOpen());
    QCOMPARE(bytesOf(path), before);
    // No copy, log or other file has appeared beside the refused one.
    QCOMPARE(filesIn(root.path()), files);
}

void TestSchemaUpgrade::restoreWithoutCopyKeepsTheDatabaseOpen()
{
    test::TempDataRoot root;
    writeCurrentDatabase(root.databasePath());
    AppDatabase db;
    // Opens the database and leaves a row that shows below that it is still the same one.
    exec(db, "INSERT INTO clients (id, name, created_at, updated_at) VALUES ('k1', 'Beta', 't', 't')");
    QCOMPARE(test::await(db.hasPreMigrationBackup()), false);
    // With nothing to restore the answer is false and the database is not closed.
    QCOMPARE(test::await(db.restorePreMigrationBackup()), false);
    QVERIFY(db.isOpen());
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM clients").toInt(), 1);
}

void TestSchemaUpgrade::restorePutsTheCopyBack_data()
{
    QTest::addColumn<bool>("copyHasLog");
    QTest::newRow("copy with its log") << true;
    QTest::newRow("copy without a log") << false;
}

void TestSchemaUpgrade::restorePutsTheCopyBack()
{
    QFETCH(bool, copyHasLog);
    test::TempDataRoot root;
    const QString path = root.databasePath();
    if (copyHasLog) {
        writeCrashedOlderDatabase(path, 12);
    } else {
        test::writeOlderDatabase(path, 12);
        addBaseRows(path);
    }
    AppDatabase db;
    // Written after the upgrade, so the restored file must not have this row.
    exec(db, "INSERT INTO clients (id, name, created_at, updated_at) VALUES ('k-after', 'After', 't', 't')");
    QCOMPARE(QFile::exists(copyOf(path, "-wal")), copyHasLog);
    // A log of the upgraded database that outlived its connection.
    const QByteArray currentLog = bytesOf(path + "-wal");
    QVERIFY(!currentLog.isEmpty());
    // The close removes the log, and the next line puts it back as a leftover. Beside the restored
    // file it would be a log of another database, so the restore has to remove it or replace it
    // with the copy's own.
    test::await(db.close());
    writeBytes(path + "-wal", currentLog);

    QVERIFY(test::await(db.restorePreMigrationBackup()));
    QVERIFY(!db.isOpen());
    // The copy is still in place after the restore; it was not moved.
    QCOMPARE(bytesOf(path), bytesOf(copyOf(path)));
    QCOMPARE(QFile::exists(path + "-wal"), copyHasLog);
    if (copyHasLog)
        QCOMPARE(bytesOf(path + "-wal"), bytesOf(copyOf(path, "-wal")));
    QVERIFY(!QFile::exists(path + "-shm"));
    // Files end in these names while the restore swaps them. None may be left once it has
    // succeeded.
    for (const QString &name : filesIn(root.path()))
        QVERIFY2(!name.endsWith(".incoming") && !name.endsWith(".outgoing"), qPrintable(name));
    // Read from the header without opening the file, since an open would upgrade it.
    QCOMPARE(onDiskUserVersion(path).value_or(-1), 12);

    // The next request opens the restored file and upgrades it again.
    QCOMPARE(scalar(db, "PRAGMA user_version").toInt(), 30);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM clients WHERE id = 'k-after'").toInt(), 0);
    // k-wal was in the log alone, so it comes back only if the copy's log was restored with the
    // file.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM clients WHERE id = 'k-wal'").toInt(), copyHasLog ? 1 : 0);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM documents").toInt(), 1);
    QCOMPARE(scalar(db, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    QVERIFY(test::await(db.hasPreMigrationBackup()));
}

void TestSchemaUpgrade::failedRestoreLeavesTheDatabaseAsItWas()
{
    test::TempDataRoot root;
    const QString path = root.databasePath();
    test::writeOlderDatabase(path, 12);
    addBaseRows(path);
    AppDatabase db;
    test::await(db.instance());
    // A second connection keeps the log alive across the close, with the last change in it.
    auto other = SqlConnection::open(path);
    // SQLite attaches to a file at the first read, so without this query the connection would not
    // yet count as a user of the log.
    QCOMPARE(other->scalar("SELECT COUNT(*) FROM clients").toInt(), 1);
    exec(db, "INSERT INTO clients (id, name, created_at, updated_at) VALUES ('k-after', 'After', 't', 't')");
    const QByteArray copy = bytesOf(copyOf(path));

    // Something in the way of moving the database file aside.
    QVERIFY(QDir(root.path()).mkpath("kelmor_v0_001.sqlite.outgoing/blocker"));
    // Both are read after the insert and before the restore. The log must not be empty, or the
    // test would not show that the last change survives.
    const QByteArray main = bytesOf(path);
    const QByteArray log = bytesOf(path + "-wal");
    QVERIFY(!log.isEmpty());

    QCOMPARE(test::await(db.restorePreMigrationBackup()), false);
    // The restore failed part way, and everything it had touched is back: main file, log and copy
    // have the same bytes as before.
    QCOMPARE(bytesOf(path), main);
    QCOMPARE(bytesOf(path + "-wal"), log);
    QVERIFY(QFile::exists(path + "-shm"));
    QCOMPARE(bytesOf(copyOf(path)), copy);
    // The blocker folder may stay, but no file the restore itself had brought in or moved aside.
    for (const QString &name : filesIn(root.path()))
        QVERIFY2(!name.endsWith(".incoming") && name != "kelmor_v0_001.sqlite-wal.outgoing", qPrintable(name));

    // The current database opens again with its last change.
    QCOMPARE(scalar(db, "PRAGMA user_version").toInt(), 30);
    QCOMPARE(scalar(db, "SELECT name FROM clients WHERE id = 'k-after'").toString(), QStringLiteral("After"));
    // The application's database closes first, then the second connection, both before the data
    // folder goes.
    test::await(db.close());
    other.reset();
}

void TestSchemaUpgrade::aCrashRightAfterTheUpgradeKeepsTheCopy()
{
    test::TempDataRoot root;
    const QString path = root.databasePath();
    test::writeOlderDatabase(path, 24);
    addBaseRows(path);
    QString before;
    {
        // The snapshot is taken through a connection that is closed again before the upgrade
        // starts.
        auto c = SqlConnection::open(path);
        before = snapshotOf(*c);
    }
    // The files as they are the moment the upgrade is committed: what a process killed
    // then leaves behind.
    QTemporaryDir crashed;
    // Copies the whole folder, log and pre-migration copy included. It captures locals by
    // reference, so it has to be unset before they are gone.
    setAfterUpgradeHook([&root, &crashed] {
        for (const QString &name : filesIn(root.path()))
            QFile::copy(root.filePath(name), crashed.filePath(name));
    });
    {
        // Removes the hook however the block is left, also by an exception, so that later opens do
        // not run it. It stands before the database and is destroyed after it.
        const auto removeHook = qScopeGuard([] { setAfterUpgradeHook({}); });
        AppDatabase db;
        test::await(db.instance());
        test::await(db.close());
    }
    const QString left = crashed.filePath(QFileInfo(path).fileName());
    QCOMPARE(onDiskUserVersion(left).value_or(-1), 24); // the upgrade is in the log alone
    // The copy must already be complete on disk at the moment the upgrade is committed.
    const QByteArray copy = bytesOf(copyOf(left));
    QVERIFY(!copy.isEmpty());

    AppDatabase db(AppDatabase::Options{left, {}});
    QCOMPARE(scalar(db, "PRAGMA user_version").toInt(), 30);
    // The header still says 24 while the log says 30. An open that trusted the header would take
    // the upgraded files as a new copy and lose the old data.
    QCOMPARE(bytesOf(copyOf(left)), copy);
    test::await(db.close());
    QVERIFY(test::await(db.restorePreMigrationBackup()));
    auto c = SqlConnection::open(left);
    // After the restore the content is that of the file before its first upgrade.
    QCOMPARE(snapshotOf(*c), before);
}

void TestSchemaUpgrade::twoProcessesOpenAnOlderFileTogether()
{
    // The child is a separate program beside the test. It reports "ready", opens a file when it
    // reads "go", and reports again at the points its options name.
    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/open_database_child");
    test::TempDataRoot root;
    const QString path = root.databasePath();
    test::writeOlderDatabase(path, 24);
    addBaseRows(path);

    // The first open upgrades the file, then stops in its verification pass between reading
    // a table's columns and adding one it found missing.
    QProcess first;
    first.start(child, {path, QStringLiteral("--stop-in-verification")});
    QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
    QVERIFY2(!readUntil(first, "ready").isEmpty(), qPrintable(first.readAllStandardError()));
    first.write("go\n");
    // Waits for the end of the line, so that the whole sentence is there to compare.
    const QByteArray stopped = readUntil(first, "lock\n");
    QVERIFY2(!stopped.isEmpty(), qPrintable(first.readAllStandardError()));
    // It holds the write lock there: another process that added the same column now would
    // make the first one's addition fail with "duplicate column name".
    QCOMPARE(stopped.trimmed(), QByteArray("stopped holding the write lock"));

    // A second open started now waits for the first and both succeed.
    QProcess second;
    second.start(child, {path});
    QVERIFY2(second.waitForStarted(), qPrintable(second.errorString()));
    QVERIFY2(!readUntil(second, "ready").isEmpty(), qPrintable(second.readAllStandardError()));
    // The order matters: the second starts its open while the first still stands with the lock,
    // and only then is the first let go.
    second.write("go\n");
    first.write("go\n");
    for (QProcess *open : {&first, &second}) {
        QVERIFY(open->waitForFinished(120'000));
        // The child ends with 0 when its open succeeded; its error output says why otherwise.
        QVERIFY2(open->exitStatus() == QProcess::NormalExit && open->exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(open->readAllStandardError())));
    }
    QTemporaryDir scratch;
    // Still the file from before the upgrade. The second open found version 30 and did not replace
    // the copy with upgraded data.
    QCOMPARE(versionOfTheCopy(path, scratch.path()), 24);
}

void TestSchemaUpgrade::processesRacingTheOpenAllOpenIt_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("files"); // enough that an open which does not wait fails nearly every run
    QTest::newRow("an older file") << 24 << 20;
    // What a restored backup is: a snapshot taken with VACUUM INTO has no log.
    QTest::newRow("a current file without the log") << 30 << 50;
}

// A second start of the application (a double click) opens the file while the first
// one does: each open waits for the other and then opens it whole.
void TestSchemaUpgrade::processesRacingTheOpenAllOpenIt()
{
    QFETCH(int, version);
    QFETCH(int, files);
    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/open_database_child");
    // The opens meet in a moment that only some starts hit: the processes open many
    // files in turn, all of them starting on each file at once.
    constexpr int kProcesses = 3;
    QTemporaryDir folder;
    const QString original = folder.filePath(QStringLiteral("original.sqlite"));
    // The current version is copied from the ready file; any other is written as an older
    // database.
    if (version == kSchemaVersion) {
        writeCurrentDatabase(original);
    } else {
        test::writeOlderDatabase(original, version);
        addBaseRows(original);
    }
    // Leaves WAL mode, so the file has no log and each copy is whole by itself. The opens then
    // also have to switch it back to WAL, and they do that at the same time.
    SqlConnection::open(original)->exec("PRAGMA journal_mode = DELETE");
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        paths.append(folder.filePath(QStringLiteral("file_%1.sqlite").arg(i)));
        QVERIFY(QFile::copy(original, paths.last()));
    }

    std::vector<std::unique_ptr<QProcess>> opens;
    for (int i = 0; i < kProcesses; ++i) {
        auto open = std::make_unique<QProcess>();
        // Each process gets the whole list of files and opens one for each "go".
        open->start(child, paths);
        QVERIFY2(open->waitForStarted(), qPrintable(open->errorString()));
        // All have started and stand waiting before the first file is handed out, so slow process
        // starts do not spread the opens.
        QVERIFY2(!readUntil(*open, "ready").isEmpty(), qPrintable(open->readAllStandardError()));
        opens.push_back(std::move(open));
    }
    for (const QString &path : paths) {
        // Written out to all at once, not to each when it is waited for.
        for (const auto &open : opens)
            open->write("go\n");
        // write() only fills a buffer; this pushes the line out to the child.
        for (const auto &open : opens)
            QVERIFY(open->waitForBytesWritten(60'000));
        for (const auto &open : opens) {
            // An empty answer means the child ended or stayed silent. Waiting for its end first
            // collects its whole error text.
            if (readUntil(*open, "opened").isEmpty()) {
                open->waitForFinished(60'000);
                QFAIL(qPrintable(QString::fromLocal8Bit(open->readAllStandardError())));
            }
        }
        // Checked after all have opened it, before the next round begins.
        auto opened = SqlConnection::open(path);
        QCOMPARE(opened->scalar("PRAGMA user_version").toInt(), kSchemaVersion);
        QCOMPARE(opened->scalar("PRAGMA journal_mode").toString(), QStringLiteral("wal"));
    }
    for (const auto &open : opens) {
        // After the last file the children end by themselves.
        QVERIFY(open->waitForFinished(60'000));
        QCOMPARE(open->exitCode(), 0);
    }
}

void TestSchemaUpgrade::theCopyKeepsTheWriteLock_data()
{
    QTest::addColumn<bool>("withLog");
    QTest::newRow("in WAL mode") << true;
    QTest::newRow("without the log") << false;
}

// While the open copies an older file aside, no other process may write it: reading the
// file through a second handle of the opening process and closing it would drop the
// process's locks on it.
void TestSchemaUpgrade::theCopyKeepsTheWriteLock()
{
    QFETCH(bool, withLog);
    test::TempDataRoot root;
    const QString path = root.databasePath();
    test::writeOlderDatabase(path, 24);
    addBaseRows(path);
    // Without WAL the locks lie on the database file itself, which is where closing a second
    // handle would drop them.
    if (!withLog)
        SqlConnection::open(path)->exec("PRAGMA journal_mode = DELETE");

    QProcess open;
    open.start(QCoreApplication::applicationDirPath() + QStringLiteral("/open_database_child"),
               {path, QStringLiteral("--stop-after-copy")});
    QVERIFY2(open.waitForStarted(), qPrintable(open.errorString()));
    QVERIFY2(!readUntil(open, "ready").isEmpty(), qPrintable(open.readAllStandardError()));
    open.write("go\n");
    QVERIFY2(!readUntil(open, "copied").isEmpty(), qPrintable(open.readAllStandardError()));

    auto other = SqlConnection::open(path);
    // No waiting: the child holds its lock until it is told to go on, so a timeout would only
    // delay the answer.
    sqlite3_busy_timeout(other->handle(), 0);
    bool wrote = true;
    try {
        // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
        // write. If it succeeds, the COMMIT below gives the lock back.
        other->exec("BEGIN IMMEDIATE");
        other->exec("COMMIT");
    } catch (const DatabaseException &error) {
        wrote = false;
        // Extended result codes keep the plain one in the low byte: 517 & 0xff is 5, SQLITE_BUSY.
        // Any other error is not the lock this test is about.
        QCOMPARE(error.code() & 0xff, SQLITE_BUSY);
    }
    // Closed before the child goes on, so this connection is not in the way of its upgrade.
    other.reset();
    QVERIFY2(!wrote, "another process took the write lock while the copy was taken");

    open.write("go\n");
    QVERIFY(open.waitForFinished(60'000));
    QVERIFY2(open.exitCode() == 0, qPrintable(open.readAllStandardError()));
    QTemporaryDir scratch;
    // The copy holds the old version although the file has been upgraded since.
    QCOMPARE(versionOfTheCopy(path, scratch.path()), 24);
}

// Creates the application object before the tests run; QCoreApplication::applicationDirPath needs
// it to find the child program.
QTEST_MAIN(TestSchemaUpgrade)
#include "test_schema_upgrade.moc"
