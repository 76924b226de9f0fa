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
#include "features/work_order/presentation/work_order_times.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

WorkOrderPickedField::WorkOrderPickedField(const QString &label, const QString &column, const QString &name,
                                           const AppIcon &icon, BlockFieldSet &fields, QWidget *parent)
    : QWidget(parent), m_column(column), m_fields(fields)
{
    QString capitalised = name;
    if (!capitalised.isEmpty())
        capitalised[0] = capitalised.at(0).toUpper();
    setObjectName(name + QStringLiteral("Field_") + column);
    m_field = new LabeledTextField(
        label, 1, KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Sentence, TextInputAction::Next, false),
        this);
    m_field->setObjectName(QStringLiteral("field_") + column);
    m_field->lineEdit()->setReadOnly(true);
    m_field->lineEdit()->installEventFilter(this);
    m_fields.bind(m_field, column);

    m_button = new QToolButton(m_field);
    m_button->setObjectName(QStringLiteral("pick") + capitalised + QLatin1Char('_') + column);
    m_button->setToolTip(label);
    m_button->setAccessibleName(label);
    m_button->setIcon(icon.icon(20, shownTheme(parent ? parent : this).scheme.primary));
    // The field itself opens the picker from the keyboard: one Tab stop is enough.
    m_button->setFocusPolicy(Qt::NoFocus);
    setButtonKind(m_button, ButtonKind::Icon);
    connect(m_button, &QToolButton::clicked, this, &WorkOrderPickedField::openPicker);
    m_field->setTrailingWidget(m_button);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
}

void WorkOrderPickedField::openPicker()
{
    QPointer<BlockFieldSet> fields(&m_fields);
    const QString column = m_column;
    pick(m_fields.text(m_column), [fields, column](const QString &picked) {
        if (fields)
            fields->setText(column, picked);
    });
}

bool WorkOrderPickedField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field->lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                openPicker();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            openPicker();
        }
    }
    return QWidget::eventFilter(watched, event);
}

WorkOrderDateField::WorkOrderDateField(const QString &label, const QString &column, bool wide, BlockFieldSet &fields,
                                       QWidget *parent)
    : WorkOrderPickedField(label, column, QStringLiteral("date"), DocumentIcons::calendar(), fields, parent),
      m_wide(wide)
{
}

void WorkOrderDateField::pick(const QString &text, std::function<void(QString)> done)
{
    pickWorkOrderDate(this, field()->label(), text, m_wide, std::move(done));
}

WorkOrderTimeField::WorkOrderTimeField(const QString &label, const QString &column, BlockFieldSet &fields,
                                       QWidget *parent)
    : WorkOrderPickedField(label, column, QStringLiteral("time"), DocumentIcons::schedule(), fields, parent)
{
}

void WorkOrderTimeField::pick(const QString &text, std::function<void(QString)> done)
{
    pickWorkOrderTime(this, field()->label(), text, std::move(done));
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
