#pragma once

namespace kelmor {

class Providers;
class RouteTable;

// Gives the routes of document creation ("/documents/new" and its direct links) and of
// the document overview ("/documents/:id/edit") their screens.
void addDocumentScreens(RouteTable &table, Providers &providers);

} // namespace kelmor
