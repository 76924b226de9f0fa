#pragma once

#include <QString>
#include <QTime>

#include <functional>
#include <optional>

class QWidget;

namespace kelmor {

// The start and end times of work periods are stored as "HH:mm" text.

// "H:m" with a whole hour 0..23 and minute 0..59 around one ":" (blanks around the text
// are ignored); none for anything else ("24:00", "12", "", "7:5x").
std::optional<QTime> tryParseWorkOrderTime(const QString &text);
// Hour and minute as two digits each: "09:05".
QString formatWorkOrderTime(const QTime &time);
// The time the picker starts at: the stored one, else `now` to the minute.
QTime workOrderTimePickerStart(const QString &text, const QTime &now);

// Asks for a time of day in a window-modal dialog over `parent`, starting at the text's
// time or now. Save and Return hand the time as "HH:mm" to `done`; Cancel, Esc and closing
// the window answer nothing.
void pickWorkOrderTime(QWidget *parent, const QString &title, const QString &text, std::function<void(QString)> done);

} // namespace kelmor
