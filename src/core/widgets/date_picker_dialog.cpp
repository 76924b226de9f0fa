#include "core/widgets/date_picker_dialog.h"

#include "core/theme/theme_roles.h"

#include <QCalendarWidget>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {

QDate clampedDate(const QDate &date, const QDate &first, const QDate &last)
{
    if (!date.isValid())
        return first;
    if (date < first)
        return first;
    return date > last ? last : date;
}

void askForDate(QWidget *parent, const DateRequest &request, std::function<void(QDate)> done)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("datePickerDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(request.title);

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(request.title, dialog);
    title->setObjectName(QStringLiteral("datePickerTitle"));
    title->setWordWrap(true);
    setTextStyle(title, TextStyle::TitleMedium);
    layout->addWidget(title);

    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setDateRange(request.first, request.last);
    calendar->setSelectedDate(clampedDate(request.initial, request.first, request.last));
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(calendar);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(request.cancelLabel, dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    setButtonKind(cancel, ButtonKind::Text);
    auto *confirm = new QPushButton(request.confirmLabel, dialog);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setAutoDefault(false);
    setButtonKind(confirm, ButtonKind::Filled);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);

    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // Return on a day, or a double click, takes it.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    // The control that opened the dialog has the focus again once it closes.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [calendar, opener = QPointer<QWidget>(QApplication::focusWidget()),
                      done = std::move(done)](int result) {
                         if (opener)
                             opener->setFocus();
                         if (result == QDialog::Accepted)
                             done(calendar->selectedDate());
                     });
    dialog->open();
    calendar->setFocus();
}

} // namespace kelmor
