#include "features/work_order/presentation/work_order_dates.h"

#include "core/l10n/app_localizations.h"
#include "core/widgets/date_picker_dialog.h"

namespace kelmor {

const QString &workOrderDateFormat()
{
    static const QString format = QStringLiteral("dd.MM.yyyy");
    return format;
}

std::optional<QDate> tryParseWorkOrderDate(const QString &text)
{
    const QDate date = QDate::fromString(text.trimmed(), workOrderDateFormat());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

WorkOrderDateRange workOrderDateRange(bool wide, const QDate &today)
{
    if (wide)
        return {QDate(2000, 1, 1), QDate(today.year() + 10, 12, 31)};
    return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
}

QDate workOrderPickerStart(const QString &text, const WorkOrderDateRange &range, const QDate &today)
{
    return clampedDate(tryParseWorkOrderDate(text).value_or(today), range.first, range.last);
}

void pickWorkOrderDate(QWidget *parent, const QString &title, const QString &text, bool wide,
                       std::function<void(QString)> done)
{
    const QDate today = QDate::currentDate();
    const WorkOrderDateRange range = workOrderDateRange(wide, today);
    askForDate(parent,
               {title, workOrderPickerStart(text, range, today), range.first, range.last,
                AppLocalizations::text(QStringLiteral("cancel")), AppLocalizations::text(QStringLiteral("confirm"))},
               [done = std::move(done)](const QDate &date) { done(date.toString(workOrderDateFormat())); });
}

bool isYesText(const QString &text)
{
    const QString value = text.trimmed().toLower();
    return value == QLatin1String("yes") || value == QStringLiteral("да") || value == QLatin1String("1") ||
           value == QLatin1String("true");
}

} // namespace kelmor
