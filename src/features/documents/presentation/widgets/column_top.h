#pragma once

#include <QList>

class QBoxLayout;
class QWidget;

namespace kelmor {

// Puts `widgets` at the top of an overview's `column`, in order, in place of `shown` (those
// the previous read put there, which go), and keeps them in `shown`. An overview's header
// and progress bar are made anew with each read while the cards below them stay.
void replaceColumnTop(QBoxLayout *column, QList<QWidget *> &shown, const QList<QWidget *> &widgets);

} // namespace kelmor
