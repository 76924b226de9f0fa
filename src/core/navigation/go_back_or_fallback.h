#pragma once

#include <QString>

namespace kelmor {

class Navigator;

// Back from a screen: pops when there is a page to return to, else goes to
// `fallbackRoute` where it stands in the home shell (Navigator::goInHomeShell). A screen
// reached by a replacing navigation (a deep location, a tab, a redirect) has nothing to
// pop, so every screen names where back leads.
void goBackOrFallback(Navigator &navigator, const QString &fallbackRoute);

} // namespace kelmor
