#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class SyncConfigStore;

// A cached answer to two questions that the start-up check and the router's guard ask
// at every navigation without touching the database: is a session stored, and must the
// password be changed first. Each is undetermined (none) until the first refresh.
class SyncSessionGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A session is stored when both the access token and the server address are.
    QCoro::Task<> refresh(SyncConfigStore &store);
    void clear();

    std::optional<bool> hasSession() const { return m_hasSession; }
    std::optional<bool> mustChangePassword() const { return m_mustChangePassword; }

Q_SIGNALS:
    void changed();

private:
    std::optional<bool> m_hasSession;
    std::optional<bool> m_mustChangePassword;
};

} // namespace kelmor
