#include "features/work_order/presentation/work_order_inputs.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/elided_button.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/labeled_text_field.h"
#include "features/documents/presentation/block_field_set.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/work_order/presentation/work_order_dates.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

WorkOrderDateField::WorkOrderDateField(const QString &label, const QString &column, bool wide, BlockFieldSet &fields,
                                       QWidget *parent)
    : QWidget(parent), m_column(column), m_wide(wide), m_fields(fields)
{
    setObjectName(QStringLiteral("dateField_") + column);
    m_field = new LabeledTextField(
        label, 1, KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Sentence, TextInputAction::Next, false),
        this);
    m_field->setObjectName(QStringLiteral("field_") + column);
    m_field->lineEdit()->setReadOnly(true);
    m_field->lineEdit()->installEventFilter(this);
    m_fields.bind(m_field, column);

    m_button = new QToolButton(m_field);
    m_button->setObjectName(QStringLiteral("pickDate_") + column);
    m_button->setToolTip(label);
    m_button->setAccessibleName(label);
    m_button->setIcon(DocumentIcons::calendar().icon(20, shownTheme(parent ? parent : this).scheme.primary));
    // The field itself opens the calendar from the keyboard: one Tab stop is enough.
    m_button->setFocusPolicy(Qt::NoFocus);
    setButtonKind(m_button, ButtonKind::Icon);
    connect(m_button, &QToolButton::clicked, this, &WorkOrderDateField::openCalendar);
    m_field->setTrailingWidget(m_button);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
}

void WorkOrderDateField::openCalendar()
{
    QPointer<BlockFieldSet> fields(&m_fields);
    const QString column = m_column;
    pickWorkOrderDate(this, m_field->label(), m_fields.text(m_column), m_wide, [fields, column](const QString &date) {
        if (fields)
            fields->setText(column, date);
    });
}

bool WorkOrderDateField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field->lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                openCalendar();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            openCalendar();
        }
    }
    return QWidget::eventFilter(watched, event);
}

YesNoField::YesNoField(const QString &label, const QString &column, BlockFieldSet &fields, QWidget *parent)
    : QWidget(parent), m_column(column), m_fields(fields)
{
    setObjectName(QStringLiteral("yesNo_") + column);
    auto *title = new ElidedLabel(label, this);
    title->setProperty("fieldLabel", true);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    const QStringList values{QStringLiteral("yes"), QStringLiteral("no")};
    for (qsizetype i = 0; i < values.size(); ++i) {
        auto *segment = new ElidedButton(AppLocalizations::text(values.at(i)), this);
        segment->setObjectName(QStringLiteral("%1_%2").arg(column, values.at(i)));
        segment->setCheckable(true);
        segment->setAccessibleName(label + QStringLiteral(": ") + segment->text());
        setButtonKind(segment, ButtonKind::Segment);
        setSegmentPosition(segment, i == 0 ? SegmentPosition::First : SegmentPosition::Last);
        segment->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        m_group->addButton(segment, int(i));
        row->addWidget(segment, 1);
    }
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        const bool yes = id == 0;
        // Only a change of the shown answer is stored.
        if (yes != isYesText(m_fields.text(m_column)))
            m_fields.setText(m_column, yes ? QStringLiteral("yes") : QStringLiteral("no"));
        refresh();
    });
    connect(&m_fields, &BlockFieldSet::changed, this, [this](const QString &changed) {
        if (changed == m_column)
            refresh();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(title);
    layout->addLayout(row);
    refresh();
}

QAbstractButton *YesNoField::yesButton() const
{
    return m_group->button(0);
}

QAbstractButton *YesNoField::noButton() const
{
    return m_group->button(1);
}

void YesNoField::refresh()
{
    const bool yes = isYesText(m_fields.text(m_column));
    yesButton()->setChecked(yes);
    noButton()->setChecked(!yes);
}

} // namespace kelmor
