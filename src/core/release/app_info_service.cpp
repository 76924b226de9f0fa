#include "core/release/app_info_service.h"

#include <QCoreApplication>
#include <QStringList>

namespace kelmor {

QString AppInfo::technicalInfo() const
{
    return QStringList{QStringLiteral("App: ") + appName, QStringLiteral("Version: ") + appVersion,
                       QStringLiteral("Build: ") + buildNumber, QStringLiteral("Platform: ") + platform,
                       QStringLiteral("Build mode: ") + buildMode}
        .join(QLatin1Char('\n'));
}

QCoro::Task<AppInfo> AppInfoService::load() const
{
    AppInfo info;
    const QString name = QCoreApplication::applicationName();
    info.appName = name.isEmpty() ? QStringLiteral("Kelmor") : name;
    info.appVersion = QCoreApplication::applicationVersion();
    info.buildNumber = QStringLiteral(KELMOR_BUILD_NUMBER);
    info.platform = QStringLiteral("windows");
    info.buildMode = QStringLiteral("release");
    co_return info;
}

} // namespace kelmor
