#pragma once

#include <QString>

#include <stdexcept>

namespace kelmor {

// A failure reported by the SQLite engine or by the database owner. `code` is the
// engine's result code (0 when the failure did not come from the engine).
class DatabaseException : public std::runtime_error {
public:
    explicit DatabaseException(const QString &message, int code = 0)
        : std::runtime_error(message.toStdString()), m_code(code)
    {
    }

    int code() const { return m_code; }
    QString message() const { return QString::fromStdString(what()); }

private:
    int m_code;
};

} // namespace kelmor
