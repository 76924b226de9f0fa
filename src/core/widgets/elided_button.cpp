#include "core/widgets/elided_button.h"

#include <QEvent>
#include <QStyleOptionButton>

namespace kelmor {

ElidedButton::ElidedButton(const QString &label, QWidget *parent) : QPushButton(label, parent), m_label(label)
{
}

void ElidedButton::setLabel(const QString &label)
{
    m_label = label;
    updateShownLabel();
}

QSize ElidedButton::sizeHint() const
{
    QSize hint = QPushButton::sizeHint();
    if (text() != m_label) {
        const QFontMetrics metrics = fontMetrics();
        hint.rwidth() += metrics.size(Qt::TextShowMnemonic, m_label).width() -
                         metrics.size(Qt::TextShowMnemonic, text()).width();
    }
    return hint;
}

QSize ElidedButton::minimumSizeHint() const
{
    // Only the frame and the icon must fit; the label gives way.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, option.iconSize, this);
}

void ElidedButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    updateShownLabel();
}

void ElidedButton::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    updateShownLabel();
}

void ElidedButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // A style sheet or font change moves the room the label has.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateShownLabel();
}

int ElidedButton::labelRoom() const
{
    // The box the style draws the contents in (inside margin, border and padding), less
    // the icon beside the label.
    QStyleOptionButton option;
    initStyleOption(&option);
    int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
    if (!icon().isNull())
        room -= iconSize().width() + 4;
    return qMax(0, room);
}

void ElidedButton::updateShownLabel()
{
    const QString shown = isVisible() ? fontMetrics().elidedText(m_label, Qt::ElideRight, labelRoom()) : m_label;
    if (shown != text())
        setText(shown);
    setToolTip(shown == m_label ? QString() : m_label);
}

} // namespace kelmor
