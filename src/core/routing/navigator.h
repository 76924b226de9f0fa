#pragma once

#include <QString>
#include <QVariant>

namespace kelmor {

// How screens move: by location strings ("/startup-error?code=X"). The route table
// implements it; screens only ever see this interface.
class Navigator {
public:
    virtual ~Navigator() = default;

    // Replaces the current location and the whole stack.
    virtual void go(const QString &location, const QVariant &extra = {}) = 0;
    // Replaces the whole stack as `go` does, landing where the location stands in the home
    // shell: the screen of a tab is shown as that tab, with the shell's navigation; a
    // screen opened from a tab (a directory's list) is put over the shell on that tab, so
    // its back leads there. Any other location is shown as `go` shows it. Used where a
    // screen leaves by replacing the stack (after a save, back from a screen that was
    // reached by a replacing navigation), so that no such way ends on a bare page.
    virtual void goInHomeShell(const QString &location) { go(location); }
    // Puts the location on top of the current one.
    virtual void push(const QString &location, const QVariant &extra = {}) = 0;
    virtual void pop() = 0;
    virtual bool canPop() const = 0;
    virtual QString currentLocation() const = 0;
};

} // namespace kelmor
