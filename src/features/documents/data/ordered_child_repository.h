#pragma once

#include "core/database/column_map.h"
#include "core/database/sql_connection.h"
#include "core/sync/change_recorder.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace kelmor {

class AppDatabase;
class DocumentRepository;

// The rows of one ordered child list of a document (defects, inspection stages): live
// rows carry number = sort_order = 1..n. Every write is one transaction with its change
// records; the document is touched after the commit. `table` is a fixed name of the
// owning repository, never input.
class OrderedChildRows {
public:
    OrderedChildRows(AppDatabase &database, DocumentRepository &documents, QString table);

    // Live rows of the document, "sort_order ASC, number ASC".
    QCoro::Task<std::vector<SqlRow>> liveRows(QString documentId);
    // The same read of `table` inside the caller's closure on the database worker.
    static std::vector<SqlRow> liveRowsIn(SqlConnection &connection, const QString &table, const QString &documentId);
    QCoro::Task<std::optional<SqlRow>> liveRow(QString id);

    // `record` is the record's full column map; its id, document, position and times are
    // settled here. No id, or an id without a row: inserted at the end. A live row has
    // every other column rewritten in place and keeps its number, order and creation
    // time. An id whose row was deleted stays deleted: nothing is written and the
    // document is not touched.
    QCoro::Task<QString> save(QString documentId, std::optional<QString> id, ColumnMap record);
    // -1 moves up one place, +1 down. Off either end, or for an id not in the list,
    // nothing is written and the document is not touched.
    QCoro::Task<> move(QString documentId, QString id, int offset);
    // Soft-deletes the row and renumbers the rest in one transaction.
    QCoro::Task<> remove(QString documentId, QString id);

private:
    AppDatabase &m_database;
    DocumentRepository &m_documents;
    ChangeRecorder m_recorder;
    QString m_table;
};

// A repository of one ordered child list whose rows read as `Record` (Record::fromMap)
// and are edited through `Fields` (Fields::columns gives the record's column map).
template <typename Record, typename Fields>
class OrderedChildRepository {
public:
    OrderedChildRepository(AppDatabase &database, DocumentRepository &documents, QString table)
        : m_rows(database, documents, std::move(table))
    {
    }

    // The live records of `table` (the repository's own) inside the caller's closure on
    // the database worker, in list order.
    static QList<Record> recordsIn(SqlConnection &connection, const QString &table, const QString &documentId)
    {
        return recordsOf(OrderedChildRows::liveRowsIn(connection, table, documentId));
    }

    // Live rows, "sort_order ASC, number ASC".
    QCoro::Task<QList<Record>> list(QString documentId)
    {
        auto read = m_rows.liveRows(std::move(documentId));
        const std::vector<SqlRow> rows = co_await std::move(read);
        co_return recordsOf(rows);
    }

    QCoro::Task<std::optional<Record>> byId(QString id)
    {
        auto read = m_rows.liveRow(std::move(id));
        const std::optional<SqlRow> row = co_await std::move(read);
        std::optional<Record> record;
        if (row)
            record = Record::fromMap(ColumnMap::fromRow(*row));
        co_return record;
    }

    // See OrderedChildRows::save.
    QCoro::Task<QString> save(QString documentId, std::optional<QString> id, Fields fields)
    {
        return m_rows.save(std::move(documentId), std::move(id), fields.columns());
    }
    QCoro::Task<> move(QString documentId, QString id, int offset)
    {
        return m_rows.move(std::move(documentId), std::move(id), offset);
    }
    // Photos of the row are not touched: callers remove them first (PhotoRepository).
    QCoro::Task<> remove(QString documentId, QString id) { return m_rows.remove(std::move(documentId), std::move(id)); }

private:
    static QList<Record> recordsOf(const std::vector<SqlRow> &rows)
    {
        QList<Record> records;
        records.reserve(qsizetype(rows.size()));
        for (const SqlRow &row : rows)
            records.append(Record::fromMap(ColumnMap::fromRow(row)));
        return records;
    }

    OrderedChildRows m_rows;
};

} // namespace kelmor
