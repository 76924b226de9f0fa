#pragma once

#include <QtGlobal>

class QWidget;

namespace kelmor {

// Keeps `spacing` logical pixels of letter spacing on the widget's font for its whole
// life. The style sheet replaces a widget's font whenever it polishes it, and letter
// spacing is not a style sheet property, so it is put back after each change.
void keepLetterSpacing(QWidget *widget, qreal spacing);

} // namespace kelmor
