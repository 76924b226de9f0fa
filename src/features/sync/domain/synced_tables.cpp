/*
 * Answers where a table stands in the dependency order and which row its own rows hang from.
 */
#include "features/sync/domain/synced_tables.h"

namespace kelmor {

int dependencyPosition(const QString &table)
{
    const qsizetype position = syncedTables().indexOf(table);
    // An unknown table gets the size of the list, one past the last position; orderedByDependency
    // keeps an extra group for exactly that index.
    return position < 0 ? int(syncedTables().size()) : int(position);
}

std::optional<ParentLink> parentLinkOf(const QString &table)
{
    static const QStringList documentChildren{
        QStringLiteral("defects"),
        QStringLiteral("inspection_stages"),
        QStringLiteral("document_photos"),
        QStringLiteral("signatures"),
        QStringLiteral("generated_files"),
        QStringLiteral("work_order_operations"),
        QStringLiteral("work_order_cost_lines"),
        QStringLiteral("work_order_materials"),
        QStringLiteral("work_order_periods"),
    };
    if (documentChildren.contains(table))
        return ParentLink{QStringLiteral("document_id"), QStringLiteral("documents")};
    // Links can chain: an annotation leads to a photo, whose own link leads to a document.
    if (table == QLatin1String("photo_annotations"))
        return ParentLink{QStringLiteral("photo_id"), QStringLiteral("document_photos")};
    return std::nullopt;
}

} // namespace kelmor
