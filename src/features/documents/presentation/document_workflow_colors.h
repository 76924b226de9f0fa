#pragma once

#include "core/theme/app_colors.h"
#include "features/documents/domain/document_block.h"
#include "features/documents/domain/document_status.h"
#include "features/documents/domain/document_type.h"

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace kelmor {

// The colours of the document rules (domain/document_workflow_helpers.h), taken from
// the theme the widget `context` is drawn in.

// Green 700 for completed, amber 800 for partial, the error colour otherwise: every
// block with a coloured dot.
QColor blockStatusColor(const QWidget *context, BlockStatus status);
// The block cards' colour: as blockStatusColor, except that an empty block the type does
// not require is drawn in the outline colour, so only missing required blocks are red.
QColor compactBlockStatusColor(const QWidget *context, BlockStatus status, DocumentBlock block, DocumentType type);

AppAccent documentTypeAccent(const QWidget *context, DocumentType type);
AppAccent documentStatusAccent(const QWidget *context, DocumentStatus status);
// Warning for "pending", success for "approved" and the client's "agreed", danger for the
// client's "disagreed", neutral for anything else ("rejected" included).
AppAccent agreementStatusAccent(const QWidget *context, const std::optional<QString> &agreement);

} // namespace kelmor
