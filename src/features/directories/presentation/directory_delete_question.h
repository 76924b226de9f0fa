#pragma once

#include <QtGlobal>

#include <functional>

class QWidget;

namespace kelmor {

// Asks before `count` selected directory rows are deleted (the list's bulk delete).
// `confirmed` runs only on "Delete"; Cancel and a dialog closed any other way delete
// nothing.
void askToDeleteDirectoryRows(QWidget *parent, qsizetype count, std::function<void()> confirmed);

// The same for the one row a form shows, asked as the other single records are
// ("Delete record?"), since a form has no selection.
void askToDeleteDirectoryRow(QWidget *parent, std::function<void()> confirmed);

} // namespace kelmor
