#include "app/document_routes.h"

#include "app/providers.h"
#include "app/route_params.h"
#include "core/routing/route_table.h"
#include "features/documents/presentation/defect_edit_screen.h"
#include "features/documents/presentation/directory_record_picker.h"
#include "features/documents/presentation/document_block_edit_screen.h"
#include "features/documents/presentation/document_edit_screen.h"
#include "features/documents/presentation/document_type_select_screen.h"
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

QString routeDocumentId(const RouteMatch &match)
{
    return match.param(QStringLiteral("id"));
}

// The optional path parameter of a child editor: none on the ".../new" routes.
std::optional<QString> routeChildId(const RouteMatch &match, const QString &name)
{
    return match.pathParameters.contains(name) ? std::optional<QString>(match.param(name)) : std::nullopt;
}

// A block editor reached back from the directory form focuses the picker that opened it.
QWidget *withReturnedPicker(DocumentBlockEditScreen *editor, const RouteMatch &match)
{
    if (const std::optional<DocumentBlock> picker = pickerReturnFromArgument(match.extra))
        editor->focusPickerOnLoad(*picker);
    return editor;
}

void addCreationRoutes(RouteTable &table, Providers &providers)
{
    const QList<std::pair<QString, std::optional<DocumentType>>> creation{
        {QStringLiteral("/documents/new"), std::nullopt},
        {QStringLiteral("/documents/new/defect-report"), DocumentType::DefectReport},
        {QStringLiteral("/documents/new/inspection-act"), DocumentType::InspectionAct},
        {QStringLiteral("/documents/new/work-order"), DocumentType::WorkOrder},
    };
    for (const auto &[pattern, type] : creation) {
        table.add(pattern, [&providers, type](const RouteMatch &, Navigator &navigator) {
            return new DocumentTypeSelectScreen(type, providers.core, providers.documents, navigator);
        });
    }
    table.add(QStringLiteral("/documents/history"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new DocumentsHistoryScreen(false, providers.core, providers.documents, navigator,
                                          historyPreviewFactory(providers, navigator));
    });
}

// The overview, its block editors and the work-order screens.
void addEditingRoutes(RouteTable &table, Providers &providers)
{
    table.add(QStringLiteral("/documents/:id/edit"), [&providers](const RouteMatch &match, Navigator &navigator) {
        return new DocumentEditScreen(routeDocumentId(match), providers.core, providers.documents, navigator,
                                      [&providers, &navigator](DocumentSnapshot snapshot) -> QWidget * {
                                          return new WorkOrderEditScreen(std::move(snapshot), providers.core,
                                                                         providers.documents, navigator);
                                      });
    });
    table.add(
        QStringLiteral("/documents/:id/block/:block"),
        [&providers](const RouteMatch &match, Navigator &navigator) {
            return withReturnedPicker(new DocumentBlockEditScreen(routeDocumentId(match), routeBlock(match),
                                                                  match.fromPreview(), providers.core,
                                                                  providers.directories, providers.documents, navigator),
                                      match);
        },
        blockIdentity);
    table.add(
        QStringLiteral("/documents/:id/work-order/block/:block"),
        [&providers](const RouteMatch &match, Navigator &navigator) {
            return withReturnedPicker(new WorkOrderBlockEditScreen(routeDocumentId(match), routeBlock(match),
                                                                   match.fromPreview(), providers.core,
                                                                   providers.directories, providers.documents,
                                                                   navigator),
                                      match);
        },
        workOrderBlockIdentity);
    table.add(
        QStringLiteral("/documents/:id/work-order/items/:kind"),
        [&providers](const RouteMatch &match, Navigator &navigator) {
            return new WorkOrderItemsScreen(routeDocumentId(match), routeLineKind(match), match.fromPreview(),
                                            providers.documents, navigator);
        },
        workOrderItemsIdentity);
    const auto itemEditor = [&providers](const RouteMatch &match, Navigator &navigator) {
        return new WorkOrderItemEditScreen(routeDocumentId(match), routeLineKind(match),
                                           routeChildId(match, QStringLiteral("itemId")), match.fromPreview(),
                                           providers.core, providers.directories, providers.documents, navigator);
    };
    table.add(QStringLiteral("/documents/:id/work-order/items/:kind/new"), itemEditor, workOrderItemNewIdentity);
    table.add(QStringLiteral("/documents/:id/work-order/items/:kind/:itemId/edit"), itemEditor,
              workOrderItemEditIdentity);
}

void addPhotoRoutes(RouteTable &table, Providers &providers)
{
    table.add(QStringLiteral("/documents/:id/photos"), [&providers](const RouteMatch &match, Navigator &navigator) {
        return new PhotoGroupScreen(routePhotoGroup(match), providers.core, providers.documents, navigator);
    });
    table.add(QStringLiteral("/documents/:id/photos/:photoId"),
              [&providers](const RouteMatch &match, Navigator &navigator) {
                  return new PhotoViewerScreen(routePhotoGroup(match), match.param(QStringLiteral("photoId")),
                                               providers.core, providers.documents, navigator);
              });
    table.add(QStringLiteral("/documents/:id/photos/:photoId/annotate"),
              [&providers](const RouteMatch &match, Navigator &navigator) {
                  return new PhotoAnnotationScreen(routePhotoGroup(match), match.param(QStringLiteral("photoId")),
                                                   providers.core, providers.documents, navigator);
              });
}

// The lists of a document's defects, stages and signatures with their editors.
void addChildRoutes(RouteTable &table, Providers &providers)
{
    table.add(QStringLiteral("/documents/:id/defects"), [&providers](const RouteMatch &match, Navigator &navigator) {
        return new DefectsListScreen(routeDocumentId(match), match.fromPreview(), providers.documents, navigator);
    });
    const auto defectEditor = [&providers](const RouteMatch &match, Navigator &navigator) {
        return new DefectEditScreen(routeDocumentId(match), routeChildId(match, QStringLiteral("defectId")),
                                    match.fromPreview(), providers.core, providers.directories, providers.documents,
                                    navigator);
    };
    table.add(QStringLiteral("/documents/:id/defects/new"), defectEditor);
    table.add(QStringLiteral("/documents/:id/defects/:defectId/edit"), defectEditor);
    table.add(QStringLiteral("/documents/:id/stages"), [&providers](const RouteMatch &match, Navigator &navigator) {
        return new InspectionStagesListScreen(routeDocumentId(match), match.fromPreview(), providers.documents,
                                              navigator);
    });
    const auto stageEditor = [&providers](const RouteMatch &match, Navigator &navigator) {
        return new InspectionStageEditScreen(routeDocumentId(match), routeChildId(match, QStringLiteral("stageId")),
                                             match.fromPreview(), providers.core, providers.documents, navigator);
    };
    table.add(QStringLiteral("/documents/:id/stages/new"), stageEditor);
    table.add(QStringLiteral("/documents/:id/stages/:stageId/edit"), stageEditor);
    table.add(QStringLiteral("/documents/:id/signatures"), [&providers](const RouteMatch &match, Navigator &navigator) {
        return new SignaturesListScreen(routeDocumentId(match), match.fromPreview(), providers.documents, navigator);
    });
    const auto signatureEditor = [&providers](const RouteMatch &match, Navigator &navigator) {
        return new SignatureEditScreen(routeDocumentId(match), routeChildId(match, QStringLiteral("signatureId")),
                                       match.fromPreview(), providers.core, providers.documents, navigator);
    };
    table.add(QStringLiteral("/documents/:id/signatures/new"), signatureEditor);
    table.add(QStringLiteral("/documents/:id/signatures/:signatureId/edit"), signatureEditor);
    table.add(QStringLiteral("/documents/:id/signatures/:signatureId/pad"),
              [&providers](const RouteMatch &match, Navigator &navigator) {
                  return new SignaturePadScreen(routeDocumentId(match), match.param(QStringLiteral("signatureId")),
                                                match.fromPreview(), providers.core, providers.documents, navigator);
              });
}

} // namespace

DocumentsHistoryScreen::PreviewFactory historyPreviewFactory(Providers &providers, Navigator &navigator)
{
    return [&providers, &navigator](const QString &id, QWidget *parent) -> QWidget * {
        return new DraftPreviewScreen(id, QStringLiteral("history"), true, draftPreviewProviders(providers), navigator,
                                      parent);
    };
}

void addDocumentRoutes(RouteTable &table, Providers &providers)
{
    addCreationRoutes(table, providers);
    addEditingRoutes(table, providers);
    addPhotoRoutes(table, providers);
    addChildRoutes(table, providers);
    table.add(QStringLiteral("/documents/:id/preview"), [&providers](const RouteMatch &match, Navigator &navigator) {
        return new DraftPreviewScreen(routeDocumentId(match), match.queryValue(QStringLiteral("source")), false,
                                      draftPreviewProviders(providers), navigator);
    });
}

} // namespace kelmor
