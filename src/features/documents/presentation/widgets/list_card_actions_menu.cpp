/*
 * Gives a list card a tool button that opens a menu of actions. listCardMenuEntries() decides
 * once, in the constructor, which entries exist and in what order. build() turns them into menu
 * actions with text, icon and handler, and runs again on a language or palette change. openMenu()
 * shows the result under the button.
 */
#include "features/documents/presentation/widgets/list_card_actions_menu.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/list_card_icons.h"

#include <QEvent>
#include <QMenu>

namespace kelmor {

// Edit and Photos come first and Delete last. With only mayMoveUp set the list is Edit, Photos,
// MoveUp, Delete, so a card that cannot move down shows no dead entry.
QList<ListCardAction> listCardMenuEntries(bool mayMoveUp, bool mayMoveDown)
{
    QList<ListCardAction> entries{ListCardAction::Edit, ListCardAction::Photos};
    if (mayMoveUp)
        entries.append(ListCardAction::MoveUp);
    if (mayMoveDown)
        entries.append(ListCardAction::MoveDown);
    entries.append(ListCardAction::Delete);
    return entries;
}

// The entries are worked out from m_options, as the parameter has already been moved from.
ListCardActionsMenu::ListCardActionsMenu(Options options, QWidget *parent)
    : QToolButton(parent), m_options(std::move(options)),
      m_entries(listCardMenuEntries(m_options.mayMoveUp, m_options.mayMoveDown))
{
    setObjectName(QStringLiteral("ListCardActionsMenu"));
    setAutoRaise(true);
    setIconSize(QSize(24, 24));
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setButtonKind(this, ButtonKind::Icon);
    activateOnReturn(this);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("listCardMenu"));
    connect(this, &QToolButton::clicked, this, &ListCardActionsMenu::openMenu);
    // Needs m_menu, so it follows the creation of the menu.
    build();
}

void ListCardActionsMenu::build()
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    setToolTip(AppLocalizations::text(QStringLiteral("actions")));
    setAccessibleName(toolTip());
    setIcon(ListCardIcons::moreVert().icon(24, scheme.onSurfaceVariant, true));

    // Deletes the actions of the previous build along with their connections, so entries do not
    // pile up and a choice runs its handler once.
    m_menu->clear();
    for (ListCardAction entry : std::as_const(m_entries)) {
        QString text;
        AppIcon icon;
        const char *name = "";
        std::function<void()> run;
        switch (entry) {
        case ListCardAction::Edit:
            text = AppLocalizations::text(QStringLiteral("edit"));
            icon = DocumentIcons::edit();
            name = "menu_edit";
            run = m_options.onEdit;
            break;
        case ListCardAction::Photos:
            // The caller supplies this text, so a language change here does not translate it
            // again.
            text = m_options.photosLabel;
            icon = DocumentIcons::photoLibrary();
            name = "menu_photos";
            run = m_options.onPhotos;
            break;
        case ListCardAction::MoveUp:
            text = AppLocalizations::text(QStringLiteral("move_up"));
            icon = ListCardIcons::arrowUp();
            name = "menu_move_up";
            run = m_options.onMoveUp;
            break;
        case ListCardAction::MoveDown:
            text = AppLocalizations::text(QStringLiteral("move_down"));
            icon = ListCardIcons::arrowDown();
            name = "menu_move_down";
            run = m_options.onMoveDown;
            break;
        case ListCardAction::Delete:
            text = AppLocalizations::text(QStringLiteral("delete"));
            icon = DocumentIcons::deleteOutline();
            name = "menu_delete";
            run = m_options.onDelete;
            break;
        }
        // Delete gets the theme's error colour and a property that other code can read from the
        // action.
        const bool destructive = entry == ListCardAction::Delete;
        QAction *action = m_menu->addAction(icon.icon(20, destructive ? scheme.error : scheme.onSurface), text);
        action->setObjectName(QLatin1String(name));
        action->setProperty("destructive", destructive);
        // Queued: the action may replace the screen that holds this menu.
        connect(action, &QAction::triggered, this, [run] {
            // The handler was copied into the lambda, and an empty one is skipped. With this
            // button as the context, Qt drops a queued call if the button is destroyed first.
            if (run)
                run();
        }, Qt::QueuedConnection);
    }
}

void ListCardActionsMenu::openMenu()
{
    // Opens at the lower left corner of the button and returns at once, without waiting for a
    // choice.
    m_menu->popup(mapToGlobal(QPoint(0, height())));
    // Marks the first entry, so the keyboard can be used straight away.
    if (!m_menu->actions().isEmpty())
        m_menu->setActiveAction(m_menu->actions().constFirst());
}

void ListCardActionsMenu::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // The setters in the constructor can raise change events before m_menu exists, and build()
    // would then use a null menu.
    if (m_menu && (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange))
        build();
}

} // namespace kelmor
