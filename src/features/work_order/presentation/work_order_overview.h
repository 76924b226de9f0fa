#pragma once

#include "features/documents/application/document_snapshot.h"
#include "features/documents/domain/document_block.h"
#include "features/documents/domain/translate.h"

#include <QString>

namespace kelmor {

// The status of a block on this overview. As `blockStatus`, except that one general
// photograph completes the photographs, and the signatures are completed by two rows with
// an image (fewer is a warning).
BlockStatus workOrderBlockStatus(DocumentBlock block, const DocumentSnapshot &data);

// The line under a block's title; stored texts as they are. Empty for a machine without
// any of brand, model and number (the card then shows no line).
QString workOrderBlockSummary(const Translate &translate, DocumentBlock block, const DocumentSnapshot &data);

} // namespace kelmor
