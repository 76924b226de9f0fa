#include "core/widgets/section_header.h"

#include "core/theme/theme_roles.h"
#include "core/widgets/letter_spacing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kelmor {

SectionHeader::SectionHeader(Options options, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SectionHeader"));

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("sectionTitle"));
    setTextStyle(m_title, TextStyle::SectionTitle);
    keepLetterSpacing(m_title, kLetterSpacing);
    setTitle(options.title);

    m_action = new QPushButton(options.actionLabel, this);
    m_action->setObjectName(QStringLiteral("sectionAction"));
    // Compact: no minimum size, the touch target no larger than the button.
    setButtonKind(m_action, ButtonKind::CompactText);
    m_action->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_action->setEnabled(bool(options.onAction));
    if (options.onAction)
        connect(m_action, &QPushButton::clicked, this, [action = std::move(options.onAction)] { action(); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    layout->addWidget(m_title, 1);
    layout->addWidget(m_action);
}

void SectionHeader::setTitle(const QString &title)
{
    // Upper case in the text's own language, Cyrillic included.
    m_title->setText(title.toUpper());
}

void SectionHeader::setActionLabel(const QString &label)
{
    m_action->setText(label);
}

} // namespace kelmor
