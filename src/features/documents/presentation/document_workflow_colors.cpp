/*
 * Maps block, type, status and agreement values to colours of the theme that applies to the
 * context widget. Nothing is cached, so a caller has to ask again after a theme change, as
 * DocumentTypeTile does on a palette change.
 */
#include "features/documents/presentation/document_workflow_colors.h"

#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "features/documents/domain/document_workflow_helpers.h"

namespace kelmor {

QColor blockStatusColor(const QWidget *context, BlockStatus status)
{
    switch (status) {
    case BlockStatus::Completed:
        return AppColors::of(context).blockCompleted;
    case BlockStatus::Partial:
        return AppColors::of(context).blockPartial;
    // Both share the error colour returned after the switch.
    case BlockStatus::NotStarted:
    case BlockStatus::Warning:
        break;
    }
    return shownTheme(context).scheme.error;
}

QColor compactBlockStatusColor(const QWidget *context, BlockStatus status, DocumentBlock block, DocumentType type)
{
    // Completed and Partial keep their colour on any block, while NotStarted and Warning show the
    // error colour only on a required one. An optional block not started thus gets the quiet
    // outline.
    if (status == BlockStatus::Completed || status == BlockStatus::Partial || isRequiredDocumentBlock(block, type))
        return blockStatusColor(context, status);
    const ColorScheme &scheme = shownTheme(context).scheme;
    // A scheme may leave the outline unset; an invalid colour must not reach the painter.
    return scheme.outline.isValid() ? scheme.outline : scheme.onSurface;
}

AppAccent documentTypeAccent(const QWidget *context, DocumentType type)
{
    const AppColors colors = AppColors::of(context);
    switch (type) {
    case DocumentType::DefectReport:
        // Takes the accent after the switch, which also serves as the fallback for a value outside
        // the enum.
        break;
    case DocumentType::InspectionAct:
        return colors.inspectionAct;
    case DocumentType::WorkOrder:
        return colors.workOrder;
    case DocumentType::WorkCompletionAct:
        return colors.workCompletionAct;
    }
    return colors.defectReport;
}

AppAccent documentStatusAccent(const QWidget *context, DocumentStatus status)
{
    const AppColors colors = AppColors::of(context);
    switch (status) {
    case DocumentStatus::Draft:
        break;
    case DocumentStatus::ReadyForReview:
    case DocumentStatus::ChangedAfterPdfGeneration:
    case DocumentStatus::WaitingForSync:
        return colors.warning;
    case DocumentStatus::PdfGenerated:
    case DocumentStatus::Sent:
    case DocumentStatus::Synced:
        return colors.success;
    }
    return colors.neutral;
}

AppAccent agreementStatusAccent(const QWidget *context, const std::optional<QString> &agreement)
{
    const AppColors colors = AppColors::of(context);
    // An empty optional equals no string, so a missing agreement, like an unknown or differently
    // cased value, falls through to neutral.
    if (agreement == QStringLiteral("pending"))
        return colors.warning;
    if (agreement == QStringLiteral("approved") || agreement == QStringLiteral("agreed"))
        return colors.success;
    if (agreement == QStringLiteral("disagreed"))
        return colors.danger;
    return colors.neutral;
}

} // namespace kelmor
