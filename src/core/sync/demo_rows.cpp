/*
 * Builds an SQL expression that climbs from a row to the nearest holder with a demo mark, and
 * evaluates it for single rows. The climb follows the holders declared in `sharingOf`.
 */
#include "core/sync/demo_rows.h"

#include "core/database/sql_connection.h"
#include "core/sync/synced_tables.h"
#include "core/sync/table_sharing.h"

#include <stdexcept>

namespace kelmor {
namespace {

// The demo mark of the row aliased `alias` as SQL; the holders' aliases are derived from
// `alias`, so nested lookups never shadow each other.
QString markSql(const QString &table, const QString &alias)
{
    const TableSharing &sharing = sharingOf(table);
    if (sharing.demoFlag)
        return QStringLiteral("(%1.is_demo = 1)").arg(alias);
    if (!sharing.holder)
        return QStringLiteral("0");
    const QString holderAlias = alias + QStringLiteral("_d");
    // For `photo_annotations` aliased `r` the lookup goes through `document_photos r_d` to
    // `documents r_d_d`, where `r_d_d.is_demo` ends it. COALESCE turns a missing holder row into
    // 0, so an orphan is not a demo row.
    return QStringLiteral("COALESCE((SELECT %1 FROM %2 %3 WHERE %3.id = %4.%5), 0)")
        .arg(markSql(sharing.holder->table, holderAlias), sharing.holder->table, holderAlias, alias,
             sharing.holder->column);
}

} // namespace

QString demoRowSql(const QString &table, const QString &alias)
{
    if (!isSyncedTable(table))
        throw std::invalid_argument("Not a synchronised table");
    return markSql(table, alias);
}

bool isDemoRowIn(SqlConnection &connection, const QString &table, const QString &id)
{
    const QVariant demo = connection.scalar(
        QStringLiteral("SELECT %1 FROM %2 r WHERE r.id = ?").arg(demoRowSql(table, QStringLiteral("r")), table), {id});
    return demo.isValid() && demo.toLongLong() != 0;
}

bool hangsOffDemoRowIn(SqlConnection &connection, const QString &table, const QString &holderId)
{
    if (!isSyncedTable(table))
        return false;
    const TableSharing &sharing = sharingOf(table);
    // Documents and employees have both a mark and a holder; their mark wins, so one under a demo
    // company is not a demo row by that alone.
    if (sharing.demoFlag || !sharing.holder || holderId.isEmpty())
        return false;
    return isDemoRowIn(connection, sharing.holder->table, holderId);
}

} // namespace kelmor
