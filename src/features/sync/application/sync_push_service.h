#pragma once

#include "features/sync/application/sync_apply_service.h"
#include "features/sync/data/sync_api_client.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>

namespace kelmor {

class AppDatabase;
class SqlConnection;
class ErrorLogService;

struct SyncPushOutcome {
    int pushed = 0;    // per-row results that the server returned and that were applied
    int conflicts = 0; // of them, those with the status "conflict"
};

// Sends the outbox to the server in batches of 25, oldest change first, and writes the
// server's verdict on each row back in one transaction per answer, without the change
// recorder. A refused change is set aside with its error and tried again in later runs
// until it has been refused three times (then it is stuck until its row changes again).
// One object serves one sync cycle.
class SyncPushService {
public:
    static constexpr int kBatchSize = 25;
    static constexpr int kMaxAttempts = 3;
    static constexpr int kMaxErrorLength = 300;

    SyncPushService(AppDatabase &database, SyncApiClient client, ErrorLogService *journal = nullptr);

    // Every change sent in a batch, answered or not, is not sent again in this run (a
    // refused batch is still sent once more event by event). A conflict whose server
    // row is a version this device sent earlier without getting the answer (the server
    // committed it, the answer was lost) is none: the row is sent once more on the
    // server's revision, or counts as accepted when it is exactly what was just sent. Any
    // other conflict takes the server's row, also over an edit made here while the batch
    // was on its way; it is counted, and the local values that lost are journalled with
    // the row's id. A 401, 403, 408 or 429, a
    // 5xx, a network failure that persists after one retry or a malformed answer ends the
    // run with that failure; answers applied before it stay applied.
    QCoro::Task<SyncPushOutcome> pushPending();

    // Outbox rows refused three times or more.
    QCoro::Task<int> stuckCount();
    // Outbox rows of another organisation than the one the device works for: they wait
    // until it works for theirs again.
    QCoro::Task<int> heldCount();

    // A 4xx answer other than 401, 403, 408 and 429: the server refuses these changes.
    static bool isRefusal(const std::exception_ptr &error);
    static bool isTransientNetworkError(const std::exception_ptr &error);
    // "HTTP <status>: <body>" on one line, at most 300 characters and "...".
    static QString refusalText(const SyncApiException &exception);

    struct Batch {
        QList<PushEvent> events;
        QHash<QString, qint64> sentRev;    // entity key ("table|id") → local rev when read
        QHash<QString, QString> sentPrint; // entity key → fingerprint of the version sent
    };
    struct AppliedBatch {
        SyncPushOutcome outcome;
        QSet<QString> sendAgain; // keys to send again on the server's revision
    };

private:
    QCoro::Task<Batch> loadNextBatch(QSet<QString> skip);
    QCoro::Task<PushResponse> pushBatch(QList<PushEvent> events);
    QCoro::Task<> recordRefusal(PushEvent event, QString text);
    // Applies the results that answer events of `sent`.
    QCoro::Task<AppliedBatch> applyResults(PushResponse response, Batch sent);

    AppDatabase &m_database;
    SyncApiClient m_client;
    ErrorLogService *m_journal;
    std::shared_ptr<SyncApplyService::ColumnCache> m_columns = std::make_shared<SyncApplyService::ColumnCache>();
};

// "table|id".
QString entityKey(const QString &table, const QString &id);

// Notes, inside the caller's transaction, that the queued row `id` of `table` is, as it
// stands, a version another device passed on here (the local network's rows that arrive
// unsent): when the server holds it, this device's later edit of it met no other, and
// when the server holds another, the device that made it is the one to be told.
void noteRelayedVersionIn(SqlConnection &connection, const QString &table, const QString &id);

} // namespace kelmor
