#pragma once

#include "features/sync/application/auto_sync_policy.h"
#include "features/sync/domain/sync_mode.h"

#include <QMetaObject>
#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace kelmor {

class ConnectivitySource;
class SyncConfigStore;
class SyncController;

// The application's lifecycle as the coordinator sees it: back in the foreground, gone
// to the background, or anything else.
enum class AppLifecycleState { Resumed, Paused, Inactive };

// Starts synchronisation by itself when the application comes back to the foreground,
// the network returns after an outage, a document was completed, the interval timer
// fires or a restore replaced the data, when the stored sync mode and the connection
// allow it. Automatic starts are at least 45 s apart; a trigger that comes sooner is
// dropped, not postponed (but a restore's). Runs go through the sync controller, so they
// show like manual ones.
class AutoSyncCoordinator : public QObject {
    Q_OBJECT
public:
    // The controller is reached only when a run starts, so starting the coordinator
    // builds no sync service.
    using ControllerAccess = std::function<SyncController &()>;
    // A monotonic clock in milliseconds; tests move it by hand.
    using Clock = std::function<std::chrono::milliseconds()>;

    static constexpr std::chrono::milliseconds kMinimumSpacing{45'000};

    AutoSyncCoordinator(SyncConfigStore &store, ControllerAccess controller, ConnectivitySource &connectivity,
                        QObject *parent = nullptr);
    ~AutoSyncCoordinator() override;

    // Once per process; later calls do nothing. Observes the application state and the
    // connectivity and arms the interval timer in interval mode; starts no run.
    void start();
    // Stops observing; the coordinator can be started again.
    void dispose();
    bool isStarted() const { return m_started; }

    // Completes after the run it started, or as soon as it decided to start none. A
    // failed run is swallowed here: the controller's state shows it.
    QCoro::Task<> trigger(SyncTrigger trigger);
    // A restore replaced the data (`SyncController::dataRestored` told the state first):
    // the restored data may be behind the server, so a signed-in device runs at once, as
    // the mode and the connection allow, whatever the spacing. Only while started, as the
    // application's window starts it: a coordinator that observes nothing starts nothing
    // of its own.
    QCoro::Task<> dataRestored();

    void didChangeAppLifecycleState(AppLifecycleState state);

    // Reads the stored mode and interval again and re-arms the interval timer; the sync
    // settings screen calls it after a change.
    QCoro::Task<> refreshIntervalTimer();

    std::optional<SyncMode> mode() const { return m_mode; }
    std::optional<int> intervalMinutes() const { return m_intervalMinutes; }
    // The period of the armed interval timer, none while no timer is armed.
    std::optional<std::chrono::milliseconds> intervalPeriod() const;

    void setClock(Clock clock) { m_now = std::move(clock); }

Q_SIGNALS:
    void settingsRead();
    // A trigger was decided: `started` tells whether it started a run.
    void triggered(kelmor::SyncTrigger trigger, bool started);

private:
    void onConnectivity();
    void onApplicationStateChanged(Qt::ApplicationState state);
    void cancelIntervalTimer();
    void armIntervalTimer(int minutes);

    SyncConfigStore &m_store;
    ControllerAccess m_controller;
    ConnectivitySource &m_connectivity;
    Clock m_now;
    QMetaObject::Connection m_connectivitySubscription;
    QMetaObject::Connection m_lifecycleSubscription;
    QTimer *m_intervalTimer = nullptr;
    // The last connectivity report had no connection.
    bool m_wasOffline = false;
    // The desktop reports the window's first activation as a change to active; only a
    // later activation is a return to the foreground.
    bool m_hasBeenActive = false;
    std::optional<std::chrono::milliseconds> m_lastAutoStart;
    bool m_started = false;
    std::optional<SyncMode> m_mode;
    std::optional<int> m_intervalMinutes;
};

} // namespace kelmor
