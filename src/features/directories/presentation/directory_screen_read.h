#pragma once

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/providers/core_providers.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

// Awaits a directory screen's read: its value, or none when it failed. A failure is
// journalled (action "load" of `screen`) while `owner` is still there; a screen that is
// gone takes the journalling with it.
template <typename T>
QCoro::Task<std::optional<T>> readForDirectoryScreen(QCoro::Task<T> read, QPointer<QObject> owner, CoreProviders *core,
                                                     QString screen)
{
    std::optional<T> value;
    std::optional<QString> error;
    try {
        value = co_await std::move(read);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (error && owner)
        runDetached(core->errorReportingProvider.read().logError(*error, std::nullopt, QStringLiteral("load"), screen));
    co_return value;
}

} // namespace kelmor
