/*
 * Writes and reads the query of the join screen's location; both directions share the `from`
 * marker and the same trimming of the tax number.
 */
#include "features/sync/presentation/join_company_opening.h"

#include "core/database/tax_numbers.h"
#include "core/routing/route_match.h"

namespace kelmor {
namespace {

const QString kFromSettings = QStringLiteral("settings");

// The digits of a tax number handed over, as many as the field takes.
QString digitsForTheField(const QString &text)
{
    // Text that yields no digits becomes an empty string; a longer run is cut to its first 12.
    return innDigits(text).value_or(QString()).left(12);
}

} // namespace

QString joinCompanyFromSettingsLocation(const QString &inn)
{
    const QString digits = digitsForTheField(inn);
    QString location = QStringLiteral("/auth/join?from=") + kFromSettings;
    if (!digits.isEmpty())
        location += QStringLiteral("&inn=") + digits;
    return location;
}

JoinCompanyOpening joinCompanyOpening(const RouteMatch &match)
{
    // An absent `from` compares unequal, so the screen then opens as after a sign-in.
    return {match.queryValue(QStringLiteral("from")) == kFromSettings,
            digitsForTheField(match.queryValue(QStringLiteral("inn")).value_or(QString()))};
}

} // namespace kelmor
