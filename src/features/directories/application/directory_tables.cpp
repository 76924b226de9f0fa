#include "features/directories/application/directory_tables.h"

#include "core/common/url_segment.h"
#include "core/l10n/app_localizations.h"

#include <QHash>

namespace kelmor {

const QList<QString> &menuDirectoryTables()
{
    static const QList<QString> tables{QStringLiteral("clients"), QStringLiteral("equipment"),
                                       QStringLiteral("employees"), QStringLiteral("defect_templates"),
                                       QStringLiteral("parts")};
    return tables;
}

QString directoryListTitle(const QString &table)
{
    static const QHash<QString, QString> keys{
        {QStringLiteral("clients"), QStringLiteral("clients")},
        {QStringLiteral("equipment"), QStringLiteral("equipment")},
        {QStringLiteral("employees"), QStringLiteral("employees")},
        {QStringLiteral("defect_templates"), QStringLiteral("defectTemplates")},
        {QStringLiteral("parts"), QStringLiteral("partsCatalog")},
        {QStringLiteral("companies"), QStringLiteral("companies")},
    };
    const auto key = keys.constFind(table);
    return key == keys.constEnd() ? table : AppLocalizations::text(*key);
}

std::optional<QString> directoryExcelType(const QString &table)
{
    if (table == QLatin1String("clients") || table == QLatin1String("equipment") ||
        table == QLatin1String("defect_templates"))
        return table;
    return std::nullopt;
}

bool bulkDeleteNeedsAdministrator(const QString &table)
{
    return table == QLatin1String("clients") || table == QLatin1String("employees");
}

QString directoryListRoute(const QString &table)
{
    return QStringLiteral("/directory/") + urlSegment(table);
}

QString directoryNewRoute(const QString &table)
{
    return directoryListRoute(table) + QStringLiteral("/new");
}

QString directoryEditRoute(const QString &table, const QString &id)
{
    return directoryListRoute(table) + QLatin1Char('/') + urlSegment(id) + QStringLiteral("/edit");
}

} // namespace kelmor
