#pragma once

namespace kelmor {

// What one sync cycle does.
struct SyncRunOptions {
    bool skipPush = false;
    bool withFiles = true;
    int maxPullPages = 100;

    // A manual or automatic sync.
    static constexpr SyncRunOptions syncNow() { return {false, true, 100}; }
    // Send for approval: everything but the pull before the request ...
    static constexpr SyncRunOptions beforeApproval() { return {false, true, 0}; }
    // ... and a short pull without push or files after it.
    static constexpr SyncRunOptions afterApproval() { return {true, false, 3}; }
    // The pull after a binding, which decides the bound company's local company: no push
    // and no files (the next sync sends and fetches them). Nothing goes out before it has
    // reached the end, so it reads ten times the pages of a sync.
    static constexpr SyncRunOptions companyBinding() { return {true, false, 1000}; }
};

// Which way the files of a cycle are moving: none between its two file steps.
enum class FileTransfer { None, Upload, Download };

// The counts of one cycle; a step that did not run counts 0.
struct SyncSummary {
    int pushed = 0;
    int conflicts = 0;
    int pulled = 0; // changes in the pulled pages, applied or not
    int uploaded = 0;
    int downloaded = 0;
    int stuck = 0; // outbox rows refused three times
    int held = 0;  // outbox rows of another organisation, waiting until the device works for it
};

} // namespace kelmor
