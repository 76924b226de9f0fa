#pragma once

#include "core/database/column_map.h"
#include "features/documents/domain/child_records.h"
#include "features/documents/domain/document_block.h"
#include "features/documents/domain/document_display_names.h"
#include "features/documents/domain/document_record.h"
#include "features/documents/domain/document_status.h"
#include "features/documents/domain/document_type.h"
#include "features/documents/domain/translate.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kelmor {

struct DirectoryEntity;

// The rules every document screen shares: how far a block is filled, its one-line
// summary, which route edits it, what types, statuses and agreement states are called,
// and whether a document may be sent for approval. All are pure: they read what they
// are given and look texts up through `translate`. The colours that go with block
// states and statuses are in presentation/document_workflow_colors.h.

// A text is present when it is not null and not empty after trimming.
bool hasText(const std::optional<QString> &text);
bool hasText(const QString &text);

// The numbers of rows that a block's status depends on but the record does not hold.
struct BlockCounts {
    int generalPhotoCount = 0; // photographs bound to no defect and no stage
    int workOrderCostCount = 0;
    int workOrderMaterialsCount = 0;
    int workOrderOperationsCount = 0;
    int workOrderPeriodsCount = 0;
};

// The status of one block by the general rules. The signatures count the executor and
// the customer once each, and only a row with a drawing: both drawn complete them, one
// leaves them partial.
BlockStatus blockStatus(DocumentBlock block, const DocumentRecord &document, const QList<Defect> &defects,
                        const QList<InspectionStage> &stages, const QList<Signature> &signatures,
                        const BlockCounts &counts = {});

// The rule of a work order's or work completion act's block, the one every screen that
// shows such a document applies (its overview, the preview and their readiness counts) and
// the check before its PDF: as `blockStatus`, except that one general photograph completes
// the photographs whatever their comment, and that the signatures are completed only by
// two rows with a drawn image (fewer is a warning), since the blank prints only what is
// drawn. No block is ever partial.
BlockStatus workOrderBlockStatus(DocumentBlock block, const DocumentRecord &document,
                                 const QList<Signature> &signatures, const BlockCounts &counts);

QString blockStatusLabel(const Translate &translate, BlockStatus status);

// Client and conclusion for every type; employee, equipment and stages for inspection
// acts; employee, repair object and defects for defect reports; customer, machine,
// operations and periods for work orders and work completion acts.
bool isRequiredDocumentBlock(DocumentBlock block, DocumentType type);

// The blocks a document's overview and preview show as cards and count in its readiness:
// the type's blocks (blocksForType) and, on a defect report or an inspection act, the
// employee block after the client, blank or named: its PDF cannot be made without that
// name, and the employee is otherwise edited on no card. The card stays once the name is
// written, completed, so that naming the employee adds to the readiness instead of
// taking a block out of it.
QList<DocumentBlock> documentCardBlocks(const DocumentRecord &document);

// Photographs per defect or stage id, for the defect and stage summaries; an absent map
// or id counts as no photographs.
struct SummaryPhotoCounts {
    std::optional<QHash<QString, int>> defectPhotoCounts = std::nullopt;
    std::optional<QHash<QString, int>> stagePhotoCounts = std::nullopt;
};

// The line a block card shows under the block's title. The signatures' line counts
// the rows with a drawing.
QString blockSummary(const Translate &translate, DocumentBlock block, const DocumentRecord &document,
                     const QList<Defect> &defects, const QList<InspectionStage> &stages,
                     const QList<Signature> &signatures, int generalPhotoCount, const DocumentDisplayNames &names,
                     const SummaryPhotoCounts &photoCounts = {});

// The line under a work-order block's title: stored texts as they are, the counts of its
// line items, general photographs and signature rows (signed or not). Empty for a machine
// without brand, model and number (the card then shows no line).
QString workOrderBlockSummary(const Translate &translate, DocumentBlock block, const DocumentRecord &document,
                              const QList<Signature> &signatures, const BlockCounts &counts);

// The location of the screen that edits `block`; with `fromPreview` it carries
// "?from=preview" and the screen returns to the preview.
QString documentBlockRoute(const QString &documentId, DocumentBlock block, bool fromPreview = false);
// The editor a preview's block card and its missing-blocks dialog open, always with
// "?from=preview": as documentBlockRoute, except that the customer and the machine owner
// are chosen on the work order's main-information block.
QString previewBlockRoute(const QString &documentId, DocumentBlock block);
// "/documents/{id}/preview" from the preview, else "/documents/{id}/edit".
QString documentOverviewRoute(const QString &documentId, bool fromPreview);
// The block before or after `block` in the type's list; none past either end and for a
// block the type does not list.
std::optional<DocumentBlock> adjacentDocumentBlock(DocumentType type, DocumentBlock block, bool forward);
bool isWorkOrderBlock(DocumentBlock block);

QString documentTitle(const Translate &translate, DocumentType type);
// The type a document of `type` leads on to (defect report to work order, inspection act
// to defect report, work order to work completion act); none for a work completion act.
std::optional<DocumentType> derivedDocumentType(DocumentType type);
QString statusLabel(const Translate &translate, DocumentStatus status);
// None for a blank agreement text; the label of the approval's "pending", "approved" and
// "rejected" and of the client's answers "agreed" and "disagreed", which share the column
// (compared exactly, untrimmed); any other text as it stands.
std::optional<QString> agreementStatusLabel(const Translate &translate, const std::optional<QString> &agreement);

// The first reason that keeps the document from being sent for approval, in the order
// server sync, client, up-to-date PDF, already pending, already approved; the empty
// text when nothing does. `serverConfigured` comes from the caller's sync state.
QString sendForApprovalBlockReason(const Translate &translate, const DocumentRecord &document, bool serverConfigured);
bool canSendDocumentForApproval(const DocumentRecord &document, bool serverConfigured);

// The machine columns of a work order filled from a chosen equipment row, in the order
// brand, type and model, chassis or serial number, operating hours.
ColumnMap workOrderMachineFieldsFromEquipment(const DirectoryEntity &equipment);

} // namespace kelmor
