#include "features/sync/application/sync_push_service.h"

#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/diagnostics/error_log_service.h"
#include "core/network/http_call.h"
#include "core/sync/synced_tables.h"

#include <algorithm>
#include <optional>

namespace kelmor {

namespace {

struct RefusedResult {
    QString table;
    QString id;
    QString error;
};

struct AppliedResults {
    SyncPushOutcome outcome;
    QList<RefusedResult> refused;
};

// Writes the server's verdict on one row; false when the row's values were refused.
void applyResult(SqlConnection &connection, SyncApplyService::ColumnCache &cache, const PushResult &result,
                 std::optional<qint64> sentRev, const QString &now, QList<RefusedResult> &refused)
{
    const QString &table = result.table;
    const TableColumns &columns = columnsOf(connection, cache, table);
    const std::optional<SqlRow> local =
        connection.queryOne(QStringLiteral("SELECT rev FROM %1 WHERE id = ?").arg(table), {result.id});
    const std::optional<qint64> current =
        local ? std::optional<qint64>(local->integer(QStringLiteral("rev"), 0)) : std::nullopt;
    const SqlParams outboxKey{table, result.id};

    if (current && sentRev && *current != *sentRev) {
        // Edited locally while the batch was on its way: the newer version goes out later,
        // based on the revision the server has just accepted.
        connection.execute(QStringLiteral("UPDATE %1 SET server_rev = ? WHERE id = ?").arg(table),
                           {result.serverRev, result.id});
        connection.execute(
            QStringLiteral("UPDATE sync_outbox SET base_rev = ? WHERE entity_table = ? AND entity_id = ?"),
            {result.serverRev, table, result.id});
        return;
    }

    if (result.status == QLatin1String("conflict")) {
        const std::optional<QString> error = runUnderSavepoint(connection, [&] {
            LocalRow row = serverRowToLocal(result.serverRow.value_or(SyncJson::object()), columns.nameSet);
            setColumn(row, QStringLiteral("server_rev"), result.serverRev);
            setColumn(row, QStringLiteral("dirty"), qint64(0));
            setColumn(row, QStringLiteral("last_synced_at"), now);
            if (updateRowById(connection, table, columns, result.id, row) == 0) {
                setColumn(row, QStringLiteral("id"), result.id);
                fillLocalPaths(row, columns);
                insertRow(connection, table, columns, row);
            }
            connection.execute(QStringLiteral("DELETE FROM sync_outbox WHERE entity_table = ? AND entity_id = ?"),
                               outboxKey);
        });
        if (error)
            refused.append({table, result.id, *error});
        return;
    }

    const bool withNumber = result.serverDocumentNumber.has_value() &&
                            columns.nameSet.contains(QStringLiteral("server_document_number"));
    if (withNumber && table == QLatin1String("documents")) {
        connection.execute(QStringLiteral("UPDATE documents SET is_pdf_outdated = 1 WHERE id = ? AND pdf_path IS NOT "
                                          "NULL AND (server_document_number IS NULL OR server_document_number <> ?)"),
                           {result.id, *result.serverDocumentNumber});
    }
    if (withNumber) {
        connection.execute(QStringLiteral("UPDATE %1 SET server_rev = ?, dirty = 0, last_synced_at = ?, "
                                          "server_document_number = ? WHERE id = ?")
                               .arg(table),
                           {result.serverRev, now, *result.serverDocumentNumber, result.id});
    } else {
        connection.execute(QStringLiteral("UPDATE %1 SET server_rev = ?, dirty = 0, last_synced_at = ? WHERE id = ?")
                               .arg(table),
                           {result.serverRev, now, result.id});
    }
    connection.execute(QStringLiteral("DELETE FROM sync_outbox WHERE entity_table = ? AND entity_id = ?"), outboxKey);
}

QString lowerText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what()).toLower();
    } catch (...) {
        return QString();
    }
}

} // namespace

QString entityKey(const QString &table, const QString &id) { return table + QLatin1Char('|') + id; }

SyncPushService::SyncPushService(AppDatabase &database, SyncApiClient client, ErrorLogService *journal)
    : m_database(database), m_client(std::move(client)), m_journal(journal)
{
}

bool SyncPushService::isRefusal(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SyncApiException &e) {
        const int status = e.statusCode();
        return status >= 400 && status <= 499 && status != 401 && status != 403 && status != 408 && status != 429;
    } catch (...) {
        return false;
    }
}

bool SyncPushService::isTransientNetworkError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpTimeoutError &) {
        return true;
    } catch (const HttpTransportError &) {
        return true;
    } catch (...) {
    }
    const QString text = lowerText(error);
    return text.contains(QLatin1String("timed out")) || text.contains(QLatin1String("socketexception")) ||
           text.contains(QLatin1String("connection reset"));
}

QString SyncPushService::refusalText(const SyncApiException &exception)
{
    QString text =
        QStringLiteral("HTTP %1: %2").arg(exception.statusCode()).arg(exception.body()).simplified();
    if (text.size() > kMaxErrorLength)
        text = text.left(kMaxErrorLength) + QStringLiteral("...");
    return text;
}

QCoro::Task<SyncPushService::Batch> SyncPushService::loadNextBatch(QSet<QString> skip)
{
    auto loading = m_database.transaction([skip](SqlConnection &connection) {
        Batch batch;
        // The outbox is read in order on the created_at index, chunk by chunk, until the
        // batch is full: a chunk holds every skipped key and a full batch, so one chunk
        // is enough unless rows of unknown tables are in the way.
        const qint64 chunk = std::max<qint64>(qint64(skip.size()) + kBatchSize, 100);
        qint64 offset = 0;
        for (;;) {
            const std::vector<SqlRow> outbox = connection.query(
                QStringLiteral("SELECT id, entity_table, entity_id, operation, base_rev FROM sync_outbox "
                               "WHERE COALESCE(attempts, 0) < ? ORDER BY created_at ASC, id ASC LIMIT ? OFFSET ?"),
                {kMaxAttempts, chunk, offset});
            qint64 removed = 0;
            for (const SqlRow &entry : outbox) {
                if (batch.events.size() >= kBatchSize)
                    return batch;
                const QString table = entry.text(QStringLiteral("entity_table"));
                const QString id = entry.text(QStringLiteral("entity_id"));
                const QString key = entityKey(table, id);
                if (skip.contains(key))
                    continue;
                // Only the synchronised tables' names reach SQL text; other rows wait untouched.
                if (!isSyncedTable(table))
                    continue;
                const std::optional<SqlRow> row =
                    connection.queryOne(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {id});
                if (!row) {
                    connection.execute(QStringLiteral("DELETE FROM sync_outbox WHERE id = ?"),
                                       {entry.value(QStringLiteral("id"))});
                    ++removed;
                    continue;
                }
                batch.sentRev.insert(key, row->integer(QStringLiteral("rev"), 0));
                PushEvent event;
                event.table = table;
                event.id = id;
                event.operation = entry.text(QStringLiteral("operation"));
                if (!entry.isNull(QStringLiteral("base_rev")))
                    event.baseRev = entry.integer(QStringLiteral("base_rev"));
                event.data = jsonFromSqlRow(*row);
                batch.events.append(std::move(event));
            }
            if (batch.events.size() >= kBatchSize || qint64(outbox.size()) < chunk)
                return batch;
            offset += qint64(outbox.size()) - removed;
        }
    });
    Batch batch = co_await loading;
    co_return batch;
}

QCoro::Task<PushResponse> SyncPushService::pushBatch(QList<PushEvent> events)
{
    std::exception_ptr firstError;
    try {
        auto pushing = m_client.push(events);
        PushResponse response = co_await pushing;
        co_return response;
    } catch (...) {
        firstError = std::current_exception();
    }
    if (!isTransientNetworkError(firstError))
        std::rethrow_exception(firstError);
    auto retrying = m_client.push(events);
    PushResponse response = co_await retrying;
    co_return response;
}

QCoro::Task<> SyncPushService::recordRefusal(PushEvent event, QString text)
{
    auto recording = m_database.run([event, text](SqlConnection &connection) {
        connection.execute(QStringLiteral("UPDATE sync_outbox SET attempts = COALESCE(attempts, 0) + 1, last_error = ? "
                                          "WHERE entity_table = ? AND entity_id = ?"),
                           {text, event.table, event.id});
    });
    co_await recording;
}

QCoro::Task<SyncPushOutcome> SyncPushService::applyResults(PushResponse response, QHash<QString, qint64> sentRev)
{
    const QString now = localIsoNow();
    std::shared_ptr<SyncApplyService::ColumnCache> cache = m_columns;
    auto applying = m_database.transaction([response, sentRev, now, cache](SqlConnection &connection) {
        AppliedResults applied;
        for (const PushResult &result : response.results) {
            const QString key = entityKey(result.table, result.id);
            // Only answers to events of this batch; their tables were checked when read.
            if (!sentRev.contains(key))
                continue;
            applyResult(connection, *cache, result, sentRev.value(key), now, applied.refused);
            ++applied.outcome.pushed;
            if (result.status == QLatin1String("conflict"))
                ++applied.outcome.conflicts;
        }
        return applied;
    });
    const AppliedResults applied = co_await applying;
    if (m_journal) {
        for (const RefusedResult &refused : applied.refused) {
            ErrorLogRequest request;
            request.category = QStringLiteral("sync");
            request.action = QStringLiteral("apply_push_conflict");
            request.error = QStringLiteral("%1 %2: %3").arg(refused.table, refused.id, refused.error);
            try {
                auto logging = m_journal->log(request);
                co_await logging;
            } catch (const std::exception &) {
                // Journal writes never fail their caller.
            }
        }
    }
    co_return applied.outcome;
}

QCoro::Task<SyncPushOutcome> SyncPushService::pushPending()
{
    SyncPushOutcome total;
    QSet<QString> skip;
    for (;;) {
        auto loading = loadNextBatch(skip);
        const Batch batch = co_await loading;
        if (batch.events.isEmpty())
            break;
        // A change goes out at most once per run in a batch (and once alone after a
        // refusal), so an answer that leaves some events out cannot keep the run going.
        for (const PushEvent &event : batch.events)
            skip.insert(entityKey(event.table, event.id));

        std::exception_ptr failure;
        std::optional<PushResponse> response;
        try {
            auto sending = pushBatch(batch.events);
            response = co_await sending;
        } catch (...) {
            failure = std::current_exception();
        }
        if (response) {
            auto applying = applyResults(*response, batch.sentRev);
            const SyncPushOutcome outcome = co_await applying;
            total.pushed += outcome.pushed;
            total.conflicts += outcome.conflicts;
            continue;
        }
        if (!isRefusal(failure))
            std::rethrow_exception(failure);

        for (const PushEvent &event : batch.events) {
            std::exception_ptr single = failure;
            std::optional<PushResponse> answer;
            if (batch.events.size() > 1) {
                single = nullptr;
                try {
                    auto sending = pushBatch({event});
                    answer = co_await sending;
                } catch (...) {
                    single = std::current_exception();
                }
            }
            if (answer) {
                const QString key = entityKey(event.table, event.id);
                auto applying = applyResults(*answer, {{key, batch.sentRev.value(key)}});
                const SyncPushOutcome outcome = co_await applying;
                total.pushed += outcome.pushed;
                total.conflicts += outcome.conflicts;
                continue;
            }
            if (!isRefusal(single))
                std::rethrow_exception(single);
            QString text;
            try {
                std::rethrow_exception(single);
            } catch (const SyncApiException &refusal) {
                text = refusalText(refusal);
            }
            auto recording = recordRefusal(event, text);
            co_await recording;
        }
    }
    co_return total;
}

QCoro::Task<int> SyncPushService::stuckCount()
{
    auto counting = m_database.run([](SqlConnection &connection) {
        const QVariant count = connection.scalar(
            QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox WHERE COALESCE(attempts, 0) >= ?"), {kMaxAttempts});
        return count.isValid() ? int(count.toLongLong()) : 0;
    });
    const int count = co_await counting;
    co_return count;
}

} // namespace kelmor
