#pragma once

#include "core/platform/system_opener.h"

#include <QList>
#include <QUrl>

namespace kelmor::test {

// The system opener of tests: remembers every address it was handed and answers `accept`.
class RecordingOpener : public SystemOpener {
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return accept;
    }

    QList<QUrl> opened;
    bool accept = true;
};

} // namespace kelmor::test
