#pragma once

#include "core/release/update_status.h"

#include <QCoro/QCoroTask>

#include <QObject>

#include <functional>
#include <optional>

namespace kelmor {

// The application's update status, computed by an update check when a screen first
// watches it and kept for the process. `invalidate` asks for a new check: at once when
// the status is watched, else at the next watch. While a check runs, the previous status
// stays visible; only before the first one is the holder loading.
class UpdateStatusHolder : public QObject {
    Q_OBJECT
public:
    using Compute = std::function<QCoro::Task<UpdateStatus>()>;

    enum class State {
        Loading, // no status yet (a check runs or none was asked for)
        Failed,  // the last check threw: the running version could not be read
        Done,    // `status()` holds the last check's outcome
    };

    explicit UpdateStatusHolder(Compute compute, QObject *parent = nullptr);

    // Starts the first check unless one ran or runs; a screen that shows the status calls it.
    void watch();
    // Forgets that the status is current: a watched status is checked again now.
    void invalidate();

    State state() const { return m_state; }
    // The status of the last check that ended well; none while loading or failed.
    const std::optional<UpdateStatus> &status() const { return m_status; }
    bool isChecking() const { return m_checking; }
    // The last check fetched and read the feed.
    bool hasFeedResult() const { return m_status && m_status->checked; }

    // The ends of a check; not for other callers.
    void checkFinished(quint64 generation, UpdateStatus status);
    void checkFailed(quint64 generation);

Q_SIGNALS:
    // The state, the status or the checking flag changed.
    void changed();
    // A new check was asked for.
    void invalidated();

private:
    void start();

    Compute m_compute;
    State m_state = State::Loading;
    std::optional<UpdateStatus> m_status;
    bool m_watched = false;
    bool m_checking = false;
    quint64 m_generation = 0;
};

} // namespace kelmor
