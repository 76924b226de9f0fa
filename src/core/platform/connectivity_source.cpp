/*
 * Keeps the current connection kinds and announces their changes. After followSystem, the two
 * signals of QNetworkInformation lead to readSystem, which reduces the system's state to a list of
 * one kind and passes it to report; report drops repeats.
 */
#include "core/platform/connectivity_source.h"

#include <QNetworkInformation>

#include <algorithm>

namespace kelmor {
namespace {

ConnectionKind connectionKindOf(QNetworkInformation::TransportMedium medium)
{
    switch (medium) {
    case QNetworkInformation::TransportMedium::WiFi:
        return ConnectionKind::Wifi;
    case QNetworkInformation::TransportMedium::Ethernet:
        return ConnectionKind::Ethernet;
    case QNetworkInformation::TransportMedium::Cellular:
        return ConnectionKind::Mobile;
    case QNetworkInformation::TransportMedium::Bluetooth:
        return ConnectionKind::Bluetooth;
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return ConnectionKind::Unknown;
}

} // namespace

// An empty list counts as offline, a connection of unknown kind as online.
bool isOnline(const ConnectionKinds &kinds)
{
    return std::any_of(kinds.begin(), kinds.end(), [](ConnectionKind kind) { return kind != ConnectionKind::None; });
}

bool isWifi(const ConnectionKinds &kinds)
{
    return std::any_of(kinds.begin(), kinds.end(), [](ConnectionKind kind) {
        return kind == ConnectionKind::Wifi || kind == ConnectionKind::Ethernet;
    });
}

void ConnectivitySource::report(const ConnectionKinds &kinds)
{
    // Lists are compared in order, so the same kinds in another order count as a change.
    if (kinds == m_current)
        return;
    // Stored before the signal, so that a slot calling current() sees the new kinds.
    m_current = kinds;
    Q_EMIT changed(m_current);
}

bool ConnectivitySource::followSystem()
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return false;
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return false;
    connect(info, &QNetworkInformation::reachabilityChanged, this, &ConnectivitySource::readSystem);
    connect(info, &QNetworkInformation::transportMediumChanged, this, &ConnectivitySource::readSystem);
    // The signals tell only of later changes, so the present state is read once here.
    readSystem();
    return true;
}

// Only Disconnected gives None; limited reachability still counts as connected.
void ConnectivitySource::readSystem()
{
    const QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return;
    // A backend that cannot tell reachability yet is treated as connected, like no backend.
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
        report({ConnectionKind::None});
    else
        report({connectionKindOf(info->transportMedium())});
}

} // namespace kelmor
