#pragma once

#include "core/platform/share_sink.h"

#include <QList>

namespace kelmor::test {

// Keeps every file handed to the share sheet; the folder always opens. A test of what
// the user is told when it does not hands the screens DesktopShareSink with a refusing
// RecordingOpener.
class RecordingShareSink : public ShareSink {
public:
    QList<SharedFile> shared;
    QCoro::Task<ShareOutcome> share(SharedFile file) override
    {
        shared.append(file);
        co_return ShareOutcome{true, file.path};
    }
};

} // namespace kelmor::test
