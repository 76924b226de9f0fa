#pragma once

#include <QUrl>

namespace kelmor {

// Opens a file or web address with the system's registered application. The desktop
// form asks QDesktopServices; tests record what was handed over.
class SystemOpener {
public:
    virtual ~SystemOpener() = default;
    // True when an application accepted the address.
    virtual bool openUrl(const QUrl &url) = 0;
};

class DesktopSystemOpener : public SystemOpener {
public:
    bool openUrl(const QUrl &url) override;
};

} // namespace kelmor
