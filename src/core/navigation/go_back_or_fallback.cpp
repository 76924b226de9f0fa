/*
 * Leaves the current screen through exactly one navigator call: a pop, or a move to the fallback.
 */
#include "core/navigation/go_back_or_fallback.h"

#include "core/routing/navigator.h"

namespace kelmor {

void goBackOrFallback(Navigator &navigator, const QString &fallbackRoute)
{
    if (navigator.canPop())
        navigator.pop();
    else
        navigator.goInHomeShell(fallbackRoute);
}

} // namespace kelmor
