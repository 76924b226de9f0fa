#pragma once

#include "core/database/sql_connection.h"

#include <QString>

namespace kelmor {

// Sets one of the connection's pragmas for the length of a scope and puts the value it
// had back at its end, so that the work after the scope runs under the usual setting.
// The name and value are the caller's constants, never outside input.
class ScopedPragma {
public:
    ScopedPragma(SqlConnection &connection, const QString &name, const QString &value);
    ScopedPragma(const ScopedPragma &) = delete;
    ScopedPragma &operator=(const ScopedPragma &) = delete;
    ~ScopedPragma();

private:
    SqlConnection &m_connection;
    QString m_name;
    QString m_kept;
};

} // namespace kelmor
