#pragma once

#include <QCoro/QCoroTask>

#include <QString>

namespace kelmor {

// What identifies the running build: shown and copied on the about screen and written
// into feedback exports.
struct AppInfo {
    QString appName;
    QString appVersion;
    QString buildNumber;
    QString platform;
    QString buildMode;

    // Five lines ("App: ...", "Version: ...", "Build: ...", "Platform: ...",
    // "Build mode: ..."), without a line feed after the last.
    QString technicalInfo() const;

    bool operator==(const AppInfo &) const = default;
};

// The system the application runs on, as every screen and exported file names it:
// "windows", "macos" or "linux".
QString runningPlatform();

// Reads the application's name and version as the application reports them at each
// call, the build number the build was configured with, the running platform and the
// fixed build mode ("release") of a published build.
class AppInfoService {
public:
    QCoro::Task<AppInfo> load() const;

    static AppInfo current();
    // The version, "+" and the build number, as other devices are told it.
    static QString versionWithBuild();
};

} // namespace kelmor
