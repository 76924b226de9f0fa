#include "core/navigation/nav_button.h"

#include "core/widgets/activate_on_return.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionToolButton>

namespace kelmor {
namespace {

// Set while an arrow key moves the focus inside a bar: Qt hands the focus on with a Tab
// reason then, which must not send it back to the chosen destination.
bool movingByArrow = false;

} // namespace

NavButton::NavButton(QWidget *parent) : QToolButton(parent)
{
    activateOnReturn(this);
}

void NavButton::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    updateShownLabel();
}

void NavButton::resizeEvent(QResizeEvent *event)
{
    QToolButton::resizeEvent(event);
    updateShownLabel();
}

void NavButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateShownLabel();
}

void NavButton::focusInEvent(QFocusEvent *event)
{
    const bool byTab = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton *chosen = group() ? group()->checkedButton() : nullptr;
    if (byTab && !movingByArrow && chosen && chosen != this && chosen->isVisibleTo(window())) {
        chosen->setFocus(event->reason());
        return;
    }
    QToolButton::focusInEvent(event);
}

void NavButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    movingByArrow = arrow;
    QToolButton::keyPressEvent(event);
    movingByArrow = false;
}

int NavButton::labelRoom() const
{
    // What the style puts around empty contents (margin, border, padding); beside the
    // icon, the icon too.
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    const int chrome = style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(0, 0), this).width();
    int room = width() - chrome;
    if (toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
        room -= iconSize().width() + 4;
    return qMax(0, room);
}

void NavButton::updateShownLabel()
{
    const QString shown = fontMetrics().elidedText(m_label, Qt::ElideRight, labelRoom());
    if (shown != text())
        setText(shown);
    setToolTip(shown == m_label ? QString() : m_label);
}

} // namespace kelmor
