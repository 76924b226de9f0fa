/*
 * Parses, formats and asks for a time of day kept as text. The dialog starts from the parsed text
 * or the current time and its answer goes through formatWorkOrderTime, so a loosely typed "7:5"
 * comes back as "07:05" once saved. pickWorkOrderTime returns at once; `done` runs later, from the
 * dialog's finished signal.
 */
#include "features/work_order/presentation/work_order_times.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/theme_roles.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// Takes the digits 0 to 9 and nothing else, which rules out the sign and blanks that toInt would
// accept: "+7" and " 7" give none. Leading zeros are allowed, so "007" is 7.
std::optional<int> wholeNumberIn(const QString &text, int last)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    // ok is false when the digits do not fit an int.
    return ok && value <= last ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<QTime> tryParseWorkOrderTime(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    // split keeps empty parts: "7:" has two and fails on the empty minute, "7:30:00" has three and
    // fails here.
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<int> hour = wholeNumberIn(parts.at(0), 23);
    const std::optional<int> minute = wholeNumberIn(parts.at(1), 59);
    if (!hour || !minute)
        return std::nullopt;
    return QTime(*hour, *minute);
}

QString formatWorkOrderTime(const QTime &time)
{
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QTime workOrderTimePickerStart(const QString &text, const QTime &now)
{
    return tryParseWorkOrderTime(text).value_or(QTime(now.hour(), now.minute()));
}

void pickWorkOrderTime(QWidget *parent, const QString &title, const QString &text, std::function<void(QString)> done)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("timePickerDialog"));
    // The dialog deletes itself on closing, so code that wants to keep it has to turn this off.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("timePickerTitle"));
    heading->setWordWrap(true);
    setTextStyle(heading, TextStyle::TitleMedium);
    layout->addWidget(heading);

    auto *edit = new QTimeEdit(workOrderTimePickerStart(text, QTime::currentTime()), dialog);
    edit->setObjectName(QStringLiteral("timePickerEdit"));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setAccessibleName(title);
    edit->setMinimumHeight(48);
    layout->addWidget(edit);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(AppLocalizations::text(QStringLiteral("cancel")), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // With autoDefault a focused Cancel would become the default button, and Return would press it
    // instead of Save.
    cancel->setAutoDefault(false);
    setButtonKind(cancel, ButtonKind::Text);
    auto *save = new QPushButton(AppLocalizations::text(QStringLiteral("save")), dialog);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setAutoDefault(false);
    // Return in the time field takes the time.
    save->setDefault(true);
    setButtonKind(save, ButtonKind::Text);
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(save);
    layout->addLayout(buttons);
    // As large as its content asks: a window is otherwise held to two thirds of a small
    // screen, which cut the buttons' texts.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    // The control that opened the dialog has the focus again once it closes.
    QObject::connect(
        dialog, &QDialog::finished, dialog,
        [edit, opener = QPointer<QWidget>(QApplication::focusWidget()), done = std::move(done)](int result) {
            // The opener was noted while connecting, before open() moved the focus; the QPointer
            // is null if that widget has gone since.
            if (opener)
                opener->setFocus();
            // Runs after the focus is back with the opener, so `done` can still move it on. The
            // time is read here, while the dialog and its field still exist.
            if (result == QDialog::Accepted)
                done(formatWorkOrderTime(edit->time()));
        });
    // Shows the dialog window-modally without blocking; the focus is set after it, on a field that
    // is then visible.
    dialog->open();
    edit->setFocus();
}

} // namespace kelmor
