#include "features/directories/presentation/directory_form_controls.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/elided_button.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/labeled_combo_box.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelmor {

namespace {

const QString kOrganization = QStringLiteral("organization");
const QString kPrivatePerson = QStringLiteral("private_person");

} // namespace

DirectoryRowDropdown::DirectoryRowDropdown(const QString &label, std::optional<QString> emptyItem, QString value,
                                           QWidget *parent)
    : QWidget(parent), m_emptyItem(std::move(emptyItem)), m_value(std::move(value))
{
    auto *caption = new ElidedLabel(label, this);
    caption->setProperty("fieldLabel", true);
    // A long entry (a company's full name) ends in an ellipsis instead of running past the
    // box.
    m_combo = new ElidedComboBox(this);
    m_combo->setObjectName(QStringLiteral("directoryRowCombo"));
    m_combo->setAccessibleName(label);
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(8);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    caption->setBuddy(m_combo);
    setFocusProxy(m_combo);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(caption);
    layout->addWidget(m_combo);
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        m_value = m_combo->itemData(index).toString();
        Q_EMIT valueChosen(m_value);
    });
    showRows({});
}

void DirectoryRowDropdown::showRows(const QList<DirectoryEntity> &rows)
{
    m_combo->clear();
    if (m_emptyItem)
        m_combo->addItem(*m_emptyItem, QStringLiteral(""));
    for (const DirectoryEntity &row : rows)
        m_combo->addItem(row.title, row.id);
    showValue();
}

void DirectoryRowDropdown::setValue(const QString &value)
{
    m_value = value;
    showValue();
}

void DirectoryRowDropdown::showValue()
{
    const QString id = m_value.trimmed();
    int index = id.isEmpty() ? -1 : m_combo->findData(id);
    if (index < 0)
        index = m_emptyItem ? 0 : -1;
    m_combo->setCurrentIndex(index);
}

ClientTypeSwitch::ClientTypeSwitch(const QString &value, QWidget *parent) : QWidget(parent)
{
    m_organization = new ElidedButton(AppLocalizations::text(QStringLiteral("organization")), this);
    m_organization->setObjectName(QStringLiteral("clientTypeOrganization"));
    m_private = new ElidedButton(AppLocalizations::text(QStringLiteral("privateClient")), this);
    m_private->setObjectName(QStringLiteral("clientTypePrivate"));
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    int id = 0;
    for (ElidedButton *segment : {m_organization, m_private}) {
        segment->setCheckable(true);
        segment->setFocusPolicy(Qt::StrongFocus);
        setButtonKind(segment, ButtonKind::Segment);
        setSegmentPosition(segment, id == 0 ? SegmentPosition::First : SegmentPosition::Last);
        segment->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        activateOnReturn(segment);
        m_group->addButton(segment, id++);
        layout->addWidget(segment, 1);
    }
    ElidedButton *checked = shownValue(value) == kPrivatePerson ? m_private : m_organization;
    checked->setChecked(true);
    // Focus enters the switch at the checked segment.
    setFocusProxy(checked);
    connect(m_group, &QButtonGroup::idClicked, this,
            [this](int chosen) { Q_EMIT valueChosen(chosen == 1 ? kPrivatePerson : kOrganization); });
}

QString ClientTypeSwitch::value() const
{
    return m_private->isChecked() ? kPrivatePerson : kOrganization;
}

QString ClientTypeSwitch::shownValue(const QString &text)
{
    return text.trimmed() == kPrivatePerson ? kPrivatePerson : kOrganization;
}

} // namespace kelmor
