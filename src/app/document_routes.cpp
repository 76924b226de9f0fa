#include "app/document_routes.h"

#include "app/app_routes.h"
#include "app/providers.h"
#include "app/route_params.h"
#include "core/routing/route_table.h"
#include "features/documents/presentation/defect_edit_screen.h"
#include "features/documents/presentation/document_block_edit_screen.h"
#include "features/documents/presentation/document_edit_screen.h"
#include "features/documents/presentation/document_type_select_screen.h"
#include "features/documents/presentation/documents_history_screen.h"
#include "features/documents/presentation/inspection_stage_edit_screen.h"
#include "features/documents/presentation/ordered_child_list_screen.h"
#include "features/documents/presentation/photo_annotation_screen.h"
#include "features/documents/presentation/photo_group_screen.h"
#include "features/documents/presentation/photo_viewer_screen.h"
#include "features/documents/presentation/signature_edit_screen.h"
#include "features/documents/presentation/signature_pad_screen.h"
#include "features/documents/presentation/signatures_list_screen.h"
#include "features/pdf/presentation/draft_preview_screen.h"
#include "features/work_order/presentation/work_order_block_edit_screen.h"
#include "features/work_order/presentation/work_order_edit_screen.h"
#include "features/work_order/presentation/work_order_item_edit_screen.h"
#include "features/work_order/presentation/work_order_items_screen.h"

namespace kelmor {

namespace {

DraftPreviewProviders draftPreviewProviders(Providers &providers)
{
    return {providers.core, providers.companies, providers.sync, providers.documents, providers.pdf};
}

} // namespace

DocumentsHistoryScreen::PreviewFactory historyPreviewFactory(Providers &providers, Navigator &navigator)
{
    return [&providers, &navigator](const QString &documentId, QWidget *parent) -> QWidget * {
        return new DraftPreviewScreen(documentId, QStringLiteral("history"), true, draftPreviewProviders(providers),
                                      navigator, parent);
    };
}

namespace {

// The lists of a document's defects, stages and signatures with their editors.
void addDocumentChildScreens(RouteTable &table, Providers &providers)
{
    const auto id = [](const RouteMatch &match) { return match.param(QStringLiteral("id")); };
    table.setFactory(QStringLiteral("/documents/:id/defects"),
                     [&providers, id](const RouteMatch &match, Navigator &navigator) {
                         return new DefectsListScreen(id(match), match.fromPreview(), providers.documents, navigator);
                     });
    table.setFactory(
        QStringLiteral("/documents/:id/stages"), [&providers, id](const RouteMatch &match, Navigator &navigator) {
            return new InspectionStagesListScreen(id(match), match.fromPreview(), providers.documents, navigator);
        });
    table.setFactory(QStringLiteral("/documents/:id/defects/new"),
                     [&providers, id](const RouteMatch &match, Navigator &navigator) {
                         return new DefectEditScreen(id(match), std::nullopt, match.fromPreview(), providers.core,
                                                     providers.directories, providers.documents, navigator);
                     });
    table.setFactory(QStringLiteral("/documents/:id/defects/:defectId/edit"), [&providers, id](const RouteMatch &match,
                                                                                               Navigator &navigator) {
        return new DefectEditScreen(id(match), match.param(QStringLiteral("defectId")), match.fromPreview(),
                                    providers.core, providers.directories, providers.documents, navigator);
    });
    table.setFactory(QStringLiteral("/documents/:id/stages/new"),
                     [&providers, id](const RouteMatch &match, Navigator &navigator) {
                         return new InspectionStageEditScreen(id(match), std::nullopt, match.fromPreview(),
                                                              providers.core, providers.documents, navigator);
                     });
    table.setFactory(QStringLiteral("/documents/:id/stages/:stageId/edit"), [&providers, id](const RouteMatch &match,
                                                                                             Navigator &navigator) {
        return new InspectionStageEditScreen(id(match), match.param(QStringLiteral("stageId")), match.fromPreview(),
                                             providers.core, providers.documents, navigator);
    });
    table.setFactory(
        QStringLiteral("/documents/:id/signatures"), [&providers, id](const RouteMatch &match, Navigator &navigator) {
            return new SignaturesListScreen(id(match), match.fromPreview(), providers.documents, navigator);
        });
    table.setFactory(QStringLiteral("/documents/:id/signatures/new"),
                     [&providers, id](const RouteMatch &match, Navigator &navigator) {
                         return new SignatureEditScreen(id(match), std::nullopt, match.fromPreview(), providers.core,
                                                        providers.documents, navigator);
                     });
    table.setFactory(QStringLiteral("/documents/:id/signatures/:signatureId/edit"),
                     [&providers, id](const RouteMatch &match, Navigator &navigator) {
                         return new SignatureEditScreen(id(match), match.param(QStringLiteral("signatureId")),
                                                        match.fromPreview(), providers.core, providers.documents,
                                                        navigator);
                     });
    table.setFactory(QStringLiteral("/documents/:id/signatures/:signatureId/pad"),
                     [&providers, id](const RouteMatch &match, Navigator &navigator) {
                         return new SignaturePadScreen(id(match), match.param(QStringLiteral("signatureId")),
                                                       match.fromPreview(), providers.core, providers.documents,
                                                       navigator);
                     });
}

} // namespace

void addDocumentScreens(RouteTable &table, Providers &providers)
{
    const QList<std::pair<QString, std::optional<DocumentType>>> creation{
        {QStringLiteral("/documents/new"), std::nullopt},
        {QStringLiteral("/documents/new/defect-report"), DocumentType::DefectReport},
        {QStringLiteral("/documents/new/inspection-act"), DocumentType::InspectionAct},
        {QStringLiteral("/documents/new/work-order"), DocumentType::WorkOrder},
    };
    for (const auto &[pattern, type] : creation) {
        table.setFactory(pattern, [&providers, type](const RouteMatch &, Navigator &navigator) {
            return new DocumentTypeSelectScreen(type, providers.core, providers.documents, navigator);
        });
    }
    table.setFactory(
        QStringLiteral("/documents/:id/edit"), [&providers](const RouteMatch &match, Navigator &navigator) {
            return new DocumentEditScreen(
                match.param(QStringLiteral("id")), providers.core, providers.documents, navigator,
                [&providers, &navigator](const QString &documentId, DocumentType type) -> QWidget * {
                    return new WorkOrderEditScreen(documentId, type, providers.core, providers.documents, navigator);
                });
        });
    table.setFactory(QStringLiteral("/documents/:id/work-order/block/:block"), [&providers](const RouteMatch &match,
                                                                                            Navigator &navigator) {
        return new WorkOrderBlockEditScreen(match.param(QStringLiteral("id")), routeBlock(match), match.fromPreview(),
                                            providers.core, providers.directories, providers.documents, navigator);
    });
    table.setFactory(QStringLiteral("/documents/:id/work-order/items/:kind"),
                     [&providers](const RouteMatch &match, Navigator &navigator) {
                         return new WorkOrderItemsScreen(match.param(QStringLiteral("id")), routeLineKind(match),
                                                         match.fromPreview(), providers.documents, navigator);
                     });
    table.setFactory(QStringLiteral("/documents/:id/work-order/items/:kind/new"),
                     [&providers](const RouteMatch &match, Navigator &navigator) {
                         return new WorkOrderItemEditScreen(match.param(QStringLiteral("id")), routeLineKind(match),
                                                            std::nullopt, match.fromPreview(), providers.core,
                                                            providers.directories, providers.documents, navigator);
                     });
    table.setFactory(QStringLiteral("/documents/:id/work-order/items/:kind/:itemId/edit"),
                     [&providers](const RouteMatch &match, Navigator &navigator) {
                         return new WorkOrderItemEditScreen(match.param(QStringLiteral("id")), routeLineKind(match),
                                                            match.param(QStringLiteral("itemId")), match.fromPreview(),
                                                            providers.core, providers.directories, providers.documents,
                                                            navigator);
                     });
    table.setFactory(QStringLiteral("/documents/:id/block/:block"), [&providers](const RouteMatch &match,
                                                                                 Navigator &navigator) {
        return new DocumentBlockEditScreen(match.param(QStringLiteral("id")), routeBlock(match), match.fromPreview(),
                                           providers.core, providers.directories, providers.documents, navigator);
    });
    table.setFactory(
        QStringLiteral("/documents/:id/photos"), [&providers](const RouteMatch &match, Navigator &navigator) {
            return new PhotoGroupScreen(routePhotoGroup(match), providers.core, providers.documents, navigator);
        });
    table.setFactory(QStringLiteral("/documents/:id/photos/:photoId"),
                     [&providers](const RouteMatch &match, Navigator &navigator) {
                         return new PhotoViewerScreen(routePhotoGroup(match), match.param(QStringLiteral("photoId")),
                                                      providers.core, providers.documents, navigator);
                     });
    table.setFactory(QStringLiteral("/documents/:id/photos/:photoId/annotate"), [&providers](const RouteMatch &match,
                                                                                             Navigator &navigator) {
        return new PhotoAnnotationScreen(routePhotoGroup(match), match.param(QStringLiteral("photoId")), providers.core,
                                         providers.documents, navigator);
    });
    addDocumentChildScreens(table, providers);
    table.setFactory(
        QStringLiteral("/documents/:id/preview"), [&providers](const RouteMatch &match, Navigator &navigator) {
            return new DraftPreviewScreen(match.param(QStringLiteral("id")), match.queryValue(QStringLiteral("source")),
                                          false, draftPreviewProviders(providers), navigator);
        });
    table.setFactory(QStringLiteral("/documents/history"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new DocumentsHistoryScreen(false, providers.core, providers.sync, providers.documents, navigator,
                                          historyPreviewFactory(providers, navigator));
    });
}

} // namespace kelmor
