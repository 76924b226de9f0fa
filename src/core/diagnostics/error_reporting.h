#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class ErrorLogService;

// How screens journal a failure of an action the user started and pick its message.
class ErrorReporting {
public:
    explicit ErrorReporting(ErrorLogService &log);

    // Journals the failure under the category "ui"; never fails.
    QCoro::Task<> logError(QString error, std::optional<QString> stackTrace, std::optional<QString> action,
                           std::optional<QString> screen);

    // For a failed save: starts `logError` without waiting and returns the localisation
    // key to show: "not_enough_storage" for a full disk, otherwise `fallbackKey`.
    QString reportSaveError(const QString &error, const std::optional<QString> &stackTrace, const QString &action,
                            const QString &fallbackKey, const QString &screen);

private:
    ErrorLogService &m_log;
};

} // namespace kelmor
