#pragma once

#include "features/sync/application/sync_run_options.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kelmor {

enum class SyncPhase { Idle, Syncing, Error };

// What the sync screens show: the phase of the visible run, the last cycle's summary, when
// a run last ended well, the last failure's message, whether the last run could not reach
// the server, and the upload progress.
struct SyncState {
    SyncPhase phase = SyncPhase::Idle;
    std::optional<SyncSummary> summary;
    std::optional<QDateTime> lastSyncedAt;
    std::optional<QString> error;
    // The last visible run that ended failed because the server did not answer in time
    // or could not be connected to (not because it refused). A run under way keeps the
    // previous run's value until it ends.
    bool serviceUnreachable = false;
    qint64 uploadProcessed = 0;
    qint64 uploadTotal = 0;

    struct Changes {
        std::optional<SyncPhase> phase = std::nullopt;
        std::optional<QDateTime> lastSyncedAt = std::nullopt;
        std::optional<QString> error = std::nullopt;
        std::optional<qint64> uploadProcessed = std::nullopt;
        std::optional<qint64> uploadTotal = std::nullopt;
    };

    // The summary and `serviceUnreachable` are always kept; the error is replaced by the
    // given one, so a copy without an error clears it.
    SyncState copyWith(const Changes &changes) const
    {
        SyncState next = *this;
        next.phase = changes.phase.value_or(phase);
        if (changes.lastSyncedAt)
            next.lastSyncedAt = changes.lastSyncedAt;
        next.error = changes.error;
        next.uploadProcessed = changes.uploadProcessed.value_or(uploadProcessed);
        next.uploadTotal = changes.uploadTotal.value_or(uploadTotal);
        return next;
    }

    bool hasUploadProgress() const { return phase == SyncPhase::Syncing && uploadTotal > 0; }
};

} // namespace kelmor
