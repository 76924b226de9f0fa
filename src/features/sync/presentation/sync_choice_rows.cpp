#include "features/sync/presentation/sync_choice_rows.h"

#include "core/theme/theme_roles.h"
#include "features/sync/presentation/account_screen_parts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelmor {

ChoiceRadioRow::ChoiceRadioRow(const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    m_radio = new QRadioButton(title, this);
    m_radio->setAccessibleDescription(subtitle);
    layout->addWidget(m_radio);
    m_subtitle = accountText(subtitle, TextStyle::BodyMediumMuted, this);
    // Under the title, past the indicator.
    m_subtitle->setIndent(m_radio->sizeHint().height() + 4);
    layout->addWidget(m_subtitle);
    setFocusProxy(m_radio);
}

QString ChoiceRadioRow::subtitle() const { return m_subtitle->text(); }

void ChoiceRadioRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_radio->isEnabled()) {
        m_radio->setFocus(Qt::MouseFocusReason);
        m_radio->click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

SettingsChoiceCard::SettingsChoiceCard(const AppIcon &icon, const QString &title, QWidget *parent)
    : QFrame(parent), m_title(title)
{
    markCard(this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 12, 16, 12);
    m_column->setSpacing(4);

    m_loading = new QWidget(this);
    auto *row = new QHBoxLayout(m_loading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto *glyph = new QLabel(m_loading);
    glyph->setPixmap(icon.pixmap(24, palette().color(QPalette::PlaceholderText), false, devicePixelRatioF()));
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(accountText(title, TextStyle::TitleSmall, m_loading));
    texts->addWidget(accountText(QStringLiteral("Загрузка…"), TextStyle::BodyMediumMuted, m_loading));
    row->addLayout(texts, 1);
    m_column->addWidget(m_loading);
}

QVBoxLayout *SettingsChoiceCard::showLoaded()
{
    m_loaded = true;
    m_loading->hide();
    m_loading->deleteLater();
    m_column->addWidget(accountText(m_title, TextStyle::TitleMedium, this));
    return m_column;
}

QButtonGroup *SettingsChoiceCard::choiceGroup()
{
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    return group;
}

void SettingsChoiceCard::checkOnly(QButtonGroup *group, int id)
{
    if (QAbstractButton *button = group->button(id)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked: let go of it for a moment.
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

} // namespace kelmor
