#include "core/database/statement_faults.h"

#include "core/database/database_exception.h"

#include <sqlite3.h>

namespace kelmor {

void StatementFaults::failNth(int nth, int code)
{
    m_seen = 0;
    m_fired = false;
    m_code = code;
    m_failAt = nth;
}

void StatementFaults::countOnly()
{
    failNth(0, 0);
}

void StatementFaults::beforeStatement(const QString &sql)
{
    const int seen = ++m_seen;
    if (seen != m_failAt.load())
        return;
    m_fired = true;
    const int code = m_code.load();
    throw DatabaseException(
        QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errstr(code)), sql.left(200)), code);
}

} // namespace kelmor
