#pragma once

#include <QString>

namespace kelmor {

class Providers;
class RouteTable;

// Gives the account routes their screens: "/auth/welcome", "/auth/change-password",
// "/auth/join" (the pending memberships come as the navigation's extra value) and
// "/settings/sync", "/settings/sync/register", "/review" and "/settings/local-sync".
void addAccountScreens(RouteTable &table, Providers &providers);
// The review queue's title of a document type by its stored value (an unknown value
// reads as a defect report).
QString reviewDocumentTitle(const QString &storedType);

} // namespace kelmor
