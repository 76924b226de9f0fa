#pragma once

#include "features/sync/domain/sync_mode.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class SyncConfigStore;

// Starts synchronisation by itself according to the stored sync mode. Starting reads
// the mode (and so makes the first request for the database); it starts no sync.
class AutoSyncCoordinator : public QObject {
    Q_OBJECT
public:
    explicit AutoSyncCoordinator(SyncConfigStore &store, QObject *parent = nullptr);

    // Once per process; later calls do nothing.
    void start();
    bool isStarted() const { return m_started; }

    // Reads the stored mode and interval again.
    QCoro::Task<> refreshIntervalTimer();

    std::optional<SyncMode> mode() const { return m_mode; }
    std::optional<int> intervalMinutes() const { return m_intervalMinutes; }

Q_SIGNALS:
    void settingsRead();

private:
    SyncConfigStore &m_store;
    bool m_started = false;
    std::optional<SyncMode> m_mode;
    std::optional<int> m_intervalMinutes;
};

} // namespace kelmor
