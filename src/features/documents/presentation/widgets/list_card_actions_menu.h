#pragma once

#include <QList>
#include <QToolButton>

#include <functional>

class QMenu;

namespace kelmor {

// The entries of a list card's menu, in the menu's order.
enum class ListCardAction { Edit, Photos, MoveUp, MoveDown, Delete };

// The entries a card offers: move up only when it may move up, move down only when it
// may move down; the others always.
QList<ListCardAction> listCardMenuEntries(bool mayMoveUp, bool mayMoveDown);

// The three-dots button of a defect or stage card. It opens a pop-up menu of
// listCardMenuEntries; choosing an entry runs its action once, closing the menu runs
// nothing. "Delete" is drawn in the error colour.
class ListCardActionsMenu : public QToolButton {
    Q_OBJECT
public:
    struct Options {
        bool mayMoveUp = false;
        bool mayMoveDown = false;
        QString photosLabel;
        std::function<void()> onEdit;
        std::function<void()> onDelete;
        std::function<void()> onPhotos;
        std::function<void()> onMoveUp;
        std::function<void()> onMoveDown;
    };

    explicit ListCardActionsMenu(Options options, QWidget *parent = nullptr);

    // The pop-up menu; its actions are named "menu_edit", "menu_photos", "menu_move_up",
    // "menu_move_down" and "menu_delete".
    QMenu *entriesMenu() const { return m_menu; }
    QList<ListCardAction> entries() const { return m_entries; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void openMenu();

    Options m_options;
    QList<ListCardAction> m_entries;
    QMenu *m_menu = nullptr;
};

} // namespace kelmor
