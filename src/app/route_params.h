#pragma once

#include "core/routing/route_match.h"
#include "features/documents/domain/document_block.h"
#include "features/documents/domain/photo_routes.h"
#include "features/documents/domain/work_order_line_kind.h"
#include "features/excel/domain/excel_data_type.h"

#include <optional>

namespace kelmor {

// Parsers of path parameters. None fails: each has a fallback value.

// ":block": the block of that name; anything else gives the inspection-basis block.
DocumentBlock routeBlock(const RouteMatch &match);
// ":kind": "operations", "cost", "materials" or "periods"; anything else operations.
WorkOrderLineKind routeLineKind(const RouteMatch &match);
// ":type" of the spreadsheet import: the data kind of that storage string; anything else
// gives clients.
ExcelDataType routeExcelType(const RouteMatch &match);

// The photo group of "/documents/:id/photos..." locations: the document, `defectId` and
// `stageId` when the query carries them (empty ones count as absent), the from-preview
// flag.
PhotoGroupRef routePhotoGroup(const RouteMatch &match);

// Identities of the screens that must be rebuilt when their block, kind or item changes.
QString blockIdentity(const RouteMatch &match);             // "block-<id>-<block>"
QString workOrderBlockIdentity(const RouteMatch &match);    // "wo-block-<id>-<block>"
QString workOrderItemsIdentity(const RouteMatch &match);    // "wo-items-<id>-<kind>"
QString workOrderItemNewIdentity(const RouteMatch &match);  // "wo-item-new-<id>-<kind>"
QString workOrderItemEditIdentity(const RouteMatch &match); // "wo-item-edit-<id>-<kind>-<itemId>"

} // namespace kelmor
