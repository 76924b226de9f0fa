#pragma once

class QWidget;

namespace kelmor {

struct AppTheme;

// The theme a widget is drawn in, for colours that only the scheme carries (error,
// outline, surface containers): the dark theme when the widget's palette has a dark
// page colour, else the light one. Without a widget the application palette decides.
const AppTheme &shownTheme(const QWidget *widget);

} // namespace kelmor
