#pragma once

#include "features/sync/application/sync_run_options.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kelmor {

enum class SyncPhase { Idle, Syncing, Error };

// How the latest outcome came out: none before the first one of the session, and none
// again once a binding has made good a binding's failure (no run has ended well since).
enum class SyncRunOutcome { None, Succeeded, Failed };

// What the sync screens show, the one record of the latest outcome: the phase of the
// visible run, the last cycle's summary, when a run last ended well, the last failure's
// message, how the last visible run or binding on its own ended and whether it could not
// reach the server, and the upload progress.
struct SyncState {
    SyncPhase phase = SyncPhase::Idle;
    std::optional<SyncSummary> summary;
    std::optional<QDateTime> lastSyncedAt;
    std::optional<QString> error;
    // The latest outcome (a visible run, or a binding on its own) is a failure because the
    // server did not answer in time or could not be connected to (not because it
    // refused). A run under way keeps the previous value until it ends.
    bool serviceUnreachable = false;
    // Kept like `serviceUnreachable` while a run is under way, so a screen can tell what
    // the last run came to also while the next one runs (the phase says only "syncing").
    SyncRunOutcome lastRun = SyncRunOutcome::None;
    // The latest outcome is the server's refusal to register the active company: its tax
    // number is another server company's (`SyncCompanyInnTaken`). Kept like
    // `serviceUnreachable`.
    bool companyInnTaken = false;
    // The failure came from the company binding, on its own or as a run's first step, so
    // a binding that succeeds later replaces it. A failure further on in a run stays until
    // the next run: a binding says nothing of the push or the pull (and the sync screen
    // binds each time it opens, which would hide that failure before it is read).
    bool bindingFailed = false;
    qint64 uploadProcessed = 0;
    qint64 uploadTotal = 0;

    struct Changes {
        std::optional<SyncPhase> phase = std::nullopt;
        std::optional<QDateTime> lastSyncedAt = std::nullopt;
        std::optional<QString> error = std::nullopt;
        std::optional<qint64> uploadProcessed = std::nullopt;
        std::optional<qint64> uploadTotal = std::nullopt;
    };

    // The summary and the flags of the last outcome (`serviceUnreachable`, `lastRun`,
    // `companyInnTaken`, `bindingFailed`) are always kept; the error is replaced by the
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
