#include "core/database/app_database.h"

#include "core/database/database_diagnostics.h"
#include "core/database/schema.h"
#include "core/database/schema_upgrade.h"
#include "core/storage/app_paths.h"

#include <QDir>

#include <sqlite3.h>

namespace kelmor {

void initDesktopDatabase()
{
    // Initialise the engine once and prove it works by opening an in-memory database.
    sqlite3_initialize();
    auto probe = SqlConnection::open(QStringLiteral(":memory:"));
    probe.reset();
}

AppDatabase::AppDatabase() : AppDatabase(Options{}) {}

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

void AppDatabase::openOnWorker(const QString &path)
{
    if (m_connection)
        return;
    if (m_options.beforeOpen)
        m_options.beforeOpen();

    backupBeforeMigration(path);
    auto connection = SqlConnection::open(path);
    // Configure: foreign keys on every open, before anything else.
    connection->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    connection->exec(QStringLiteral("PRAGMA journal_mode = WAL"));

    const int stored = int(connection->scalar(QStringLiteral("PRAGMA user_version")).toLongLong());
    if (stored != kSchemaVersion) {
        connection->transaction(
            [&] {
                const int version = int(connection->scalar(QStringLiteral("PRAGMA user_version")).toLongLong());
                if (version == 0)
                    createSchema(*connection);
                else if (version < kSchemaVersion)
                    upgradeSchema(*connection, version, kSchemaVersion);
                connection->exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
            },
            "BEGIN EXCLUSIVE");
    }
    verifySchema(*connection);
    m_connection = std::move(connection);
}

QCoro::Task<> AppDatabase::instance()
{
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
    // Only the open that is still current may change the state: a close or a newer
    // open since then owns it.
    if (generation == m_openGeneration) {
        if (failure) {
            m_hasPendingOpen = false;
            m_pendingOpen = QFuture<void>();
        } else {
            m_open = true;
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> AppDatabase::close()
{
    ++m_openGeneration;
    m_hasPendingOpen = false;
    m_pendingOpen = QFuture<void>();
    m_open = false;
    QFuture<void> closing = submit<void>([this] { m_connection.reset(); });
    co_await closing;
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
