#include "features/documents/domain/document_child_routes.h"

#include <QUrl>

namespace kelmor {

namespace {

QString encoded(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

} // namespace

QString documentChildRoute(const QString &documentId, const QStringList &segments, bool fromPreview)
{
    QString route = QStringLiteral("/documents/") + encoded(documentId);
    for (const QString &segment : segments)
        route += QLatin1Char('/') + encoded(segment);
    return fromPreview ? route + QStringLiteral("?from=preview") : route;
}

} // namespace kelmor
