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
    // Puts the location on top of the current one.
    virtual void push(const QString &location, const QVariant &extra = {}) = 0;
    virtual void pop() = 0;
    virtual bool canPop() const = 0;
    virtual QString currentLocation() const = 0;
};

} // namespace kelmor
