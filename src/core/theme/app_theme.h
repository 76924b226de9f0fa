#pragma once

#include "core/settings/theme_mode.h"
#include "core/theme/app_colors.h"
#include "core/theme/color_scheme.h"

#include <QColor>
#include <QPalette>
#include <QString>

namespace kelmor {

// A complete theme: the colour scheme, the app's accent set and the two colours the scheme
// does not carry. Light and dark share one base and differ only in colours.
struct AppTheme {
    bool isDark = false;
    ColorScheme scheme;
    AppColors colors;
    QColor pageBackground;     // screens and app bars
    QColor snackBarBackground; // transient message bars

    static AppTheme light();
    static AppTheme dark();
    static AppTheme forMode(ThemeMode mode) { return mode == ThemeMode::Dark ? dark() : light(); }

    // The palette for Fusion-style drawing of everything the style sheet leaves alone.
    QPalette palette() const;
    // One application style sheet for every screen (see theme_roles.h for the properties
    // that pick card, chip, button and bar looks).
    QString styleSheet() const;
};

} // namespace kelmor
