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
    const QPalette palette = widget ? widget->palette() : QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < 128 ? dark : light;
}

} // namespace kelmor
