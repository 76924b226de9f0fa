#pragma once

#include <QString>

namespace kelmor {

struct RouteMatch;

// How "/auth/join" was opened. After a sign-in on the welcome screen (or the password
// change) it replaces every page; from the sync settings it is pushed over them,
// "/auth/join?from=settings", and may carry a tax number for the request ("&inn=...").
struct JoinCompanyOpening {
    // Stands over the sync settings: a back arrow, and every way out leads back there.
    bool overSyncSettings = false;
    // Typed into the request by tax number, digits only; empty for none.
    QString inn;
};

// The location that pushes the join screen over the sync settings, its request filled
// with the digits of `inn` when it has any.
QString joinCompanyFromSettingsLocation(const QString &inn = QString());
JoinCompanyOpening joinCompanyOpening(const RouteMatch &match);

} // namespace kelmor
