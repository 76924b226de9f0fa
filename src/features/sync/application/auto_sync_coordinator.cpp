#include "features/sync/application/auto_sync_coordinator.h"

#include "features/sync/data/sync_config_store.h"

#include <QLoggingCategory>

namespace kelmor {
namespace {

Q_LOGGING_CATEGORY(lcAutoSync, "kelmor.autosync")

QCoro::Task<> refreshQuietly(AutoSyncCoordinator *coordinator)
{
    try {
        auto refreshing = coordinator->refreshIntervalTimer();
        co_await std::move(refreshing);
    } catch (const std::exception &error) {
        // The database may not open; the start-up check reports that.
        qCInfo(lcAutoSync) << "Sync settings not read:" << error.what();
    }
}

} // namespace

AutoSyncCoordinator::AutoSyncCoordinator(SyncConfigStore &store, QObject *parent) : QObject(parent), m_store(store) {}

void AutoSyncCoordinator::start()
{
    if (m_started)
        return;
    m_started = true;
    refreshQuietly(this);
}

QCoro::Task<> AutoSyncCoordinator::refreshIntervalTimer()
{
    auto readingMode = m_store.syncMode();
    const SyncMode mode = co_await std::move(readingMode);
    auto readingInterval = m_store.syncIntervalMinutes();
    const int minutes = co_await std::move(readingInterval);
    m_mode = mode;
    m_intervalMinutes = minutes;
    Q_EMIT settingsRead();
}

} // namespace kelmor
