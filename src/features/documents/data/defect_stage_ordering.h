#pragma once

#include "core/sync/change_recorder.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace kelmor {

class AppDatabase;
class DocumentRepository;
class SqlConnection;

// The ordered child lists of a document (defects, inspection stages): a row's position
// is held in both `number` and `sort_order`, kept 1..n over the live rows. Every helper
// runs inside the caller's transaction, so reading a position and writing it are one
// step and two writers cannot hand out the same number. `table` comes from a fixed name
// of the calling repository, never from input.
namespace ordered_rows {

// Live ids of the document in list order ("sort_order ASC, number ASC").
QStringList liveIds(SqlConnection &c, const QString &table, const QString &documentId);
// The position for a new row: live rows + 1.
qint64 nextPosition(SqlConnection &c, const QString &table, const QString &documentId);
// Rewrites number = sort_order = 1..n in the given order, each row recorded.
void writePositions(SqlConnection &c, const ChangeRecorder &recorder, const QString &table, const QStringList &ids);
// Moves the row by `offset` places; false (nothing written) when it is not live or
// would leave the list.
bool move(SqlConnection &c, const ChangeRecorder &recorder, const QString &table, const QString &documentId,
          const QString &id, int offset);
// Soft-deletes the row (recorded even when it has no live row) and renumbers the rest.
void deleteAndRenumber(SqlConnection &c, const ChangeRecorder &recorder, const QString &table,
                       const QString &documentId, const QString &id);

// Whether a row with the id exists: none, live, or soft-deleted.
enum class RowState { Missing, Live, Deleted };
RowState rowState(SqlConnection &c, const QString &table, const QString &id);

// Moves a row by `offset` places in one transaction and touches the document when
// anything moved.
QCoro::Task<> moveAndTouch(AppDatabase &database, DocumentRepository &documents, ChangeRecorder recorder,
                           QString table, QString documentId, QString id, int offset);
// Soft-deletes a row, renumbers the rest in one transaction, then touches the document.
QCoro::Task<> removeAndTouch(AppDatabase &database, DocumentRepository &documents, ChangeRecorder recorder,
                             QString table, QString documentId, QString id);

} // namespace ordered_rows
} // namespace kelmor
