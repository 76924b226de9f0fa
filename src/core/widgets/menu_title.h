#pragma once

class QAction;
class QMenu;
class QString;

namespace kelmor {

// Adds `text` to `menu` as its title: a row in the title style that the keyboard and the
// mouse pass over. `QMenu::addSection` does not serve: the style sheet draws a section as
// its separator, a blank row.
QAction *addMenuTitle(QMenu *menu, const QString &text);

} // namespace kelmor
