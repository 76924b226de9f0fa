#pragma once

#include "features/sync/domain/sync_dtos.h"

#include <QList>
#include <QVariant>

namespace kelmor {

// The pending memberships handed to "/auth/join" as the navigation's extra value: a list
// of maps with "name" and "role_label". Anything else reads as no memberships.
QVariant pendingMembershipsArgument(const QList<PendingMembership> &memberships);
QList<PendingMembership> pendingMembershipsFromArgument(const QVariant &argument);

} // namespace kelmor
