#include "core/database/app_database.h"

#include "core/database/database_diagnostics.h"
#include "core/database/database_files.h"
#include "core/database/pre_migration_backup.h"
#include "core/database/schema.h"
#include "core/database/schema_upgrade.h"
#include "core/storage/app_paths.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace kelmor {

void initDesktopDatabase()
{
    // Initialise the engine once and prove it works by opening an in-memory database.
    sqlite3_initialize();
    auto probe = SqlConnection::open(QStringLiteral(":memory:"));
    probe.reset();
}

AppDatabase::AppDatabase() : AppDatabase(Options{})
{
}

AppDatabase::AppDatabase(Options options) : m_options(std::move(options))
{
    m_thread.setObjectName(QStringLiteral("kelmor-database"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

AppDatabase::~AppDatabase()
{
    m_thread.quit();
    m_thread.wait();
    // The worker has stopped: its state can be released from here.
    m_connection.reset();
    delete m_worker;
}

QString AppDatabase::databasePath() const
{
    if (!m_options.path.isEmpty())
        return m_options.path;
    return QDir(AppPaths::root()).filePath(QString::fromLatin1(kDatabaseFileName));
}

SqlConnection &AppDatabase::requireConnection()
{
    if (!m_connection)
        throw DatabaseException(QStringLiteral("Database is closed"));
    return *m_connection;
}

namespace {

// A file whose schema is newer than this build's was written by a later version of the
// application: it is refused and left exactly as it is.
DatabaseException newerSchema(qint64 version)
{
    return DatabaseException(QStringLiteral("The database file has schema version %1, newer than this version of the "
                                            "application reads (%2)")
                                 .arg(version)
                                 .arg(kSchemaVersion));
}

bool needsUpgrade(qint64 version)
{
    return version >= 1 && version < kSchemaVersion;
}

bool isNewerThanThisBuild(qint64 version)
{
    // SQLite reads the stored version as a signed number: a negative one is no version
    // this build ever wrote either.
    return version > kSchemaVersion || version < 0;
}

} // namespace

void AppDatabase::openOnWorker(const QString &path)
{
    if (m_connection)
        return;
    if (m_options.beforeOpen)
        m_options.beforeOpen();

    // A file of a newer schema is refused before the engine touches it.
    std::optional<qint64> onDisk;
    try {
        onDisk = onDiskUserVersion(path);
    } catch (const DatabaseException &) {
        // Unreadable: the engine reports it below.
    }
    if (onDisk && *onDisk > kSchemaVersion && hasSqliteHeader(path))
        throw newerSchema(*onDisk);

    // The folder may not exist yet (a fresh account, a removed data root): the engine
    // would refuse to create the file, and a retry could never succeed.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw DatabaseException(QStringLiteral("Cannot create the database folder: %1").arg(folder));

    auto connection = SqlConnection::open(path);
    if (m_options.lockWait)
        connection->exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(m_options.lockWait->count()));
    // Configure: foreign keys on every open, before anything else.
    connection->exec(QStringLiteral("PRAGMA foreign_keys = ON"));

    const qint64 stored = connection->scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
    if (isNewerThanThisBuild(stored))
        throw newerSchema(stored);
    if (needsUpgrade(stored)) {
        // The copy is decided and taken under the write lock, by the version as the engine
        // reads it (an upgrade that a crash left in the log alone counts as done), so it
        // always holds the file from before any upgrade, whatever another process does.
        connection->transaction([&] {
            if (needsUpgrade(connection->scalar(QStringLiteral("PRAGMA user_version")).toLongLong()))
                copyBeforeMigration(*connection, path);
        });
    }
    // The file is accepted. In WAL mode an interrupted upgrade never reaches the file itself.
    // A file without the log yet (an older one, a restored backup) is switched under the
    // write lock, which another process opening it at the same moment may hold: the
    // switch waits for it as every other statement of the open does.
    connection->execWaitingForWriteLock(QStringLiteral("PRAGMA journal_mode = WAL"));
    if (stored != kSchemaVersion) {
        connection->transaction(
            [&] {
                const qint64 version = connection->scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
                if (isNewerThanThisBuild(version))
                    throw newerSchema(version);
                if (version == 0)
                    createSchema(*connection);
                else if (version < kSchemaVersion)
                    upgradeSchema(*connection, int(version), kSchemaVersion);
                connection->exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
            },
            "BEGIN EXCLUSIVE");
        runAfterUpgradeHook();
        // After an upgrade, write the new version into the file's header now, for tools
        // that read the header alone.
        if (stored != 0)
            connection->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // Under the write lock: another process that opens the same file meanwhile does not
    // add a column this pass found missing a moment before.
    connection->transaction([&] { verifySchema(*connection); });
    // Only the statements of the callers' work meet the faults, never those of the open.
    connection->setStatementFaults(m_options.statementFaults.get());
    m_connection = std::move(connection);
}

QCoro::Task<> AppDatabase::instance()
{
    for (;;) {
        if (m_hold.isLocked()) {
            auto waiting = m_hold.waitUntilFree();
            co_await std::move(waiting);
        }
        if (m_open)
            co_return;
        if (!m_hasPendingOpen) {
            ++m_openGeneration;
            m_hasPendingOpen = true;
            try {
                const QString path = databasePath();
                m_pendingOpen = submit<void>([this, path] { openOnWorker(path); });
            } catch (...) {
                m_hasPendingOpen = false;
                throw;
            }
        }
        QFuture<void> pending = m_pendingOpen;
        const quint64 generation = m_openGeneration;
        std::exception_ptr failure;
        try {
            co_await pending;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Only the open that is still current may change the state: a close or a
            // newer open since then owns it.
            if (generation == m_openGeneration) {
                m_hasPendingOpen = false;
                m_pendingOpen = QFuture<void>();
            }
            std::rethrow_exception(failure);
        }
        if (generation == m_openGeneration) {
            m_open = true;
            co_return;
        }
        // A close came after this open began (the connection is gone again): look again,
        // waiting for a hold first.
    }
}

void AppDatabase::forgetOpen()
{
    ++m_openGeneration;
    m_hasPendingOpen = false;
    m_pendingOpen = QFuture<void>();
    m_open = false;
}

QCoro::Task<> AppDatabase::close()
{
    forgetOpen();
    QFuture<void> closing = submit<void>([this] { m_connection.reset(); });
    co_await closing;
}

QCoro::Task<> AppDatabase::hold()
{
    return m_hold.lock();
}

void AppDatabase::releaseHold()
{
    m_hold.unlock();
}

QCoro::Task<bool> AppDatabase::hasPreMigrationBackup()
{
    bool exists = false;
    try {
        exists = hasPreMigrationCopy(databasePath());
    } catch (...) {
        exists = false;
    }
    co_return exists;
}

QCoro::Task<bool> AppDatabase::restorePreMigrationBackup()
{
    QString path;
    try {
        path = databasePath();
    } catch (...) {
        co_return false;
    }
    if (!hasPreMigrationCopy(path))
        co_return false;
    // The close and the file work are one job on the worker: an open requested meanwhile
    // is queued behind it and opens the restored file.
    forgetOpen();
    auto restoring = submit<bool>([this, path] {
        m_connection.reset();
        return restorePreMigrationCopy(path);
    });
    bool restored = false;
    try {
        restored = co_await restoring;
    } catch (...) {
        restored = false;
    }
    co_return restored;
}

QCoro::Task<QString> AppDatabase::diagnosticsReport()
{
    bool opened = true;
    QString openFailure;
    try {
        co_await instance();
    } catch (const std::exception &error) {
        opened = false;
        openFailure = QString::fromUtf8(error.what());
    }
    if (!opened)
        co_return QStringLiteral("db_open_failed: ") + openFailure;

    QString report;
    try {
        auto reporting = run([](SqlConnection &connection) { return buildDiagnosticsReport(connection); });
        report = co_await std::move(reporting);
    } catch (const std::exception &error) {
        report = QStringLiteral("db_open_failed: ") + QString::fromUtf8(error.what());
    }
    co_return report;
}

} // namespace kelmor
