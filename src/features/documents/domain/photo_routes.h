#pragma once

#include <QString>

#include <optional>

namespace kelmor {

// Which group a photograph belongs to; never stored.
enum class PhotoOwnerType { General, Defect, InspectionStage };

// Where a photo screen was opened for: the document, the group's owner and whether the
// way back leads to the preview. Every photo link carries it, so that the way back from
// any photo screen ends where the user started.
struct PhotoGroupRef {
    QString documentId;
    std::optional<QString> defectId;
    std::optional<QString> stageId;
    bool fromPreview = false;

    // A defect id wins over a stage id; neither is the general group.
    PhotoOwnerType ownerType() const;
    // "?from=preview&defectId=..&stageId=..", each part only where it applies; empty
    // when none does. Ids are percent-encoded.
    QString query() const;
    // "/documents/<id>/photos" with the query.
    QString groupRoute() const;
    // "/documents/<id>/photos/<photoId>" with the query.
    QString viewerRoute(const QString &photoId) const;
    // "/documents/<id>/photos/<photoId>/annotate" with the query.
    QString annotationRoute(const QString &photoId) const;
};

} // namespace kelmor
