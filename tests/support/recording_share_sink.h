#pragma once

#include "core/platform/share_sink.h"
#include "core/providers/core_providers.h"
#include "support/recording_opener.h"

#include <QList>

#include <memory>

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

// Shares as a desktop without a file manager does: the desktop's own sink over an opener
// that opens nothing. Answers that opener, which `core` owns.
inline RecordingOpener *shareWithoutFileManager(CoreProviders &core)
{
    auto refusing = std::make_unique<RecordingOpener>();
    refusing->accept = false;
    RecordingOpener *opener = refusing.get();
    core.shareSinkProvider.overrideWith(std::make_unique<DesktopShareSink>(*opener));
    core.systemOpenerProvider.overrideWith(std::move(refusing));
    return opener;
}

} // namespace kelmor::test
