#pragma once

#include "core/common/async_lock.h"
#include "core/database/database_exception.h"
#include "core/database/sql_connection.h"
#include "core/database/statement_faults.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QThread>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace kelmor {

// The file name of the database inside the data root.
inline constexpr auto kDatabaseFileName = "kelmor_v0_001.sqlite";

// Loads the SQLite engine for the process once, before anything opens a database.
void initDesktopDatabase();

// Owner of the one SQLite connection of the process.
//
// The connection lives on a worker thread of its own. Every call is a closure that
// runs there, in the order the calls were made, and is awaited as a QCoro::Task on
// the caller's event loop. `run` gives the closure the connection; `transaction`
// wraps it in BEGIN IMMEDIATE / COMMIT, rolling back when it throws. A closure never
// awaits: a transaction is one synchronous closure, so none stays open across an await.
//
// The file is opened on the first request; callers that arrive while it opens share
// that one open. A failed open is forgotten, so that the next request opens afresh.
// An open creates a missing file, upgrades a file of an older schema (after copying it
// aside, see pre_migration_backup.h) and refuses, untouched, a file of a newer schema.
class AppDatabase : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The database file; empty means kDatabaseFileName inside the data root (AppPaths).
        QString path;
        // Runs on the worker right before each open; a test seam to slow an open down
        // or make it fail by throwing.
        std::function<void()> beforeOpen;
        // A test seam: counts the statements run once the file is open and fails the
        // armed one (see StatementFaults). Null in the application.
        std::shared_ptr<StatementFaults> statementFaults;
        // How long a statement waits for a lock another process holds; the connection's
        // own limit when empty. A test seam for opens that race on a loaded machine.
        std::optional<std::chrono::milliseconds> lockWait;
    };

    AppDatabase();
    explicit AppDatabase(Options options);
    ~AppDatabase() override;

    // Completes when the connection is open; throws the open's failure.
    QCoro::Task<> instance();

    // Runs `fn(SqlConnection&)` on the worker once the database is open.
    template <typename Fn>
    auto run(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn &, SqlConnection &>>;

    // Runs `fn(SqlConnection&)` inside one transaction on the worker.
    template <typename Fn>
    auto transaction(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn &, SqlConnection &>>;

    // Forgets the pending open and closes the connection when one is open. Work queued
    // before the close still runs first; the next request opens the file again.
    QCoro::Task<> close();

    // Keeps every request that comes later waiting until `releaseHold`, so that the
    // holder can close the database and replace its files while nothing opens them.
    // Work queued before still runs first. Completes once no other holder has it.
    QCoro::Task<> hold();
    void releaseHold();
    // How many requests (and later holders) wait for the hold to be let go.
    int waitingForHold() const { return m_hold.waiters(); }

    // A plain-text self-check of the database for the support screens; never fails.
    QCoro::Task<QString> diagnosticsReport();

    // Whether a copy of the database taken before its last schema upgrade exists; false
    // on any failure.
    QCoro::Task<bool> hasPreMigrationBackup();
    // Closes the connection and puts that copy back in place of the database's files.
    // False, and nothing changed, when there is no copy; false after any failure, with the
    // database's files as they were (the next request opens them again). Never throws.
    QCoro::Task<bool> restorePreMigrationBackup();

    // The path that the next open uses.
    QString databasePath() const;
    bool isOpen() const { return m_open; }

private:
    template <typename R, typename Job>
    QFuture<R> submit(Job job);
    SqlConnection &requireConnection();
    void openOnWorker(const QString &path);
    // Caller side of a close: the pending open and the open state are forgotten.
    void forgetOpen();

    Options m_options;
    QThread m_thread;
    QObject *m_worker = nullptr; // lives on m_thread
    // Worker-side state.
    std::unique_ptr<SqlConnection> m_connection;
    // Caller-side state (the thread that created the owner).
    QFuture<void> m_pendingOpen;
    bool m_hasPendingOpen = false;
    bool m_open = false;
    quint64 m_openGeneration = 0;
    AsyncLock m_hold;
};

// Finishes a job's future with an error when the job is dropped without running (the
// worker stopped with it still queued): a merely cancelled future holds no result, and the
// awaiting caller would read one that is not there.
template <typename R>
struct FinishUnrunJob {
    std::shared_ptr<QPromise<R>> promise = std::make_shared<QPromise<R>>();
    bool ran = false;
    ~FinishUnrunJob()
    {
        if (ran)
            return;
        promise->setException(std::make_exception_ptr(DatabaseException(QStringLiteral("Database worker is gone"))));
        promise->finish();
    }
};

template <typename R, typename Job>
QFuture<R> AppDatabase::submit(Job job)
{
    auto pending = std::make_shared<FinishUnrunJob<R>>();
    QFuture<R> future = pending->promise->future();
    pending->promise->start();
    // If the worker refuses the job, dropping `pending` below finishes the future with the error.
    QMetaObject::invokeMethod(
        m_worker,
        [pending, job = std::move(job)]() mutable {
            pending->ran = true;
            QPromise<R> &promise = *pending->promise;
            try {
                if constexpr (std::is_void_v<R>) {
                    job();
                } else {
                    promise.addResult(job());
                }
            } catch (...) {
                promise.setException(std::current_exception());
            }
            promise.finish();
        },
        Qt::QueuedConnection);
    return future;
}

template <typename Fn>
auto AppDatabase::run(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn &, SqlConnection &>>
{
    using R = std::invoke_result_t<Fn &, SqlConnection &>;
    co_await instance();
    auto future = submit<R>([this, fn = std::move(fn)]() mutable -> R { return fn(requireConnection()); });
    if constexpr (std::is_void_v<R>) {
        co_await future;
    } else {
        R result = co_await future;
        co_return result;
    }
}

template <typename Fn>
auto AppDatabase::transaction(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn &, SqlConnection &>>
{
    using R = std::invoke_result_t<Fn &, SqlConnection &>;
    co_await instance();
    auto future = submit<R>([this, fn = std::move(fn)]() mutable -> R {
        SqlConnection &connection = requireConnection();
        return connection.transaction([&]() -> R { return fn(connection); });
    });
    if constexpr (std::is_void_v<R>) {
        co_await future;
    } else {
        R result = co_await future;
        co_return result;
    }
}

} // namespace kelmor
