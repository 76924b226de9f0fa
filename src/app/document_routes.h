#pragma once

namespace kelmor {

class Providers;
class RouteTable;

// Gives the routes of document creation ("/documents/new" and its direct links), of the
// document overview ("/documents/:id/edit"), of the block editor
// ("/documents/:id/block/:block"), of the photo group, viewer and annotation editor
// ("/documents/:id/photos..."), of the defect and stage lists and editors, of the
// signature list, editor and pad, of the preview ("/documents/:id/preview") and of the
// history ("/documents/history" and the home
// shell's history tab) their screens.
void addDocumentScreens(RouteTable &table, Providers &providers);

} // namespace kelmor
