#include "features/sync/application/sync_push_service.h"

#include "core/common/local_time.h"
#include "core/common/step_probe.h"
#include "core/database/app_database.h"
#include "core/network/http_call.h"
#include "core/settings/setting_keys.h"
#include "core/settings/settings_table.h"
#include "core/sync/demo_rows.h"
#include "core/sync/document_deletion.h"
#include "core/sync/row_organisation.h"
#include "core/sync/synced_tables.h"
#include "core/sync/table_sharing.h"
#include "core/sync/untouched_rows.h"
#include "features/sync/application/organisation_company.h"
#include "features/sync/application/sync_journal.h"

#include <algorithm>
#include <optional>

namespace kelmor {

namespace {

struct RefusedResult {
    QString table;
    QString id;
    QString error;
};

// A conflict's row as this device had it, where it differs from the server's row that
// replaced it.
struct LostVersion {
    QString table;
    QString id;
    SyncJson values; // column -> this device's value
};

struct AppliedResults {
    SyncPushService::AppliedBatch batch;
    QList<RefusedResult> refused;
    QList<LostVersion> lost;
};

enum class Verdict { Accepted, Conflict, SendAgain };

// How many versions of a row sent without an answer are remembered.
constexpr int kKeptFingerprints = 4;

// The fingerprints of the versions of a row that went out since its last applied answer.
QStringList sentFingerprints(const QVariant &stored)
{
    return stored.isValid() ? stored.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
}

// How a version another device passed on here is noted among the fingerprints.
QString relayedFingerprint(const QString &print)
{
    return QStringLiteral("r:") + print;
}

// Keeps `print` as the newest of the fingerprints of `stored`, at most kKeptFingerprints.
QString withFingerprint(const QVariant &stored, const QString &print)
{
    QStringList prints = sentFingerprints(stored);
    prints.removeAll(print);
    prints.append(print);
    while (prints.size() > kKeptFingerprints)
        prints.removeFirst();
    return prints.join(QLatin1Char(' '));
}

// The row stays dirty and queued; its next version goes out on `serverRev`.
void baseOnServerRevision(SqlConnection &connection, const QString &table, const QString &id, qint64 serverRev)
{
    connection.execute(QStringLiteral("UPDATE %1 SET server_rev = ? WHERE id = ?").arg(table), {serverRev, id});
    connection.execute(QStringLiteral("UPDATE sync_outbox SET base_rev = ? WHERE entity_table = ? AND entity_id = ?"),
                       {serverRev, table, id});
}

// The organisation this device is bound to, as the server stamps its rows.
std::optional<QString> boundOrganisation(SqlConnection &connection)
{
    return readSettingIn(connection, QString::fromLatin1(setting_keys::kSyncOrgId));
}

QString jsonText(const SyncJson &row, const char *member)
{
    const auto found = row.find(member);
    return found != row.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

bool jsonDeleted(const SyncJson &row)
{
    const auto found = row.find("deleted_at");
    return found != row.end() && !found->is_null();
}

// A read row, a column at a time.
RowText localText(const SqlRow &row)
{
    return [&row](const QString &column) { return row.text(column); };
}

// A server row's text members, a column at a time (other members read as empty).
RowText jsonTextOf(const SyncJson &row)
{
    return [&row](const QString &column) { return jsonText(row, column.toUtf8().constData()); };
}

// After the server's version of a row replaced this device's: a document's rows follow
// the document as the server keeps it (`local` is the row as it stood before).
void settleAfterServerVersion(SqlConnection &connection, const QString &table, const QString &id,
                              const std::optional<SqlRow> &local)
{
    if (table == QLatin1String("documents")) {
        const std::optional<QString> before =
            local && !local->isNull(QStringLiteral("deleted_at"))
                ? std::optional<QString>(local->text(QStringLiteral("deleted_at")))
                : std::nullopt;
        settleDocumentRowsIn(connection, id, before);
        return;
    }
    if (!goesWithDocument(table))
        return;
    const QVariant holder =
        connection.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(sharingOf(table).holder->column, table),
                          {id});
    if (const std::optional<QString> document = documentOfIn(connection, table, holder.toString()))
        settleDocumentRowsIn(connection, *document, std::nullopt);
}

// Writes the server's verdict on one row.
Verdict applyResult(SqlConnection &connection, SyncApplyService::ColumnCache &cache, const PushResult &result,
                    std::optional<qint64> sentRev, const QString &sentPrint, const QString &now,
                    const std::optional<QString> &org, AppliedResults &applied)
{
    const QString &table = result.table;
    const TableColumns &columns = columnsOf(connection, cache, table);
    const std::optional<SqlRow> local =
        connection.queryOne(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {result.id});
    const std::optional<qint64> current =
        local ? std::optional<qint64>(local->integer(QStringLiteral("rev"), 0)) : std::nullopt;
    const bool editedMeanwhile = current && sentRev && *current != *sentRev;
    const SqlParams outboxKey{table, result.id};

    const bool conflict = result.status == QLatin1String("conflict");
    const QStringList prints = sentFingerprints(connection.scalar(
        QStringLiteral("SELECT sent_fingerprints FROM sync_outbox WHERE entity_table = ? AND entity_id = ?"), outboxKey));
    // What went out is the very version another device passed on here, unchanged: this
    // device only relays it, and whoever made it hears of its fate.
    const bool relayedUnchanged = !editedMeanwhile && prints.contains(relayedFingerprint(sentPrint));
    bool ownVersion = false;
    if (conflict && result.serverRow) {
        // A version this device sent whose answer never came (a dropped connection, a
        // time-out after the commit) is no other device's write: the local row was made
        // from it. Nor is the version another device passed on here (on the local network)
        // and a third device sent: the local row was made from it too.
        const QString serverPrint = syncRowFingerprint(*result.serverRow);
        ownVersion = prints.contains(serverPrint) || prints.contains(relayedFingerprint(serverPrint));
        if (ownVersion && !(serverPrint == sentPrint && current && sentRev && *current == *sentRev)) {
            // Edited since: the local row goes out again on the server's revision.
            baseOnServerRevision(connection, table, result.id, result.serverRev);
            return Verdict::SendAgain;
        }
        // Otherwise the server holds exactly what was just sent: accepted.
    }

    // A version nobody edited (a built-in row, a default slot, the organisation's row as
    // a binding made it) holds nothing of a user's: it never stands over a user's version,
    // whichever reached the server first.
    const bool localUntouched = local && isUntouchedRow(table, localText(*local));
    if (conflict && !ownVersion && local && !editedMeanwhile && result.serverRow && !localUntouched &&
        isUntouchedRow(table, jsonTextOf(*result.serverRow))) {
        baseOnServerRevision(connection, table, result.id, result.serverRev);
        return Verdict::SendAgain;
    }

    if (conflict && !ownVersion && local && !editedMeanwhile && result.serverRow && !jsonDeleted(*result.serverRow) &&
        !local->isNull(QStringLiteral("deleted_at"))) {
        // A removal of the very version the server holds (the row came directly from another
        // device before that one sent it) meets no other edit: it goes out on the server's
        // revision. The very version: its change time too, since an edit of a document's
        // rows changes the document by its time alone.
        const SyncJson lost =
            valuesLosing(connection, table, result.id, serverRowToLocal(table, *result.serverRow, columns.nameSet));
        const bool sameTime = jsonText(*result.serverRow, "updated_at") == local->text(QStringLiteral("updated_at"));
        if (sameTime && lost.size() == 1 && lost.contains("deleted_at")) {
            baseOnServerRevision(connection, table, result.id, result.serverRev);
            return Verdict::SendAgain;
        }
    }

    if (conflict && !ownVersion) {
        // Another device's write stands, also over an edit made here while the batch was
        // on its way; what this device had goes to the journal, not silently away. Where no
        // two edits met there is no conflict to tell: two versions that hold the same values
        // (two devices made the same row), two deletions of the row, or a version nobody
        // edited here, which holds nothing of the user's.
        const bool madeFromProfile = localUntouched && !editedMeanwhile;
        const bool bothDeleted = local && !local->isNull(QStringLiteral("deleted_at")) && result.serverRow &&
                                 jsonDeleted(*result.serverRow);
        SyncJson lost;
        const std::optional<QString> error = runUnderSavepoint(connection, [&] {
            LocalRow row = serverRowToLocal(table, result.serverRow.value_or(SyncJson::object()), columns.nameSet);
            lost = valuesLosing(connection, table, result.id, row);
            setColumn(row, QStringLiteral("server_rev"), result.serverRev);
            setColumn(row, QStringLiteral("dirty"), qint64(0));
            setColumn(row, QStringLiteral("last_synced_at"), now);
            if (updateRowById(connection, table, result.id, row) == 0) {
                setColumn(row, QStringLiteral("id"), result.id);
                fillDeviceColumns(table, row, columns);
                insertRow(connection, table, row);
            }
            connection.execute(QStringLiteral("DELETE FROM sync_outbox WHERE entity_table = ? AND entity_id = ?"),
                               outboxKey);
            // A document the server keeps, or keeps deleted, takes its rows with it here.
            settleAfterServerVersion(connection, table, result.id, local);
        });
        if (error) {
            applied.refused.append({table, result.id, *error});
            return Verdict::Conflict;
        }
        if (lost.empty() || madeFromProfile || bothDeleted || relayedUnchanged)
            return Verdict::Accepted;
        applied.lost.append({table, result.id, std::move(lost)});
        return Verdict::Conflict;
    }

    if (editedMeanwhile) {
        // Edited locally while the batch was on its way: the newer version goes out later,
        // based on the revision the server has just accepted.
        baseOnServerRevision(connection, table, result.id, result.serverRev);
        return Verdict::Accepted;
    }

    const bool withNumber = result.serverDocumentNumber.has_value() &&
                            columns.nameSet.contains(QStringLiteral("server_document_number"));
    if (withNumber && table == QLatin1String("documents")) {
        connection.execute(QStringLiteral("UPDATE documents SET is_pdf_outdated = 1 WHERE id = ? AND pdf_path IS NOT "
                                          "NULL AND (server_document_number IS NULL OR server_document_number <> ?)"),
                           {result.id, *result.serverDocumentNumber});
    }
    // The row now is the organisation's, as the server stamped it.
    const QVariant orgValue = org ? QVariant(*org) : QVariant();
    if (withNumber) {
        connection.execute(QStringLiteral("UPDATE %1 SET server_rev = ?, dirty = 0, last_synced_at = ?, "
                                          "server_document_number = ?, org_id = COALESCE(?, org_id) WHERE id = ?")
                               .arg(table),
                           {result.serverRev, now, *result.serverDocumentNumber, orgValue, result.id});
    } else {
        connection.execute(QStringLiteral("UPDATE %1 SET server_rev = ?, dirty = 0, last_synced_at = ?, "
                                          "org_id = COALESCE(?, org_id) WHERE id = ?")
                               .arg(table),
                           {result.serverRev, now, orgValue, result.id});
    }
    connection.execute(QStringLiteral("DELETE FROM sync_outbox WHERE entity_table = ? AND entity_id = ?"), outboxKey);
    return Verdict::Accepted;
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

void noteRelayedVersionIn(SqlConnection &connection, const QString &table, const QString &id)
{
    if (!isSyncedTable(table))
        return;
    const std::optional<SqlRow> row =
        connection.queryOne(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {id});
    if (!row)
        return;
    const QString print = relayedFingerprint(syncRowFingerprint(sharedJsonOfRow(table, *row)));
    const SqlParams key{table, id};
    const QVariant stored = connection.scalar(
        QStringLiteral("SELECT sent_fingerprints FROM sync_outbox WHERE entity_table = ? AND entity_id = ?"), key);
    connection.execute(QStringLiteral("UPDATE sync_outbox SET sent_fingerprints = ? WHERE entity_table = ? AND "
                                      "entity_id = ?"),
                       {withFingerprint(stored, print), table, id});
}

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
        const std::optional<QString> org = boundOrganisation(connection);
        // The outbox is read in order on the created_at index, chunk by chunk, until the
        // batch is full. A chunk is a few batches long whatever the run has skipped: the
        // rows skipped are mostly gone from the outbox already, and a chunk as long as the
        // skipped set made each batch read thousands of rows late in a long run.
        constexpr qint64 chunk = 4 * kBatchSize;
        qint64 offset = 0;
        for (;;) {
            const std::vector<SqlRow> outbox = connection.query(
                QStringLiteral("SELECT id, entity_table, entity_id, operation, base_rev, sent_fingerprints FROM sync_outbox "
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
                // Demo rows never leave the device, and a version nobody edited is no change:
                // an earlier version of the application may have queued either.
                const bool demo = isDemoRowIn(connection, table, id);
                if (demo || (!isSentUntouched(table) && isUntouchedRow(table, localText(*row)))) {
                    connection.execute(QStringLiteral("DELETE FROM sync_outbox WHERE id = ?"),
                                       {entry.value(QStringLiteral("id"))});
                    if (!demo)
                        connection.execute(QStringLiteral("UPDATE %1 SET dirty = 0 WHERE id = ?").arg(table), {id});
                    ++removed;
                    continue;
                }
                // A row of another organisation waits until the device works for it again.
                if (!mayJoinOrganisation(rowOrganisationIn(connection, table, id), org))
                    continue;
                batch.sentRev.insert(key, row->integer(QStringLiteral("rev"), 0));
                PushEvent event;
                event.table = table;
                event.id = id;
                event.operation = entry.text(QStringLiteral("operation"));
                if (!entry.isNull(QStringLiteral("base_rev")))
                    event.baseRev = entry.integer(QStringLiteral("base_rev"));
                event.data = sharedJsonOfRow(table, *row);
                // A row deleted with its document travels as it stood: the document's
                // deletion carries it.
                if (deletedWithDocumentIn(connection, table, id)) {
                    event.data["deleted_at"] = nullptr;
                    event.operation = QStringLiteral("upsert");
                }
                // Remembered before it goes out, so that a version the server commits
                // without the answer arriving is known as this device's own later on.
                const QString print = syncRowFingerprint(event.data);
                connection.execute(QStringLiteral("UPDATE sync_outbox SET sent_fingerprints = ? WHERE id = ?"),
                                   {withFingerprint(entry.value(QStringLiteral("sent_fingerprints")), print),
                                    entry.value(QStringLiteral("id"))});
                batch.sentPrint.insert(key, print);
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

QCoro::Task<SyncPushService::AppliedBatch> SyncPushService::applyResults(PushResponse response, Batch sent)
{
    const QString now = localIsoNow();
    std::shared_ptr<SyncApplyService::ColumnCache> cache = m_columns;
    auto applying = m_database.transaction([response, sent, now, cache](SqlConnection &connection) {
        AppliedResults applied;
        const std::optional<QString> org = boundOrganisation(connection);
        for (const PushResult &result : response.results) {
            const QString key = entityKey(result.table, result.id);
            // Only answers to events of this batch; their tables were checked when read.
            if (!sent.sentRev.contains(key))
                continue;
            switch (applyResult(connection, *cache, result, sent.sentRev.value(key), sent.sentPrint.value(key), now,
                                org, applied)) {
            case Verdict::Accepted:
                ++applied.batch.outcome.pushed;
                break;
            case Verdict::Conflict:
                ++applied.batch.outcome.pushed;
                ++applied.batch.outcome.conflicts;
                break;
            case Verdict::SendAgain:
                applied.batch.sendAgain.insert(key);
                break;
            }
        }
        return applied;
    });
    const AppliedResults applied = co_await applying;
    for (const LostVersion &lost : applied.lost) {
        const QString values = lost.values.empty() ? QStringLiteral("none")
                                                    : QString::fromStdString(lost.values.dump());
        auto logging = journalSyncProblem(m_journal, QStringLiteral("push_conflict"),
                                          QStringLiteral("%1 %2: the server's version stands; this device's values "
                                                         "that lost: %3")
                                              .arg(lost.table, lost.id, values));
        co_await std::move(logging);
    }
    for (const RefusedResult &refused : applied.refused) {
        auto logging = journalSyncProblem(m_journal, QStringLiteral("apply_push_conflict"),
                                          QStringLiteral("%1 %2: %3").arg(refused.table, refused.id, refused.error));
        co_await std::move(logging);
    }
    co_return applied.batch;
}

QCoro::Task<SyncPushOutcome> SyncPushService::pushPending()
{
    SyncPushOutcome total;
    QSet<QString> skip;
    // Rows that go out once more in this run, on the revision of their own earlier
    // version; at most once each, so the run always ends.
    QSet<QString> sentAgain;
    const auto take = [&total, &skip, &sentAgain](const AppliedBatch &applied) {
        total.pushed += applied.outcome.pushed;
        total.conflicts += applied.outcome.conflicts;
        for (const QString &key : applied.sendAgain) {
            if (!sentAgain.contains(key)) {
                sentAgain.insert(key);
                skip.remove(key);
            }
        }
    };
    for (;;) {
        auto loading = loadNextBatch(skip);
        const Batch batch = co_await loading;
        if (batch.events.isEmpty())
            break;
        // A change goes out at most once per run in a batch (and once alone after a
        // refusal), so an answer that leaves some events out cannot keep the run going.
        for (const PushEvent &event : batch.events)
            skip.insert(entityKey(event.table, event.id));
        StepProbe::reach("sync push: batch read");

        std::exception_ptr failure;
        std::optional<PushResponse> response;
        try {
            auto sending = pushBatch(batch.events);
            response = co_await sending;
        } catch (...) {
            failure = std::current_exception();
        }
        if (response) {
            StepProbe::reach("sync push: answered");
            auto applying = applyResults(*response, batch);
            take(co_await applying);
            StepProbe::reach("sync push: written back");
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
                Batch single;
                single.sentRev.insert(key, batch.sentRev.value(key));
                single.sentPrint.insert(key, batch.sentPrint.value(key));
                auto applying = applyResults(*answer, single);
                take(co_await applying);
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

QCoro::Task<int> SyncPushService::heldCount()
{
    auto counting = m_database.run([](SqlConnection &connection) {
        const std::optional<QString> org = boundOrganisation(connection);
        qint64 held = 0;
        for (const QString &table : syncedTables()) {
            held += connection
                        .scalar(QStringLiteral("SELECT COUNT(*) FROM sync_outbox o JOIN %1 r ON r.id = o.entity_id "
                                               "WHERE o.entity_table = ? AND NOT (%2)")
                                    .arg(table, mayJoinOrganisationSql(table, QStringLiteral("r"))),
                                {table, org ? QVariant(*org) : QVariant()})
                        .toLongLong();
        }
        return int(held);
    });
    const int held = co_await counting;
    co_return held;
}

} // namespace kelmor
