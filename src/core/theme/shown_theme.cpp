#include "core/theme/shown_theme.h"

#include "core/theme/app_theme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace kelmor {

const AppTheme &shownTheme(const QWidget *widget)
{
    static const AppTheme light = AppTheme::light();
    static const AppTheme dark = AppTheme::dark();
    // A transparent page colour is black with no alpha: it says nothing about the theme.
    QColor page;
    for (const QWidget *shown = widget; shown && !page.isValid(); shown = shown->parentWidget()) {
        const QColor colour = shown->palette().color(QPalette::Window);
        if (colour.alpha() > 0)
            page = colour;
    }
    if (!page.isValid())
        page = QGuiApplication::palette().color(QPalette::Window);
    return page.lightness() < 128 ? dark : light;
}

} // namespace kelmor
