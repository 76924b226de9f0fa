#pragma once

#include <QList>
#include <QMargins>
#include <QString>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace kelmor {

class BlockCardList;

// The scrolling content of an overview: a column at most the content width wide, centred,
// `margins` around it, that holds the block cards with room below them. The header and the
// progress bar go on top of it with replaceColumnTop.
struct OverviewColumn {
    QScrollArea *scroll = nullptr;
    QWidget *column = nullptr;
    QVBoxLayout *layout = nullptr;
    BlockCardList *cards = nullptr;
};
OverviewColumn makeOverviewColumn(QWidget *parent, const QString &scrollName, const QMargins &margins);

// Puts `widgets` at the top of an overview's `column`, in order, in place of `shown` (those
// the previous read put there, which go), and keeps them in `shown`. An overview's header
// and progress bar are made anew with each read while the cards below them stay.
void replaceColumnTop(QBoxLayout *column, QList<QWidget *> &shown, const QList<QWidget *> &widgets);

} // namespace kelmor
