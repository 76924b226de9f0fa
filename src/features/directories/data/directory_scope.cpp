#include "features/directories/data/directory_scope.h"

#include "core/settings/setting_keys.h"
#include "core/settings/settings_table.h"
#include "core/sync/row_organisation.h"

namespace kelmor {
namespace {

const QString kDemoColumn = QStringLiteral("is_demo");

std::optional<QString> workingOrganisationIn(SqlConnection &connection)
{
    return organisationOfValue(
        readSettingIn(connection, QString::fromLatin1(setting_keys::kSyncOrgId)).value_or(QString()));
}

// Whether the row `id` of `table` (a synchronised table) is demo data.
bool isDemoRowIn(SqlConnection &connection, const QString &table, const QString &id)
{
    if (!connection.hasColumn(table, kDemoColumn))
        return false;
    return connection.scalar(QStringLiteral("SELECT is_demo FROM %1 WHERE id = ?").arg(table), {id}).toLongLong() == 1;
}

} // namespace

DirectoryScope::DirectoryScope(Kind kind, QString table, QString id)
    : m_kind(kind), m_table(std::move(table)), m_id(std::move(id))
{
}

DirectoryScope DirectoryScope::device()
{
    return DirectoryScope(Kind::Device);
}

DirectoryScope DirectoryScope::namedBy(QString table, QString id)
{
    return DirectoryScope(Kind::NamedBy, std::move(table), std::move(id));
}

DirectoryScope DirectoryScope::everyRow()
{
    return DirectoryScope(Kind::EveryRow);
}

std::optional<QString> DirectoryScope::organisationIn(SqlConnection &connection) const
{
    switch (m_kind) {
    case Kind::EveryRow:
        return std::nullopt;
    case Kind::Device:
        return workingOrganisationIn(connection);
    case Kind::NamedBy:
        break;
    }
    // Refuses a table that is not synchronised before its name reaches any SQL text.
    const std::optional<QString> organisation = rowOrganisationIn(connection, m_table, m_id);
    return organisation ? organisation : workingOrganisationIn(connection);
}

QString DirectoryScope::conditionIn(SqlConnection &connection, const QString &table, const QString &alias,
                                    SqlParams &params) const
{
    const std::optional<QString> organisation = organisationIn(connection);
    // The device's lists while it works for no organisation: no organisation's row is another's.
    if (m_kind == Kind::EveryRow || (m_kind == Kind::Device && !organisation))
        return QStringLiteral("1");
    params.append(organisation ? QVariant(*organisation) : QVariant());
    QString condition = mayJoinOrganisationSql(table, alias);
    if (m_kind == Kind::NamedBy && connection.hasColumn(table, kDemoColumn) && !isDemoRowIn(connection, m_table, m_id))
        condition += QStringLiteral(" AND %1.is_demo IS NOT 1").arg(alias);
    return condition;
}

} // namespace kelmor
