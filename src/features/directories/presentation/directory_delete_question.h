#pragma once

#include <QtGlobal>

#include <functional>

class QWidget;

namespace kelmor {

// Asks before `count` directory rows are deleted: the list's bulk delete and the form's
// own delete ask the same question. `confirmed` runs only on "Delete"; Cancel and a
// dialog closed any other way delete nothing.
void askToDeleteDirectoryRows(QWidget *parent, qsizetype count, std::function<void()> confirmed);

} // namespace kelmor
