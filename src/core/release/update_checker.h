#pragma once

#include "core/release/update_status.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <chrono>
#include <functional>

namespace kelmor {

// The version of the running application could not be read.
class AppVersionUnavailableError : public std::runtime_error {
public:
    AppVersionUnavailableError();
};

// Asks the company service whether a newer Windows build is published: a GET of the
// service address + "/download/latest.json" through the process's HTTP client. It only
// reads the feed; nothing is downloaded or run. Holds no state between checks.
class UpdateChecker {
public:
    struct Options {
        // The built-in service address (never the user's sync server), read at each check.
        std::function<QString()> serviceBaseUrl;
        // The running version; by default the application's version.
        std::function<QString()> currentVersion;
        // The whole call, from sending to the last byte.
        std::chrono::milliseconds timeout{8'000};
        // A longer answer is not a feed.
        qint64 maxAnswerBytes = 256 * 1024;
    };

    explicit UpdateChecker(Options options);

    // Every failure after the version is read (no answer, time-out, a status other than
    // 200, an answer that is not a JSON object, a key of the wrong kind) gives a status
    // with `checked` false; only an unreadable running version throws
    // (AppVersionUnavailableError). A feed without a Windows version is checked and up
    // to date.
    QCoro::Task<UpdateStatus> check() const;

private:
    Options m_options;
};

} // namespace kelmor
