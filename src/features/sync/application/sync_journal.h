#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace kelmor {

class ErrorLogService;
class SqlConnection;

// Writes one entry of category "sync" with `action` and `text` into the journal, when
// there is one. A failing journal never fails the sync step that reports to it.
QCoro::Task<> journalSyncProblem(ErrorLogService *journal, QString action, QString text);

// The same entry inside the caller's transaction, for what a write of the sync sets aside
// and must not lose: it commits with that write, and a failure to write it fails the write.
void journalSyncProblemIn(SqlConnection &connection, const QString &action, const QString &text);

} // namespace kelmor
