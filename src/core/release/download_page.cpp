/*
 * Decides which address may be opened for a named download page, with the service's own page as
 * the fallback.
 */
#include "core/release/download_page.h"

namespace kelmor {

QString serviceDownloadPage(const QString &serviceBaseUrl)
{
    return serviceBaseUrl + QStringLiteral("/download");
}

QUrl downloadPageUrl(const QString &page, const QString &serviceBaseUrl)
{
    // Strict parsing leaves a malformed address invalid instead of repairing it, which leads to
    // the fallback.
    const QUrl url(page.trimmed(), QUrl::StrictMode);
    const QUrl service(serviceBaseUrl);
    const bool https = url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
    const bool sameOrigin = url.scheme().compare(service.scheme(), Qt::CaseInsensitive) == 0 &&
                            url.host().compare(service.host(), Qt::CaseInsensitive) == 0 &&
                            url.port(-1) == service.port(-1);
    if (url.isValid() && !url.host().isEmpty() && (https || sameOrigin))
        return url;
    return QUrl(serviceDownloadPage(serviceBaseUrl));
}

} // namespace kelmor
