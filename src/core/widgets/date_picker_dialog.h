#pragma once

#include <QDate>
#include <QString>

#include <functional>

class QWidget;

namespace kelmor {

struct DateRequest {
    QString title;
    QDate initial; // shown chosen; a day outside [first, last] is moved to the nearest end
    QDate first;
    QDate last;
    QString cancelLabel;
    QString confirmLabel;
};

// The day `date` moved into [first, last] (itself when it lies inside).
QDate clampedDate(const QDate &date, const QDate &first, const QDate &last);

// Asks for a day between `first` and `last` in a window-modal calendar over `parent`.
// Return or a double click on a day and the confirm button answer the chosen day; the
// cancel button, Esc and closing the window answer nothing, and `done` is not called.
// When `parent` goes away first, the dialog goes with it.
void askForDate(QWidget *parent, const DateRequest &request, std::function<void(QDate)> done);

} // namespace kelmor
