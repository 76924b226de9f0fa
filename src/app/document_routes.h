#pragma once

#include "features/documents/presentation/documents_history_screen.h"

namespace kelmor {

class Navigator;
class Providers;
class RouteTable;

// The preview the history shows beside its list on a wide window.
DocumentsHistoryScreen::PreviewFactory historyPreviewFactory(Providers &providers, Navigator &navigator);

// Gives the routes of document creation ("/documents/new" and its direct links), of the
// document overview ("/documents/:id/edit"), of the block editor
// ("/documents/:id/block/:block"), of the work-order block editor and line-item lists
// and editors ("/documents/:id/work-order/..."), of the photo group, viewer and annotation editor
// ("/documents/:id/photos..."), of the defect and stage lists and editors, of the
// signature list, editor and pad, of the preview ("/documents/:id/preview") and of the
// history ("/documents/history"; its home-shell tab comes from home_routes.h) their screens.
void addDocumentScreens(RouteTable &table, Providers &providers);

} // namespace kelmor
