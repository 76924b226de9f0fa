/*
 * Reads and writes the ordered child rows of a document, with the table name as a parameter so
 * that one implementation can serve several tables. A save decides inside one transaction whether
 * to insert, edit or refuse, then records the change and touches the document, which also makes an
 * existing PDF outdated. Moving and removing are handed on to ordered_rows.
 */
#include "features/documents/data/ordered_child_repository.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/database/column_reading.h"
#include "core/database/record_deleted_error.h"
#include "core/database/row_writes.h"
#include "features/documents/data/defect_stage_ordering.h"
#include "features/documents/data/document_repository.h"

namespace kelmor {
namespace {

// Columns that identify and place a row; an edit of a live row keeps them.
bool keptOnEdit(const QString &column)
{
    // A record passed to save may carry these columns with values that are not the stored row's.
    // Writing them would change its key, its document or its place in the list.
    static const QStringList kept{QStringLiteral("id"), QStringLiteral("document_id"), QStringLiteral("number"),
                                  QStringLiteral("sort_order"), QStringLiteral("created_at")};
    return kept.contains(column);
}

} // namespace

OrderedChildRows::OrderedChildRows(AppDatabase &database, DocumentRepository &documents, QString table)
    : m_database(database), m_documents(documents), m_table(std::move(table))
{
}

QCoro::Task<std::vector<SqlRow>> OrderedChildRows::liveRows(QString documentId)
{
    // The table name is copied into the closure, which therefore does not need this object while
    // it runs.
    return m_database.run(
        [table = m_table, documentId](SqlConnection &c) { return liveRowsIn(c, table, documentId); });
}

std::vector<SqlRow> OrderedChildRows::liveRowsIn(SqlConnection &connection, const QString &table,
                                                 const QString &documentId)
{
    // A table name cannot be bound as a parameter, so it goes into the text. The number settles
    // equal sort orders: two rows at sort_order 2 with numbers 5 and 3 come out as 3, 5.
    return connection.query(QStringLiteral("SELECT * FROM %1 WHERE document_id = ? AND deleted_at IS NULL "
                                           "ORDER BY sort_order ASC, number ASC")
                                .arg(table),
                            {documentId});
}

QCoro::Task<std::optional<SqlRow>> OrderedChildRows::liveRow(QString id)
{
    return m_database.run([table = m_table, id](SqlConnection &c) {
        return c.queryOne(QStringLiteral("SELECT * FROM %1 WHERE id = ? AND deleted_at IS NULL LIMIT 1").arg(table),
                          {id});
    });
}

QCoro::Task<QString> OrderedChildRows::save(QString documentId, std::optional<QString> id, ColumnMap record)
{
    // Without an id a fresh one is made, which leads to the Missing case and an insert. A given id
    // that the table does not hold is inserted under that id.
    const QString rowId = id.value_or(newUuidV4());
    auto write = m_database.transaction(
        [table = m_table, documentId, rowId, record, recorder = m_recorder](SqlConnection &c) mutable {
            const QVariant now = columns::timeValue(localNow());
            switch (ordered_rows::rowState(c, table, rowId)) {
            case ordered_rows::RowState::Deleted:
                // Leaves before the change record and the touch, so a late save cannot bring a
                // removed row back.
                throw RecordDeletedError(table, rowId);
            case ordered_rows::RowState::Live: {
                record.set(QStringLiteral("updated_at"), now);
                ColumnMap edited;
                for (const auto &[column, value] : record.entries()) {
                    if (!keptOnEdit(column))
                        edited.set(column, value);
                }
                updateRow(c, table, rowId, edited);
                break;
            }
            case ordered_rows::RowState::Missing: {
                // Number and sort order start out equal: a next position of 4 gives 4 for both.
                const qint64 position = ordered_rows::nextPosition(c, table, documentId);
                record.set(QStringLiteral("id"), rowId);
                record.set(QStringLiteral("document_id"), documentId);
                record.set(QStringLiteral("number"), position);
                record.set(QStringLiteral("sort_order"), position);
                record.set(QStringLiteral("created_at"), now);
                record.set(QStringLiteral("updated_at"), now);
                insertRow(c, table, record);
                break;
            }
            }
            recorder.markUpsert(c, table, rowId);
            // Shares the transaction with the row's write, so the document is never marked edited
            // for a save that failed.
            DocumentRepository::touchIn(c, recorder, documentId);
        });
    co_await std::move(write);
    co_return rowId;
}

QCoro::Task<> OrderedChildRows::move(QString documentId, QString id, int offset)
{
    return ordered_rows::moveAndTouch(m_database, m_documents, m_recorder, m_table, std::move(documentId),
                                      std::move(id), offset);
}

QCoro::Task<> OrderedChildRows::remove(QString documentId, QString id)
{
    return ordered_rows::removeAndTouch(m_database, m_documents, m_recorder, m_table, std::move(documentId),
                                        std::move(id));
}

} // namespace kelmor
