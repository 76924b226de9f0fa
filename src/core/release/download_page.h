#pragma once

#include <QString>
#include <QUrl>

namespace kelmor {

// The service's own download page: the service address followed by "/download".
QString serviceDownloadPage(const QString &serviceBaseUrl);

// The address to hand to the system for a download page the update feed named. The feed
// comes from the network, and the system opens whatever it is given (local files,
// programs), so only an "https" address or one on the service address's own origin
// (scheme, host and port) is taken; anything else gives the service's download page.
QUrl downloadPageUrl(const QString &page, const QString &serviceBaseUrl);

} // namespace kelmor
