#pragma once

#include "core/pdf/pdf_block.h"

#include <QColor>
#include <QString>

#include <optional>

// Small pieces shared by the act layout's files: the fixed greys and the text style
// shorthand. Nothing outside the act layout includes this.
namespace kelmor::act_style {

inline const QColor kGrey(0x61, 0x61, 0x61);
inline const QColor kLabelFill(0xF5, 0xF5, 0xF5);
inline const QColor kMissingFrame(0x9E, 0x9E, 0x9E);
inline const QColor kSigningLine(0x75, 0x75, 0x75);

inline bool hasText(const std::optional<QString> &value)
{
    return value && !value->trimmed().isEmpty();
}

inline pdf::TextStyle textStyle(qreal size, bool bold = false, QColor color = Qt::black)
{
    return pdf::TextStyle{size, bold, color};
}

} // namespace kelmor::act_style
