#pragma once

class QWidget;

namespace kelmor {

struct AppTheme;

// The theme a widget is drawn in, for colours that only the scheme carries (error,
// outline, surface containers): the dark theme when the widget's palette has a dark
// page colour, else the light one. A widget whose style makes its background
// transparent (every QLabel) shows its parent's page colour, so the nearest ancestor
// with an opaque one decides; without any, the application palette does.
const AppTheme &shownTheme(const QWidget *widget);

} // namespace kelmor
