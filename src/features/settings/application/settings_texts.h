#pragma once

#include "features/sync/application/sync_state.h"

#include <QDateTime>
#include <QString>

namespace kelmor {

// How long ago something happened, counted down to whole units: "только что" under a
// minute, then "N мин назад", "N ч назад" and "N дн назад". Russian in both languages.
QString settingsAgoLabel(qint64 seconds);

// The synchronisation row's subtitle (Russian in both languages): "Синхронизация…" while a
// run goes, the error's text (or "Ошибка синхронизации") after a failure, "Ещё не
// синхронизировано" before the first good run, else "Обновлено " and the age of that run
// at `now`.
QString settingsSyncStatusLine(const SyncState &state, const QDateTime &now);

// The journal category of a failed settings action by its operation word: "backup",
// "restore", "export" for "diagnostics", "database" for "demo", "unknown" for the rest.
QString settingsErrorCategory(const QString &operation);

} // namespace kelmor
