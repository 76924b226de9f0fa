/*
 * Gathers what identifies the running build into one value and renders it as text. `current` does
 * the reading, and `load` and `versionWithBuild` both go through it, so they agree on each field.
 */
#include "core/release/app_info_service.h"

#include <QCoreApplication>
#include <QStringList>

namespace kelmor {

QString runningPlatform()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    // Any target that is neither Windows nor macOS ends here.
    return QStringLiteral("linux");
#endif
}

QString AppInfo::technicalInfo() const
{
    return QStringList{QStringLiteral("App: ") + appName, QStringLiteral("Version: ") + appVersion,
                       QStringLiteral("Build: ") + buildNumber, QStringLiteral("Platform: ") + platform,
                       QStringLiteral("Build mode: ") + buildMode}
        .join(QLatin1Char('\n'));
}

AppInfo AppInfoService::current()
{
    AppInfo info;
    const QString name = QCoreApplication::applicationName();
    info.appName = name.isEmpty() ? QStringLiteral("Kelmor") : name;
    info.appVersion = QCoreApplication::applicationVersion();
    info.buildNumber = QStringLiteral(KELMOR_BUILD_NUMBER);
    info.platform = runningPlatform();
    info.buildMode = QStringLiteral("release");
    return info;
}

QString AppInfoService::versionWithBuild()
{
    const AppInfo info = current();
    // Version "1.4.0" with build "27" gives "1.4.0+27"; `versionSegments` drops the part from "+"
    // on.
    return info.appVersion + QLatin1Char('+') + info.buildNumber;
}

QCoro::Task<AppInfo> AppInfoService::load() const
{
    // Nothing is awaited, so the result is there without a turn of the event loop.
    co_return current();
}

} // namespace kelmor
