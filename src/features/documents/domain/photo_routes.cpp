#include "features/documents/domain/photo_routes.h"

#include <QStringList>
#include <QUrl>

namespace kelmor {

namespace {

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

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
        parts.append(QStringLiteral("defectId=") + encoded(*defectId));
    if (present(stageId))
        parts.append(QStringLiteral("stageId=") + encoded(*stageId));
    return parts.isEmpty() ? QString() : QStringLiteral("?") + parts.join(QLatin1Char('&'));
}

QString PhotoGroupRef::groupRoute() const
{
    return QStringLiteral("/documents/%1/photos").arg(encoded(documentId)) + query();
}

QString PhotoGroupRef::viewerRoute(const QString &photoId) const
{
    return QStringLiteral("/documents/%1/photos/%2").arg(encoded(documentId), encoded(photoId)) + query();
}

QString PhotoGroupRef::annotationRoute(const QString &photoId) const
{
    return QStringLiteral("/documents/%1/photos/%2/annotate").arg(encoded(documentId), encoded(photoId)) + query();
}

} // namespace kelmor
