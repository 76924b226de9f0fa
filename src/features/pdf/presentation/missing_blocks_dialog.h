#pragma once

#include "features/documents/domain/document_block.h"
#include "features/documents/domain/document_type.h"

#include <QList>

#include <functional>

class QWidget;

namespace kelmor {

// Lists the blocks a document must still fill before its PDF, each with an "Edit"
// button, in a window-modal dialog over `parent`. A block's button closes the dialog and
// hands the block to `openBlock`; "Cancel", Esc and the close button only close it.
void showMissingBlocksDialog(QWidget *parent, DocumentType type, const QList<DocumentBlock> &blocks,
                             std::function<void(DocumentBlock)> openBlock);

} // namespace kelmor
