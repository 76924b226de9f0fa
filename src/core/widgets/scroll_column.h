#pragma once

#include <QRect>

class QScrollArea;
class QWidget;

namespace kelmor {

// A frameless scroll area that scrolls only up and down and shows `column` centred, at
// most `maxWidth` wide: the page of a form that must not stretch across a wide window.
QScrollArea *centredScrollColumn(QWidget *column, int maxWidth, QWidget *parent);

// Once the layouts have placed `widget` (on the next turn of the event loop), scrolls the
// nearest scroll area that holds it so that `rect` (in the widget's coordinates; the
// whole widget when empty) shows. For what appears or grows where the keyboard works: a
// new row that takes the focus, the line a growing field's cursor is on.
void scrollIntoView(QWidget *widget, QRect rect = {});

} // namespace kelmor
