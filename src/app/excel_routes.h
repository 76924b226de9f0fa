#pragma once

namespace kelmor {

class Providers;
class RouteTable;

// Adds the Excel routes with their screens: the hub ("/excel"), the import of one kind
// ("/excel/import/:type", an unknown word imports clients), the result of an import
// ("/excel/result" with the decoded query), the import log ("/excel/log") and the export
// screen ("/excel/export").
void addExcelRoutes(RouteTable &table, Providers &providers);

} // namespace kelmor
