/*
 * Decides from the parsed URL, not from its text, whether a service address is acceptable, and
 * words the error for one that is not.
 */
#include "core/network/service_url.h"

#include <QHostAddress>
#include <QUrl>

namespace kelmor {

InsecureServiceUrlError::InsecureServiceUrlError(const QString &url)
    : std::invalid_argument(
          QStringLiteral("Адрес сервера должен начинаться с https:// (%1)").arg(url.left(200)).toStdString())
{
}

bool isAcceptableServiceUrl(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = parsed.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace kelmor
