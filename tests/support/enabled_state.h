#pragma once

#include <QString>
#include <QWidget>

#include <initializer_list>

namespace kelmor::test {

// One word for a group of controls in a recorded state: "on" when every one is enabled,
// "off" when none is, "mixed" otherwise.
template <typename Controls>
QString enabledState(const Controls &controls)
{
    qsizetype all = 0;
    qsizetype enabled = 0;
    for (const QWidget *control : controls) {
        ++all;
        enabled += control->isEnabled() ? 1 : 0;
    }
    if (enabled == all)
        return QStringLiteral("on");
    return enabled == 0 ? QStringLiteral("off") : QStringLiteral("mixed");
}

inline QString enabledState(std::initializer_list<const QWidget *> controls)
{
    return enabledState<std::initializer_list<const QWidget *>>(controls);
}

} // namespace kelmor::test
