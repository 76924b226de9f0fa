#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <stdexcept>

namespace kelmor {

class AppDatabase;

// A failure to reach the local database at start-up. `code` is "DATABASE_TIMEOUT" or
// "DATABASE_FAILED"; the cause is kept as it was caught.
class LocalAccessException : public std::runtime_error {
public:
    LocalAccessException(QString code, QString causeText, std::exception_ptr cause = {});

    const QString &code() const { return m_code; }
    std::exception_ptr cause() const { return m_cause; }

private:
    QString m_code;
    std::exception_ptr m_cause;
};

// Waits for the local database at start-up.
class LocalAccessRepository {
public:
    static constexpr std::chrono::milliseconds kDefaultLimit{25'000};

    explicit LocalAccessRepository(AppDatabase &database, std::chrono::milliseconds limit = kDefaultLimit)
        : m_database(database), m_limit(limit)
    {
    }

    // Completes when the database is open; throws LocalAccessException otherwise. The
    // limit does not cancel the open: it stays pending and shared.
    QCoro::Task<> ensureDatabaseReady();

    AppDatabase &database() { return m_database; }
    void setLimit(std::chrono::milliseconds limit) { m_limit = limit; }

private:
    AppDatabase &m_database;
    std::chrono::milliseconds m_limit;
};

} // namespace kelmor
