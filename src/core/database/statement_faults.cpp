/*
 * Arms one failure, chosen by number or by text, and throws it when that statement is announced.
 */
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
    m_fragment.clear();
}

void StatementFaults::failMatching(const QString &fragment, int skip, int code)
{
    // Statements are numbered from 1, so 0 matches none and the text alone decides.
    failNth(0, code);
    m_fragment = fragment;
    m_matchesLeft = skip + 1;
}

void StatementFaults::countOnly()
{
    failNth(0, 0);
}

void StatementFaults::beforeStatement(const QString &sql)
{
    const int seen = ++m_seen;
    // With a skip of 1, m_matchesLeft goes from 2 to 0 and the second match fails.
    const bool matched = !m_fragment.isEmpty() && sql.contains(m_fragment) && --m_matchesLeft == 0;
    if (!matched && seen != m_failAt.load())
        return;
    m_fired = true;
    const int code = m_code.load();
    throw DatabaseException(
        QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errstr(code)), sql.left(200)), code);
}

} // namespace kelmor
