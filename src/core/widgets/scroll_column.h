#pragma once

class QScrollArea;
class QWidget;

namespace kelmor {

// A frameless scroll area that scrolls only up and down and shows `column` centred, at
// most `maxWidth` wide: the page of a form that must not stretch across a wide window.
QScrollArea *centredScrollColumn(QWidget *column, int maxWidth, QWidget *parent);

} // namespace kelmor
