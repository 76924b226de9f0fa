#include "core/widgets/date_picker_dialog.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/theme_roles.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QItemDelegate>
#include <QMenu>
#include <QPainter>
#include <QTableView>
#include <QToolButton>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

QString withCapital(const QString &name)
{
    return name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1);
}

// Paints the weekday row of the calendar's grid with capitalised names ("Пн", not the
// locale's "пн"); every other cell as the calendar's own delegate does.
class WeekdayHeaderDelegate : public QItemDelegate {
public:
    WeekdayHeaderDelegate(QAbstractItemDelegate *days, QObject *parent) : QItemDelegate(parent), m_days(days) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.row() != 0) {
            m_days->paint(painter, option, index);
            return;
        }
        const QStyleOptionViewItem shown = setOptions(index, option);
        painter->save();
        drawBackground(painter, shown, index);
        drawDisplay(painter, shown, shown.rect, withCapital(index.data(Qt::DisplayRole).toString()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_days->sizeHint(option, index);
    }

private:
    QAbstractItemDelegate *m_days;
};

// The calendar in the application's language (not the system's), its month and weekday
// names with a capital as headings have them.
void speakApplicationLanguage(QCalendarWidget *calendar)
{
    calendar->setLocale(QLocale(AppLocalizations::currentLocale()));
    if (auto *grid = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview")))
        grid->setItemDelegate(new WeekdayHeaderDelegate(grid->itemDelegate(), grid));
    auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    if (!month)
        return;
    const auto capitalise = [month] {
        month->setText(withCapital(month->text()));
        if (QMenu *menu = month->menu())
            for (QAction *action : menu->actions())
                action->setText(withCapital(action->text()));
    };
    capitalise();
    // The calendar names the shown month anew on every page.
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, month, capitalise);
}

// The calendar reckons its size from its rows and columns alone, but the style sheet
// draws an outline inside its grid, which took the last week's room and cut it.
void makeRoomForTheGridsOutline(QCalendarWidget *calendar)
{
    auto *grid = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    if (!grid)
        return;
    calendar->ensurePolished();
    const int outline = 2 * grid->frameWidth();
    calendar->setMinimumSize(calendar->sizeHint() + QSize(outline, outline));
}

} // namespace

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
    speakApplicationLanguage(calendar);
    makeRoomForTheGridsOutline(calendar);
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
    // As large as its content asks: a window is otherwise held to two thirds of a small
    // screen, which cut the buttons' texts.
    layout->setSizeConstraint(QLayout::SetFixedSize);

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
