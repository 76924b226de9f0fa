#include "features/sync/application/sync_apply_service.h"

#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/sync/bound_company.h"
#include "core/sync/change_recorder.h"
#include "core/sync/demo_rows.h"
#include "core/sync/document_deletion.h"
#include "core/sync/synced_tables.h"
#include "core/sync/table_sharing.h"
#include "features/sync/application/sync_journal.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/domain/synced_tables.h"

#include <exception>
#include <optional>

namespace kelmor {

namespace {

struct RefusedChange {
    QString table;
    QString id;
    QString error;
};

// What the changes of a page reuse from one to the next, by table: the statement texts
// and the columns the members of its rows go to.
struct PulledPageWriter {
    SqlConnection &connection;
    SyncApplyService::ColumnCache &cache;
    QHash<QString, QString> dirtyQueries;
    QHash<QString, ServerRowReader> readers;
    InsertStatements inserts;
    // The company row this device is bound to: a deletion of it never lands here.
    std::optional<QString> boundCompany;
    // The documents whose rows the page wrote: settled once the page is in.
    WrittenDocuments documents;

    // Whether the table holds the row, whether it has an unsent change, whether it is a
    // demo row, and when it was deleted.
    struct LocalState {
        bool exists = false;
        bool dirty = false;
        bool demo = false;
        std::optional<QString> deletedAt;
    };
    LocalState localState(const QString &table, const QString &id)
    {
        auto query = dirtyQueries.find(table);
        if (query == dirtyQueries.end())
            query = dirtyQueries.insert(table, QStringLiteral("SELECT t.dirty, %1, t.deleted_at FROM %2 t WHERE t.id = ?")
                                                   .arg(demoRowSql(table, QStringLiteral("t")), table));
        LocalState state;
        connection.forEachRow(*query, {id}, [&state](const SqlRowView &row) {
            state.exists = true;
            state.dirty = row.flag(0);
            state.demo = row.flag(1);
            if (row.type(2) != SqlRowView::Type::Null)
                state.deletedAt = row.text(2);
        });
        return state;
    }
};

// Whether a server row is a demonstration row: its own mark, or what it hangs off here.
// Another device's demo rows never land here.
bool isDemoChange(SqlConnection &connection, const QString &table, const SyncJson &data)
{
    const auto mark = data.find("is_demo");
    if (mark != data.end() && isSetFlag(*mark))
        return true;
    const std::optional<TableSharing::Holder> &holder = sharingOf(table).holder;
    if (!holder || sharingOf(table).demoFlag)
        return false;
    const auto parent = data.find(holder->column.toStdString());
    return parent != data.end() && parent->is_string() &&
           hangsOffDemoRowIn(connection, table, QString::fromStdString(parent->get<std::string>()));
}

// Notes the document of a row just written, for the page's settling of documents.
void noteDocumentWritten(PulledPageWriter &writer, const QString &table, const QString &id, const LocalRow &row,
                         const std::optional<QString> &deletedBefore)
{
    const std::optional<TableSharing::Holder> &holder = sharingOf(table).holder;
    QString holderId;
    for (const auto &[column, value] : row) {
        if (holder && column == holder->column)
            holderId = value.toString();
    }
    writer.documents.note(writer.connection, table, id, holderId, deletedBefore);
}

// Applies one change. Guarded, a change the table refuses is undone alone under a
// savepoint and listed in `refused`; unguarded, its failure is thrown.
void applyChange(PulledPageWriter &writer, const PullChange &change, const QString &now, bool guarded,
                 QList<RefusedChange> &refused)
{
    // Only the synchronised tables' names ever reach SQL text.
    if (!isSyncedTable(change.table))
        return;
    SqlConnection &connection = writer.connection;
    const TableColumns &columns = columnsOf(connection, writer.cache, change.table);
    if (columns.names.isEmpty())
        return;
    const auto idValue = change.data.find("id");
    if (idValue == change.data.end() || !idValue->is_string())
        return;
    const QString id = QString::fromStdString(idValue->get<std::string>());
    const PulledPageWriter::LocalState local = writer.localState(change.table, id);
    if (local.dirty) {
        // The change made here stands until its push.
        return;
    }
    if (local.demo || isDemoChange(connection, change.table, change.data))
        return;
    // Some device deleted the organisation's company row for everyone: it stays here and
    // goes out again, so it comes back for every device.
    const auto deletedAt = change.data.find("deleted_at");
    const bool keepsBoundCompany = change.table == QLatin1String("companies") && writer.boundCompany == id &&
                                   deletedAt != change.data.end() && !deletedAt->is_null();

    const auto write = [&] {
        LocalRow row = writer.readers[change.table].toLocal(change.table, change.data, columns.nameSet);
        if (keepsBoundCompany)
            setColumn(row, QStringLiteral("deleted_at"), QVariant());
        setColumn(row, QStringLiteral("server_rev"), change.serverRev);
        setColumn(row, QStringLiteral("dirty"), qint64(0));
        setColumn(row, QStringLiteral("last_synced_at"), now);

        if (const std::optional<ParentLink> link = parentLinkOf(change.table)) {
            QVariant parentId;
            for (const auto &[column, value] : row) {
                if (column == link->column)
                    parentId = value;
            }
            if (parentId.isValid()) {
                const QVariant parent = connection.scalar(
                    QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(link->parentTable), {parentId});
                if (!parent.isValid())
                    return;
            }
        }

        if (!local.exists) {
            if (fileTables().contains(change.table) && columns.nameSet.contains(QStringLiteral("blob_status")))
                setColumn(row, QStringLiteral("blob_status"), QStringLiteral("remote"));
            fillDeviceColumns(change.table, row, columns);
            insertRow(connection, change.table, row, writer.inserts);
        } else {
            updateRowById(connection, change.table, id, row);
        }
        noteDocumentWritten(writer, change.table, id, row, local.deletedAt);
        if (keepsBoundCompany)
            ChangeRecorder().markUpsertAt(connection, change.table, id, now);
    };
    if (!guarded) {
        write();
        return;
    }
    if (const std::optional<QString> error = runUnderSavepoint(connection, write))
        refused.append({change.table, id, *error});
}

// Applies a page. A savepoint per change costs as much as the change itself, so the
// page goes through without them first; only a page with a change the table refuses
// is undone and applied again change by change.
QList<RefusedChange> applyPage(SqlConnection &connection, SyncApplyService::ColumnCache &cache,
                               const QList<PullChange> &ordered, const QString &now)
{
    QList<RefusedChange> refused;
    PulledPageWriter writer{connection, cache, {}, {}, {}, boundCompanyRowIn(connection), {}};
    bool refusedSome = false;
    connection.exec(QStringLiteral("SAVEPOINT sync_page"));
    try {
        for (const PullChange &change : ordered)
            applyChange(writer, change, now, false, refused);
        writer.documents.settleIn(connection);
        connection.exec(QStringLiteral("RELEASE sync_page"));
    } catch (const std::exception &error) {
        if (!isSyncRowFault(error))
            throw;
        refusedSome = true;
    }
    if (refusedSome) {
        connection.exec(QStringLiteral("ROLLBACK TO sync_page"));
        connection.exec(QStringLiteral("RELEASE sync_page"));
        writer.documents.clear();
        for (const PullChange &change : ordered)
            applyChange(writer, change, now, true, refused);
        writer.documents.settleIn(connection);
    }
    return refused;
}

} // namespace

const TableColumns &columnsOf(SqlConnection &connection, SyncApplyService::ColumnCache &cache, const QString &table)
{
    auto it = cache.find(table);
    if (it == cache.end())
        it = cache.insert(table, readTableColumns(connection, table));
    return it.value();
}

void setColumn(LocalRow &row, const QString &column, const QVariant &value)
{
    for (auto &entry : row) {
        if (entry.first == column) {
            entry.second = value;
            return;
        }
    }
    row.append({column, value});
}

void fillDeviceColumns(const QString &table, LocalRow &row, const TableColumns &columns)
{
    for (const QString &column : sharingOf(table).deviceColumns) {
        if (!columns.notNullWithoutDefault.contains(column))
            continue;
        bool present = false;
        for (const auto &entry : row)
            present = present || entry.first == column;
        if (!present)
            row.append({column, QStringLiteral("")});
    }
}

SyncApplyService::SyncApplyService(AppDatabase &database, SyncConfigStore &store, ErrorLogService *journal)
    : m_database(database), m_store(store), m_journal(journal)
{
}

QCoro::Task<> SyncApplyService::applyPull(PullResponse response)
{
    const QList<PullChange> ordered =
        orderedByDependency(response.changes, [](const PullChange &change) { return change.table; });
    const QString now = localIsoNow();
    std::shared_ptr<ColumnCache> cache = m_columns;
    const qint64 nextCursor = response.nextCursor;
    // The cursor commits with the page: one commit per page, and never one without the other.
    auto applying = m_database.transaction([ordered, cache, now, nextCursor](SqlConnection &connection) {
        QList<RefusedChange> refused = applyPage(connection, *cache, ordered, now);
        SyncConfigStore::setCursorIn(connection, nextCursor);
        return refused;
    });
    const QList<RefusedChange> refused = co_await applying;
    m_refusedInLastPage = int(refused.size());

    for (const RefusedChange &change : refused) {
        auto logging = journalSyncProblem(m_journal, QStringLiteral("apply_pulled_row"),
                                          QStringLiteral("%1 %2: %3").arg(change.table, change.id, change.error));
        co_await std::move(logging);
    }
}

QCoro::Task<PulledPages> SyncApplyService::pullPages(SyncApiClient client, int maxPages)
{
    PulledPages pulled;
    if (maxPages <= 0)
        co_return pulled;
    auto readingCursor = m_store.cursor();
    const qint64 cursor = co_await std::move(readingCursor);
    std::optional<QCoro::Task<PullResponse>> fetching(client.pull(cursor));
    for (int page = 1; fetching; ++page) {
        // A failed request throws here, after the page before it was written.
        PullResponse response = co_await std::move(*fetching);
        fetching.reset();
        if (response.hasMore && page < maxPages)
            fetching.emplace(client.pull(response.nextCursor));
        pulled.changes += int(response.changes.size());
        const bool lastOfFeed = !response.hasMore;
        std::exception_ptr writeFailure;
        try {
            auto applying = applyPull(std::move(response));
            co_await std::move(applying);
        } catch (...) {
            writeFailure = std::current_exception();
        }
        if (writeFailure) {
            // Nothing is left going: the page ahead arrives (or fails) and is dropped.
            if (fetching) {
                try {
                    co_await std::move(*fetching);
                } catch (...) {
                }
            }
            std::rethrow_exception(writeFailure);
        }
        pulled.reachedEnd = lastOfFeed;
    }
    co_return pulled;
}

} // namespace kelmor
