#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>

namespace kelmor {

// One kind of connection the machine has; None is a report of no connection at all.
enum class ConnectionKind { None, Wifi, Ethernet, Mobile, Bluetooth, Unknown };
using ConnectionKinds = QList<ConnectionKind>;

// True when any kind is other than None.
bool isOnline(const ConnectionKinds &kinds);
// True when any kind is Wi-Fi or Ethernet.
bool isWifi(const ConnectionKinds &kinds);

// The machine's current connection kinds and their changes. A report equal to the one
// before it is not repeated. Until something reports, the machine counts as connected
// by a connection of unknown kind: without a platform backend nothing ever reports.
class ConnectivitySource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    ConnectionKinds current() const { return m_current; }
    void report(const ConnectionKinds &kinds);

    // Follows the platform's network information; false when no backend could be loaded,
    // and the source then keeps answering "connected, kind unknown".
    bool followSystem();

Q_SIGNALS:
    void changed(const kelmor::ConnectionKinds &kinds);

private:
    void readSystem();

    ConnectionKinds m_current{ConnectionKind::Unknown};
};

} // namespace kelmor

Q_DECLARE_METATYPE(kelmor::ConnectionKinds)
