#include "core/sync/row_organisation.h"

#include "core/database/sql_connection.h"
#include "core/sync/synced_tables.h"
#include "core/sync/table_sharing.h"

#include <stdexcept>

namespace kelmor {
namespace {

const QString kLocalDefault = QStringLiteral("local-default");

// The row's own organisation, NULL when it carries none.
QString ownOrganisationSql(const QString &alias)
{
    return QStringLiteral("NULLIF(NULLIF(%1.org_id, ''), '%2')").arg(alias, kLocalDefault);
}

// The organisation of the row aliased `alias` as an SQL value, NULL when nobody's. The
// holders' aliases are derived from `alias`, so nested lookups never shadow each other.
QString organisationSql(const QString &table, const QString &alias)
{
    const QString own = ownOrganisationSql(alias);
    const std::optional<TableSharing::Holder> &holder = sharingOf(table).holder;
    if (!holder)
        return own;
    const QString holderAlias = alias + QStringLiteral("_h");
    return QStringLiteral("COALESCE(%1, (SELECT %2 FROM %3 %4 WHERE %4.id = %5.%6))")
        .arg(own, organisationSql(holder->table, holderAlias), holder->table, holderAlias, alias, holder->column);
}

} // namespace

bool hangsOffAnotherRow(const QString &table)
{
    return isSyncedTable(table) && sharingOf(table).holder.has_value();
}

std::optional<QString> organisationOfValue(const QString &stored)
{
    if (stored.isEmpty() || stored == kLocalDefault)
        return std::nullopt;
    return stored;
}

bool mayJoinOrganisation(const std::optional<QString> &rowOrganisation, const std::optional<QString> &organisation)
{
    return !rowOrganisation || rowOrganisation == organisation;
}

QString rowOrganisationSql(const QString &table, const QString &alias)
{
    if (!isSyncedTable(table))
        throw std::invalid_argument("Not a synchronised table");
    return organisationSql(table, alias);
}

QString mayJoinOrganisationSql(const QString &table, const QString &alias)
{
    if (!isSyncedTable(table))
        throw std::invalid_argument("Not a synchronised table");
    // One evaluation of the lookup: nobody's rows read as '', which never is an organisation.
    return QStringLiteral("IFNULL(%1, '') IN ('', ?)").arg(organisationSql(table, alias));
}

void claimUnsentRowsIn(SqlConnection &connection, const QString &organisation)
{
    for (const QString &table : syncedTables()) {
        if (hangsOffAnotherRow(table))
            continue;
        connection.execute(QStringLiteral("UPDATE %1 SET org_id = ?1 WHERE (org_id IS NULL OR org_id IN ('', '%2')) "
                                          "AND id IN (SELECT entity_id FROM sync_outbox WHERE entity_table = ?2)")
                               .arg(table, kLocalDefault),
                           {organisation, table});
    }
    // Then the rows that hang off nothing that leads to one (a document made before any
    // company was): what they name from now on is this organisation's, so they stay its.
    for (const QString &table : syncedTables()) {
        if (!hangsOffAnotherRow(table))
            continue;
        connection.execute(QStringLiteral("UPDATE %1 SET org_id = ?1 WHERE id IN (SELECT r.id FROM %1 r WHERE %2 IS NULL "
                                          "AND r.id IN (SELECT entity_id FROM sync_outbox WHERE entity_table = ?2))")
                               .arg(table, organisationSql(table, QStringLiteral("r"))),
                           {organisation, table});
    }
}

std::optional<QString> rowOrganisationIn(SqlConnection &connection, const QString &table, const QString &id)
{
    if (!isSyncedTable(table))
        throw std::invalid_argument("Not a synchronised table");
    const QVariant organisation =
        connection.scalar(QStringLiteral("SELECT %1 FROM %2 r WHERE r.id = ?").arg(organisationSql(table, QStringLiteral("r")), table),
                          {id});
    if (!organisation.isValid() || organisation.isNull())
        return std::nullopt;
    return organisationOfValue(organisation.toString());
}

} // namespace kelmor
