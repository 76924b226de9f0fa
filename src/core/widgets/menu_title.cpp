#include "core/widgets/menu_title.h"

#include "core/theme/theme_roles.h"

#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

namespace kelmor {

QAction *addMenuTitle(QMenu *menu, const QString &text)
{
    auto *title = new QLabel(text);
    title->setObjectName(QStringLiteral("menuTitle"));
    setTextStyle(title, TextStyle::TitleSmall);
    // The items' own insets: the title starts where their icons do.
    title->setContentsMargins(16, 8, 24, 8);
    auto *action = new QWidgetAction(menu);
    action->setText(text);
    action->setDefaultWidget(title);
    // Disabled, so arrows and clicks pass over it; its style keeps the text's colour.
    action->setEnabled(false);
    menu->addAction(action);
    return action;
}

} // namespace kelmor
