#pragma once

#include <QList>
#include <QMargins>
#include <QString>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace kelmor {

class BlockCardList;

// The scrolling content of an overview: a column at most the content width wide, centred,
// `margins` around it, that holds the block cards with room below them, and on top of them
// the header and the progress bar that each read makes anew.
struct OverviewColumn {
    QScrollArea *scroll = nullptr;
    QWidget *column = nullptr;
    QVBoxLayout *layout = nullptr;
    BlockCardList *cards = nullptr;
    QList<QWidget *> top;

    // Puts `widgets` at the top of the column, in order, in place of those the previous
    // read put there, which go. The cards below them stay.
    void replaceTop(const QList<QWidget *> &widgets);
};
OverviewColumn makeOverviewColumn(QWidget *parent, const QString &scrollName, const QMargins &margins);

} // namespace kelmor
