#pragma once

class QWidget;

namespace kelmor {

// The platform's back request (Esc, Alt+Left, the mouse's back button) goes first to a
// widget of the shown page that claims it: one whose dynamic property named below is
// true and that has a slot "handleSystemBack()". Hidden widgets (another tab's bar) are
// passed over.
inline constexpr char kInterceptsSystemBackProperty[] = "interceptsSystemBack";

// Hands the request to the first claiming widget under `page`; false when none claims it.
bool dispatchSystemBack(QWidget *page);

} // namespace kelmor
