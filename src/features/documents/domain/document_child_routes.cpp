#include "features/documents/domain/document_child_routes.h"

#include "core/common/url_segment.h"

namespace kelmor {

QString documentChildRoute(const QString &documentId, const QStringList &segments, bool fromPreview)
{
    QString route = QStringLiteral("/documents/") + urlSegment(documentId);
    for (const QString &segment : segments)
        route += QLatin1Char('/') + urlSegment(segment);
    return fromPreview ? route + QStringLiteral("?from=preview") : route;
}

} // namespace kelmor
