#pragma once

#include <QString>

namespace kelmor {

class Providers;
class RouteTable;

// Adds the account routes with their screens: "/auth/welcome", "/auth/change-password",
// "/auth/join" (the pending memberships come as the navigation's extra value; over the
// sync settings "?from=settings", with a tax number for the request "&inn="),
// "/settings/sync", "/settings/sync/register", "/review" and "/settings/local-sync"; and
// "/auth/companies" and "/auth/companies/add", which only lead to the company list and form.
void addAccountRoutes(RouteTable &table, Providers &providers);
// The review queue's title of a document type by its stored value (an unknown value
// reads as a defect report).
QString reviewDocumentTitle(const QString &storedType);

} // namespace kelmor
