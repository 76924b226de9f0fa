#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace kelmor {

class ErrorLogService;

// Writes one entry of category "sync" with `action` and `text` into the journal, when
// there is one. A failing journal never fails the sync step that reports to it.
QCoro::Task<> journalSyncProblem(ErrorLogService *journal, QString action, QString text);

} // namespace kelmor
