#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kelmor {

// Asks in a dialog over `parent` before something is deleted: `title`, `text` under it
// (none when empty), Cancel and "Delete". `confirmed` runs only on "Delete" and while
// `parent` is still there; Cancel and a dialog closed any other way delete nothing.
void askToDelete(QWidget *parent, const QString &title, const QString &text, std::function<void()> confirmed);

// The question for one record shown alone, which has no selection or name to show
// ("Delete record?").
void askToDeleteRecord(QWidget *parent, std::function<void()> confirmed);

// The question for the `count` rows selected in a list.
void askToDeleteSelected(QWidget *parent, qsizetype count, std::function<void()> confirmed);

} // namespace kelmor
