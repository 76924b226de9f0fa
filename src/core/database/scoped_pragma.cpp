#include "core/database/scoped_pragma.h"

#include <QLoggingCategory>

namespace kelmor {

namespace {
Q_LOGGING_CATEGORY(lcPragma, "kelmor.database")
}

ScopedPragma::ScopedPragma(SqlConnection &connection, const QString &name, const QString &value)
    : m_connection(connection), m_name(name),
      m_kept(connection.scalar(QStringLiteral("PRAGMA %1").arg(name)).toString())
{
    m_connection.exec(QStringLiteral("PRAGMA %1 = %2").arg(m_name, value));
}

ScopedPragma::~ScopedPragma()
{
    try {
        m_connection.exec(QStringLiteral("PRAGMA %1 = %2").arg(m_name, m_kept));
    } catch (const std::exception &error) {
        // A pragma is set outside a transaction and does not fail on a sound connection;
        // should it, the connection works on under the scope's value.
        qCWarning(lcPragma) << "could not put back PRAGMA" << m_name << error.what();
    }
}

} // namespace kelmor
