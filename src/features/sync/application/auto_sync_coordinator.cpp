/*
 * Turns application-state changes, connectivity reports, timer ticks and finished restores into
 * trigger(), which reads the stored mode, asks AutoSyncPolicy, applies the spacing and hands the
 * run to the controller. start() connects the sources and dispose() disconnects them; the timer is
 * armed by refreshIntervalTimer(), at start and again on each resume. Slots cannot await, so they
 * launch the coroutines detached. The object may be deleted while a coroutine is suspended, so
 * members are touched after an await only once a QPointer to the coordinator has been checked.
 */
#include "features/sync/application/auto_sync_coordinator.h"

#include "core/diagnostics/detached_task.h"
#include "core/platform/connectivity_source.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/data/sync_config_store.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

namespace kelmor {
namespace {

Q_LOGGING_CATEGORY(lcAutoSync, "kelmor.autosync")

QCoro::Task<> refreshQuietly(QPointer<AutoSyncCoordinator> coordinator)
{
    if (!coordinator)
        co_return;
    try {
        auto refreshing = coordinator->refreshIntervalTimer();
        co_await std::move(refreshing);
    } catch (const std::exception &error) {
        // The database may not open; the start-up check reports that.
        qCInfo(lcAutoSync) << "Sync settings not read:" << error.what();
    }
}

std::chrono::milliseconds monotonicNow()
{
    // The steady clock ignores changes of the system time, which would otherwise shorten or
    // stretch the spacing.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

AutoSyncCoordinator::AutoSyncCoordinator(SyncConfigStore &store, ControllerAccess controller,
                                         ConnectivitySource &connectivity, QObject *parent)
    : QObject(parent), m_store(store), m_controller(std::move(controller)), m_connectivity(connectivity),
      m_now(monotonicNow)
{
}

AutoSyncCoordinator::~AutoSyncCoordinator()
{
    dispose();
}

void AutoSyncCoordinator::start()
{
    if (m_started)
        return;
    m_started = true;
    if (qGuiApp) {
        // When the application is already active, its first activation has passed, so the next
        // change to active counts as a resume.
        m_hasBeenActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
        m_lifecycleSubscription = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                                          &AutoSyncCoordinator::onApplicationStateChanged);
    }
    m_connectivitySubscription =
        connect(&m_connectivity, &ConnectivitySource::changed, this, &AutoSyncCoordinator::onConnectivity);
    runDetached(refreshQuietly(this));
}

void AutoSyncCoordinator::dispose()
{
    if (!m_started)
        return;
    // Cleared first: a refresh still waiting for the store then finds it false and arms no timer.
    m_started = false;
    disconnect(m_lifecycleSubscription);
    disconnect(m_connectivitySubscription);
    cancelIntervalTimer();
}

QCoro::Task<> AutoSyncCoordinator::trigger(SyncTrigger trigger)
{
    QPointer<AutoSyncCoordinator> self(this);
    auto readingMode = m_store.syncMode();
    const SyncMode mode = co_await std::move(readingMode);
    if (!self)
        co_return;
    // Read after the await, so the decision rests on the connection as it is now, not as it was
    // when the trigger came.
    const ConnectionKinds kinds = m_connectivity.current();
    if (!AutoSyncPolicy::shouldSync(isOnline(kinds), isWifi(kinds), mode, trigger)) {
        Q_EMIT triggered(trigger, false);
        co_return;
    }
    const std::chrono::milliseconds now = m_now();
    // A restore asks once, by the user's own act, and until a run its data may be behind.
    const bool spaced = trigger != SyncTrigger::DataRestored;
    // With a last start at 100'000 ms, a trigger at 130'000 is dropped (30'000 < 45'000) and one
    // at 145'000 passes. Nothing suspends between this test and the update below, so overlapping
    // triggers cannot both pass on the same old value.
    if (spaced && m_lastAutoStart && now - *m_lastAutoStart < kMinimumSpacing) {
        Q_EMIT triggered(trigger, false);
        co_return;
    }
    // Counted before the run, so a run that fails or waits behind another still counts.
    m_lastAutoStart = now;
    Q_EMIT triggered(trigger, true);
    // The controller is fetched inside the try, so a failure to provide it is swallowed like a
    // failed run. No member is used after the await, hence no further check of `self`.
    try {
        auto running = m_controller().syncNow();
        co_await std::move(running);
    } catch (const std::exception &error) {
        qCDebug(lcAutoSync) << "Automatic sync failed:" << error.what();
    } catch (...) {
        qCDebug(lcAutoSync) << "Automatic sync failed";
    }
}

QCoro::Task<> AutoSyncCoordinator::dataRestored()
{
    if (!m_started)
        co_return;
    QPointer<AutoSyncCoordinator> self(this);
    // Signed out there is nothing to run; the screens say so themselves.
    auto checking = m_controller().isSignedIn();
    const bool signedIn = co_await std::move(checking);
    if (!self)
        co_return;
    if (!signedIn) {
        Q_EMIT triggered(SyncTrigger::DataRestored, false);
        co_return;
    }
    auto running = trigger(SyncTrigger::DataRestored);
    co_await std::move(running);
}

void AutoSyncCoordinator::didChangeAppLifecycleState(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::Resumed:
        runDetached(trigger(SyncTrigger::AppResume));
        // Pausing cancelled the timer; this arms it again with a full period counted from the
        // resume.
        runDetached(refreshQuietly(this));
        m_controller().refreshUpdateStatus();
        break;
    case AppLifecycleState::Paused:
        cancelIntervalTimer();
        break;
    case AppLifecycleState::Inactive:
        break;
    }
}

void AutoSyncCoordinator::onApplicationStateChanged(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        // After the first activation, Inactive followed by Active also counts as a resume, as when
        // a desktop window regains focus; the spacing limits the runs this can start.
        if (!m_hasBeenActive) {
            m_hasBeenActive = true;
            return;
        }
        didChangeAppLifecycleState(AppLifecycleState::Resumed);
        return;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        didChangeAppLifecycleState(AppLifecycleState::Paused);
        return;
    case Qt::ApplicationInactive:
        didChangeAppLifecycleState(AppLifecycleState::Inactive);
        return;
    }
}

void AutoSyncCoordinator::onConnectivity()
{
    const bool online = isOnline(m_connectivity.current());
    // Only a return after a report without connection counts, so the first report
    // after start never starts a run.
    if (online && m_wasOffline)
        runDetached(trigger(SyncTrigger::NetworkRegained));
    // Reports of online, offline, online start one run, at the third; a change between two kinds
    // of connection starts none.
    m_wasOffline = !online;
}

QCoro::Task<> AutoSyncCoordinator::refreshIntervalTimer()
{
    QPointer<AutoSyncCoordinator> self(this);
    // Cancelled before reading, so no timer with the old period survives a change of mode or a
    // failed read.
    cancelIntervalTimer();
    auto readingMode = m_store.syncMode();
    const SyncMode mode = co_await std::move(readingMode);
    if (!self)
        co_return;
    m_mode = mode;
    if (mode != SyncMode::Interval) {
        Q_EMIT settingsRead();
        co_return;
    }
    auto readingInterval = m_store.syncIntervalMinutes();
    const int minutes = co_await std::move(readingInterval);
    if (!self)
        co_return;
    m_intervalMinutes = minutes;
    // Two refreshes may overlap; the later one's timer replaces the earlier one's.
    cancelIntervalTimer();
    // Settings may be read without start() or after dispose(); the values are then kept, but no
    // timer runs.
    if (m_started)
        armIntervalTimer(minutes);
    Q_EMIT settingsRead();
}

std::optional<std::chrono::milliseconds> AutoSyncCoordinator::intervalPeriod() const
{
    if (!m_intervalTimer)
        return std::nullopt;
    return m_intervalTimer->intervalAsDuration();
}

void AutoSyncCoordinator::cancelIntervalTimer()
{
    // Deleting the timer also stops it; the pointer is cleared because intervalPeriod() takes null
    // as not armed.
    delete m_intervalTimer;
    m_intervalTimer = nullptr;
}

void AutoSyncCoordinator::armIntervalTimer(int minutes)
{
    // The caller cancels first: a timer merely overwritten here would live on as a child and keep
    // firing.
    m_intervalTimer = new QTimer(this);
    m_intervalTimer->setInterval(std::chrono::minutes(minutes));
    connect(m_intervalTimer, &QTimer::timeout, this, [this] { runDetached(trigger(SyncTrigger::IntervalTimer)); });
    m_intervalTimer->start();
}

} // namespace kelmor
