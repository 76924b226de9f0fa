#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;

namespace kelmor {

class LoadStatePages;
class AddItemButton;

// The body of a document's list screens (defects, stages, signatures): a progress ring
// until the first list arrives, then a scrolling column with the add button, and under
// it either the muted empty text or the cards, 8 apart. A new list replaces the cards
// in place; the one shown stays until then, and the card that had the focus keeps it.
class DocumentChildList : public QWidget {
    Q_OBJECT
public:
    DocumentChildList(const QString &addLabel, const QString &emptyText, std::function<void()> onAdd,
                      QWidget *parent = nullptr);

    void setCards(const QList<QWidget *> &cards);
    bool hasList() const { return m_hasList; }
    QList<QWidget *> cards() const { return m_cards; }
    AddItemButton *addButton() const { return m_add; }
    // Shown when the list is empty.
    QLabel *emptyLabel() const { return m_empty; }

private:
    bool m_hasList = false;
    LoadStatePages *m_pages = nullptr;
    QScrollArea *m_scroll = nullptr;
    AddItemButton *m_add = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_column = nullptr;
    QList<QWidget *> m_cards;
};

} // namespace kelmor
