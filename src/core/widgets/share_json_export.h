#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace kelmor {

struct CoreProviders;

// After a JSON export: shows the text of `messageKey` in a transient bar over `screen`,
// then hands the file to the share sink as "application/json" with that text; when the
// file's folder did not open, the bar also says where the file is. Nothing when the
// screen went away meanwhile. A failed share passes on to the caller.
QCoro::Task<> shareJsonExport(QPointer<QWidget> screen, CoreProviders *core, QString path, QString messageKey);

} // namespace kelmor
