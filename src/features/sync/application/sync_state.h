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
// reach the server, whether the data were restored since, and the files moving.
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
    // A restore replaced the data, and no run has ended well on them since: the server may
    // hold changes they lack (those made after the backup). Whatever the state told of
    // runs before belongs to the data replaced and is gone.
    bool restoredBehind = false;
    // The files of the run under way: which way they go, and how many of how many are done.
    FileTransfer fileTransfer = FileTransfer::None;
    qint64 filesProcessed = 0;
    qint64 filesTotal = 0;

    struct Changes {
        std::optional<SyncPhase> phase = std::nullopt;
        std::optional<QDateTime> lastSyncedAt = std::nullopt;
        std::optional<QString> error = std::nullopt;
        std::optional<FileTransfer> fileTransfer = std::nullopt;
        std::optional<qint64> filesProcessed = std::nullopt;
        std::optional<qint64> filesTotal = std::nullopt;
    };

    // The summary and the flags of the last outcome (`serviceUnreachable`, `lastRun`,
    // `companyInnTaken`, `bindingFailed`, `restoredBehind`) are always kept; the error is
    // replaced by the given one, so a copy without an error clears it.
    SyncState copyWith(const Changes &changes) const
    {
        SyncState next = *this;
        next.phase = changes.phase.value_or(phase);
        if (changes.lastSyncedAt)
            next.lastSyncedAt = changes.lastSyncedAt;
        next.error = changes.error;
        next.fileTransfer = changes.fileTransfer.value_or(fileTransfer);
        next.filesProcessed = changes.filesProcessed.value_or(filesProcessed);
        next.filesTotal = changes.filesTotal.value_or(filesTotal);
        return next;
    }

    bool hasFileProgress() const
    {
        return phase == SyncPhase::Syncing && fileTransfer != FileTransfer::None && filesTotal > 0;
    }
};

} // namespace kelmor
