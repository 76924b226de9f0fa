#pragma once

#include "features/sync/application/sync_run_options.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kelmor {

enum class SyncPhase { Idle, Syncing, Error };

// How the last visible run ended: none before the first one of the session.
enum class SyncRunOutcome { None, Succeeded, Failed };

// What the sync screens show: the phase of the visible run, the last cycle's summary, when
// a run last ended well, the last failure's message, how the last run ended and whether it
// could not reach the server, and the upload progress.
struct SyncState {
    SyncPhase phase = SyncPhase::Idle;
    std::optional<SyncSummary> summary;
    std::optional<QDateTime> lastSyncedAt;
    std::optional<QString> error;
    // The last visible run that ended failed because the server did not answer in time
    // or could not be connected to (not because it refused). A run under way keeps the
    // previous run's value until it ends.
    bool serviceUnreachable = false;
    // Kept like `serviceUnreachable` while a run is under way, so a screen can tell what
    // the last run came to also while the next one runs (the phase says only "syncing").
    SyncRunOutcome lastRun = SyncRunOutcome::None;
    // The last visible run that ended failed because the server refused to register the
    // active company: its tax number is another server company's (`SyncCompanyInnTaken`).
    // Kept like `serviceUnreachable`.
    bool companyInnTaken = false;
    qint64 uploadProcessed = 0;
    qint64 uploadTotal = 0;

    struct Changes {
        std::optional<SyncPhase> phase = std::nullopt;
        std::optional<QDateTime> lastSyncedAt = std::nullopt;
        std::optional<QString> error = std::nullopt;
        std::optional<qint64> uploadProcessed = std::nullopt;
        std::optional<qint64> uploadTotal = std::nullopt;
    };

    // The summary, `serviceUnreachable`, `lastRun` and `companyInnTaken` are always kept; the error is replaced by the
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
