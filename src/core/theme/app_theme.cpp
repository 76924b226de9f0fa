/*
 * Builds the light and dark themes and converts either one into a QPalette. Each factory generates
 * a full scheme from a shared seed, overwrites the roles the app fixes itself, then adds the
 * accent set and the two colours outside the scheme. The palette is derived from those finished
 * colours, so it needs a theme that one of the factories has filled.
 */
#include "core/theme/app_theme.h"

namespace kelmor {

namespace {

// Only the hue of this colour reaches the generated roles, because fromSeed() sets the chroma of
// each palette itself.
const QColor kSeed(0x25, 0x63, 0xEB);

// A string that QColor cannot parse gives an invalid colour, not an exception.
QColor hex(const char *value)
{
    return QColor(QLatin1String(value));
}

} // namespace

AppTheme AppTheme::light()
{
    AppTheme theme;
    theme.isDark = false;
    ColorScheme &s = theme.scheme;
    // Has to come before the assignments below, since it replaces the whole scheme. Roles not
    // listed here, such as secondary, tertiary and scrim, keep their generated values.
    s = ColorScheme::fromSeed(kSeed, false);
    s.primary = hex("#2563EB");
    s.onPrimary = hex("#FFFFFF");
    s.primaryContainer = hex("#EAF1FE");
    s.onPrimaryContainer = hex("#1E40AF");
    s.surface = hex("#FFFFFF");
    s.onSurface = hex("#0F172A");
    s.surfaceContainerLowest = hex("#FFFFFF");
    s.surfaceContainerLow = hex("#F7F9FC");
    s.surfaceContainer = hex("#F1F4F8");
    s.surfaceContainerHigh = hex("#EAEEF3");
    s.surfaceContainerHighest = hex("#E6EBF1");
    s.onSurfaceVariant = hex("#64748B");
    s.outline = hex("#DDE3EA");
    s.outlineVariant = hex("#E6EBF1");
    s.error = hex("#C0392B");
    s.onError = hex("#FFFFFF");
    s.inverseSurface = hex("#0F172A");
    s.onInverseSurface = hex("#EEF2F7");
    // fromSeed() set the tint to the generated primary, so it is copied again after the override.
    s.surfaceTint = s.primary;
    theme.colors = AppColors::light();
    theme.pageBackground = hex("#EEF2F7");
    theme.snackBarBackground = hex("#0F172A");
    return theme;
}

AppTheme AppTheme::dark()
{
    AppTheme theme;
    theme.isDark = true;
    ColorScheme &s = theme.scheme;
    // With true, each role takes its dark tone: secondary, for example, is tone 80 instead of 40.
    s = ColorScheme::fromSeed(kSeed, true);
    s.primary = hex("#4F8DF7");
    s.onPrimary = hex("#FFFFFF");
    s.primaryContainer = hex("#16243B");
    s.onPrimaryContainer = hex("#7FB0FF");
    s.surface = hex("#181C23");
    s.onSurface = hex("#EEF2F7");
    s.surfaceContainerLowest = hex("#0B0D10");
    s.surfaceContainerLow = hex("#14181E");
    s.surfaceContainer = hex("#1C2128");
    s.surfaceContainerHigh = hex("#232932");
    s.surfaceContainerHighest = hex("#2A313B");
    s.onSurfaceVariant = hex("#9AA7B8");
    s.outline = hex("#2A313B");
    s.outlineVariant = hex("#232932");
    s.error = hex("#F87171");
    s.onError = hex("#2A1414");
    s.inverseSurface = hex("#EEF2F7");
    s.onInverseSurface = hex("#0F172A");
    s.surfaceTint = s.primary;
    theme.colors = AppColors::dark();
    theme.pageBackground = hex("#0E1116");
    theme.snackBarBackground = hex("#232932");
    return theme;
}

QPalette AppTheme::palette() const
{
    const ColorScheme &s = scheme;
    QPalette p;
    // Fills the Disabled group as well, so every role has a colour there before the exceptions at
    // the end.
    auto both = [&p](QPalette::ColorRole role, const QColor &color) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
        p.setColor(QPalette::Disabled, role, color);
    };
    // shownTheme() tells the themes apart by this role, with 128 as the limit: the dark page
    // #0E1116 has lightness 18, the light page #EEF2F7 about 242.
    both(QPalette::Window, pageBackground);
    both(QPalette::WindowText, s.onSurface);
    both(QPalette::Base, s.surface);
    both(QPalette::AlternateBase, s.surfaceContainerLow);
    both(QPalette::Text, s.onSurface);
    both(QPalette::Button, s.surfaceContainerLow);
    both(QPalette::ButtonText, s.onSurface);
    both(QPalette::BrightText, s.error);
    both(QPalette::Highlight, s.primary);
    both(QPalette::HighlightedText, s.onPrimary);
    both(QPalette::Link, s.primary);
    both(QPalette::LinkVisited, s.primary);
    both(QPalette::ToolTipBase, s.inverseSurface);
    both(QPalette::ToolTipText, s.onInverseSurface);
    both(QPalette::PlaceholderText, s.onSurfaceVariant);
    both(QPalette::Light, s.surfaceContainerLowest);
    both(QPalette::Midlight, s.surfaceContainerHigh);
    both(QPalette::Mid, colors.border);
    both(QPalette::Dark, s.outline);
    both(QPalette::Shadow, s.shadow);

    // Material shows disabled content at 38 % and disabled containers at 12 %.
    QColor disabledText = s.onSurface;
    disabledText.setAlphaF(0.38f);
    QColor disabledFill = s.onSurface;
    disabledFill.setAlphaF(0.12f);
    // Must follow the both() calls, which would otherwise overwrite these disabled colours.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, disabledFill);
    return p;
}

} // namespace kelmor
