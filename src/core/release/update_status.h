#pragma once

#include <QString>

#include <optional>

namespace kelmor {

// The outcome of one update check.
struct UpdateStatus {
    // The running version (without the build number).
    QString current;
    // The published Windows version; none when the feed names none or the check failed.
    std::optional<QString> latest;
    // The release notes; "" when the feed has none or the check failed.
    QString notes;
    // The download page as the feed gives it (the service's "/download" when it gives
    // none); "" when the check failed. Open it only through `downloadPageUrl`.
    QString page;
    // The feed was fetched with status 200 and read; false for every failure.
    bool checked = false;

    // A published version newer than the running one.
    bool updateAvailable() const;

    // What a check that could not fetch or read the feed reports.
    static UpdateStatus failed(QString current);

    bool operator==(const UpdateStatus &) const = default;
};

} // namespace kelmor
