/*
 * Builds the settings screen's Russian sync texts and maps operation words to journal categories,
 * from the arguments alone.
 */
#include "features/settings/application/settings_texts.h"

namespace kelmor {

// Each unit is a whole-number division of the one before: 90000 s gives 1500 minutes, 25 hours and
// so "1 дн назад". Days are the largest unit, however long ago it was.
QString settingsAgoLabel(qint64 seconds)
{
    // Counted toward zero, so a time a little ahead (another clock) reads "just now".
    const qint64 minutes = seconds / 60;
    if (minutes < 1)
        return QStringLiteral("только что");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" мин назад");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + QStringLiteral(" ч назад");
    return QString::number(hours / 24) + QStringLiteral(" дн назад");
}

QString settingsSyncStatusLine(const SyncState &state, const QDateTime &now)
{
    // The phase goes first, so a running or failed sync hides the age of the last good one.
    switch (state.phase) {
    case SyncPhase::Syncing:
        return QStringLiteral("Синхронизация…");
    case SyncPhase::Error:
        // An empty error text counts as missing, so the row is never blank.
        return state.error && !state.error->isEmpty() ? *state.error : QStringLiteral("Ошибка синхронизации");
    case SyncPhase::Idle:
        break;
    }
    if (!state.lastSyncedAt)
        return QStringLiteral("Ещё не синхронизировано");
    return QStringLiteral("Обновлено ") + settingsAgoLabel(state.lastSyncedAt->secsTo(now));
}

QString settingsErrorCategory(const QString &operation)
{
    if (operation == QLatin1String("backup") || operation == QLatin1String("restore"))
        return operation;
    if (operation == QLatin1String("diagnostics"))
        return QStringLiteral("export");
    if (operation == QLatin1String("demo"))
        return QStringLiteral("database");
    return QStringLiteral("unknown");
}

} // namespace kelmor
