#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kelmor {

// The dates of work orders are stored as "dd.MM.yyyy" text.
const QString &workOrderDateFormat();

// The trimmed text read as "dd.MM.yyyy"; none for anything else (also "2026-03-05").
std::optional<QDate> tryParseWorkOrderDate(const QString &text);

// The days a work-order date may be picked from: this calendar year, or, wide, from
// 1 January 2000 to 31 December ten years ahead.
struct WorkOrderDateRange {
    QDate first;
    QDate last;
};
WorkOrderDateRange workOrderDateRange(bool wide, const QDate &today);

// The day the calendar opens at: the stored date, else today; moved into the range.
QDate workOrderPickerStart(const QString &text, const WorkOrderDateRange &range, const QDate &today);

// Opens the calendar for a field whose text is `text` and hands the picked day, as
// "dd.MM.yyyy", to `done`; nothing when the calendar is closed without a day.
void pickWorkOrderDate(QWidget *parent, const QString &title, const QString &text, bool wide,
                       std::function<void(QString)> done);

// A yes/no flag as stored: "yes", "да", "1" and "true" (trimmed, any case) are yes;
// everything else, the empty text too, is no.
bool isYesText(const QString &text);

} // namespace kelmor
