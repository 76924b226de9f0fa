#pragma once

#include "core/navigation/nav_button.h"

#include <QFontMetrics>
#include <QList>
#include <QStringList>

namespace kelmor::test {

// The destinations among `buttons` whose label is not shown whole on one line, each
// described with what it shows and its width against its room. Whole means: the button
// shows its label itself, without a tooltip, and the label's width in the font the button
// draws it with (the theme's, after polish) is within the room its style leaves it.
inline QStringList cutNavLabels(const QList<NavButton *> &buttons)
{
    QStringList cut;
    for (const NavButton *button : buttons) {
        const QString label = button->label();
        const int width = QFontMetrics(button->font()).horizontalAdvance(label);
        const int room = button->labelRoom();
        if (label.isEmpty() || width > room || button->text() != label || !button->toolTip().isEmpty() ||
            !button->labelFits()) {
            cut.append(QStringLiteral("\"%1\" shown as \"%2\": %3 px in %4 px")
                           .arg(label, button->text())
                           .arg(width)
                           .arg(room));
        }
    }
    return cut;
}

} // namespace kelmor::test
