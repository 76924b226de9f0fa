#include "features/documents/domain/photo_routes.h"

#include "core/common/url_segment.h"

#include <QStringList>

namespace kelmor {

namespace {

bool present(const std::optional<QString> &id)
{
    return id && !id->isEmpty();
}

} // namespace

PhotoOwnerType PhotoGroupRef::ownerType() const
{
    if (present(defectId))
        return PhotoOwnerType::Defect;
    if (present(stageId))
        return PhotoOwnerType::InspectionStage;
    return PhotoOwnerType::General;
}

QString PhotoGroupRef::query() const
{
    QStringList parts;
    if (fromPreview)
        parts.append(QStringLiteral("from=preview"));
    if (present(defectId))
        parts.append(QStringLiteral("defectId=") + urlSegment(*defectId));
    if (present(stageId))
        parts.append(QStringLiteral("stageId=") + urlSegment(*stageId));
    return parts.isEmpty() ? QString() : QStringLiteral("?") + parts.join(QLatin1Char('&'));
}

QString PhotoGroupRef::groupRoute() const
{
    return QStringLiteral("/documents/%1/photos").arg(urlSegment(documentId)) + query();
}

QString PhotoGroupRef::viewerRoute(const QString &photoId) const
{
    return QStringLiteral("/documents/%1/photos/%2").arg(urlSegment(documentId), urlSegment(photoId)) + query();
}

QString PhotoGroupRef::annotationRoute(const QString &photoId) const
{
    return QStringLiteral("/documents/%1/photos/%2/annotate").arg(urlSegment(documentId), urlSegment(photoId)) + query();
}

} // namespace kelmor
