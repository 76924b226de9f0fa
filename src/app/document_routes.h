#pragma once

#include "features/documents/presentation/documents_history_screen.h"

namespace kelmor {

class Navigator;
class Providers;
class RouteTable;

// The preview the history shows beside its list on a wide window.
DocumentsHistoryScreen::PreviewFactory historyPreviewFactory(Providers &providers, Navigator &navigator);

// Adds the document routes with their screens: creation ("/documents/new" and its direct
// links), the history ("/documents/history"; its home-shell tab comes from home_routes.h),
// the overview ("/documents/:id/edit"), the block editor ("/documents/:id/block/:block"),
// the work-order block editor and line-item lists and editors
// ("/documents/:id/work-order/..."), the photo group, viewer and annotation editor
// ("/documents/:id/photos..."), the defect and stage lists and editors, the signature list,
// editor and pad, and the preview ("/documents/:id/preview"). The screens that must be
// built afresh for another block, kind or item carry their identities (route_params.h).
void addDocumentRoutes(RouteTable &table, Providers &providers);

} // namespace kelmor
