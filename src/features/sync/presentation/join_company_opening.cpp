#include "features/sync/presentation/join_company_opening.h"

#include "core/routing/route_match.h"

#include <QRegularExpression>

namespace kelmor {
namespace {

const QString kFromSettings = QStringLiteral("settings");

QString innDigits(const QString &text)
{
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // As many as the field takes.
    return digits.left(12);
}

} // namespace

QString joinCompanyFromSettingsLocation(const QString &inn)
{
    const QString digits = innDigits(inn);
    QString location = QStringLiteral("/auth/join?from=") + kFromSettings;
    if (!digits.isEmpty())
        location += QStringLiteral("&inn=") + digits;
    return location;
}

JoinCompanyOpening joinCompanyOpening(const RouteMatch &match)
{
    return {match.queryValue(QStringLiteral("from")) == kFromSettings,
            innDigits(match.queryValue(QStringLiteral("inn")).value_or(QString()))};
}

} // namespace kelmor
