#pragma once

#include "core/pdf/pdf_image_block.h"
#include "features/directories/domain/directory_definition.h"
#include "features/documents/domain/child_records.h"
#include "features/documents/domain/document_display_names.h"
#include "features/documents/domain/document_record.h"
#include "features/documents/domain/work_order_lines.h"
#include "features/pdf/data/pdf_branding_service.h"
#include "features/pdf/data/pdf_labels.h"
#include "features/pdf/data/pdf_photos.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kelmor {

// Everything one generation shows, gathered before the pages are built; the layouts
// read it and change nothing.
struct PdfInputs {
    DocumentRecord document;
    DocumentDisplayNames displayNames;
    std::optional<DirectoryEntity> company;
    std::optional<DirectoryEntity> customer;
    std::optional<DirectoryEntity> owner;
    std::optional<DirectoryEntity> equipment;
    QList<Defect> defects;
    QList<InspectionStage> stages;
    QList<WorkOrderOperation> operations;
    QList<WorkOrderCostLine> costLines;
    QList<WorkOrderMaterial> materials;
    QList<WorkOrderPeriod> periods;
    QList<Signature> signatures;
    // Signature id -> image, only for signatures whose image file could be read.
    QHash<QString, pdf::PdfImage> signatureImages;
    QList<PdfPhoto> generalPhotos;
    // Defect id and stage id -> their photographs, one entry per defect and stage.
    QHash<QString, QList<PdfPhoto>> defectPhotos;
    QHash<QString, QList<PdfPhoto>> stagePhotos;
    PdfBranding branding;
    PdfLabels labels{QStringLiteral("ru")};
    QString title;
    QString qrPayload;
};

} // namespace kelmor
