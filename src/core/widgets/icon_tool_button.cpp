#include "core/widgets/icon_tool_button.h"

#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/app_icon.h"

#include <QToolButton>

namespace kelmor {

QToolButton *makeIconToolButton(const AppIcon &icon, const QString &tooltip, const QString &objectName,
                                QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIcon(icon.icon(22, shownTheme(parent).scheme.primary));
    button->setFocusPolicy(Qt::StrongFocus);
    setButtonKind(button, ButtonKind::Icon);
    activateOnReturn(button);
    return button;
}

} // namespace kelmor
