/*
 * Packs memberships into a QVariant for navigation and unpacks them again; both directions must
 * use the same two map keys, or the fields come back empty.
 */
#include "features/sync/presentation/pending_memberships_argument.h"

#include <QVariantMap>

namespace kelmor {

QVariant pendingMembershipsArgument(const QList<PendingMembership> &memberships)
{
    QVariantList list;
    for (const PendingMembership &membership : memberships)
        list.append(QVariantMap{{QStringLiteral("name"), membership.name},
                                {QStringLiteral("role_label"), membership.roleLabel}});
    return list;
}

QList<PendingMembership> pendingMembershipsFromArgument(const QVariant &argument)
{
    QList<PendingMembership> memberships;
    if (argument.typeId() != QMetaType::QVariantList)
        return memberships;
    for (const QVariant &item : argument.toList()) {
        // One item of another type is skipped alone and the maps around it are kept; a missing key
        // gives an empty string.
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap map = item.toMap();
        memberships.append({map.value(QStringLiteral("name")).toString(), map.value(QStringLiteral("role_label")).toString()});
    }
    return memberships;
}

} // namespace kelmor
