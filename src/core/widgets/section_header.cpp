#include "core/widgets/section_header.h"

#include "core/theme/theme_roles.h"

#include <QEvent>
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
    // The style sheet sets size, weight and colour and replaces the label's font whenever
    // it polishes it; letter spacing is not a style sheet property, so it is put back.
    m_title->installEventFilter(this);
    keepLetterSpacing();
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

bool SectionHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_title && (event->type() == QEvent::FontChange || event->type() == QEvent::Polish))
        keepLetterSpacing();
    return QWidget::eventFilter(watched, event);
}

void SectionHeader::keepLetterSpacing()
{
    QFont font = m_title->font();
    // QFont keeps the spacing in 1/64 px.
    if (font.letterSpacingType() == QFont::AbsoluteSpacing && qAbs(font.letterSpacing() - kLetterSpacing) < 1.0 / 32)
        return;
    font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    m_title->setFont(font);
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
