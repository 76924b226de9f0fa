#pragma once

#include <QApplication>

namespace kelmor {

class CrashReporter;

// The application object. An exception that escapes an event handler or a slot ends in
// `notify`; it is journalled as "toolkit" and the event loop carries on.
class KelmorApplication : public QApplication {
    Q_OBJECT
public:
    KelmorApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// Makes `reporter` the active crash reporter, to which every hook reports:
// - "toolkit": exceptions caught by KelmorApplication::notify;
// - "zone": exceptions escaping tasks started with runDetached;
// - "platform": std::terminate and fatal Qt messages. The process ends after these, so
//   the hook waits a few seconds for the entry to be written before letting it end.
// The terminate and message handlers are installed on the first call only (earlier
// handlers still run after them); later calls just switch the reporter.
void installCrashHooks(CrashReporter &reporter);

} // namespace kelmor
