#pragma once

namespace kelmor {

class Providers;
class RouteTable;

// Gives the routes of document creation ("/documents/new" and its direct links), of the
// document overview ("/documents/:id/edit") and of the block editor
// ("/documents/:id/block/:block") their screens.
void addDocumentScreens(RouteTable &table, Providers &providers);

} // namespace kelmor
