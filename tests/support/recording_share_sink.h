#pragma once

#include "core/platform/share_sink.h"

#include <QList>

namespace kelmor::test {

// Keeps every file handed to the share sheet.
class RecordingShareSink : public ShareSink {
public:
    QList<SharedFile> shared;
    QCoro::Task<> share(SharedFile file) override
    {
        shared.append(file);
        co_return;
    }
};

} // namespace kelmor::test
