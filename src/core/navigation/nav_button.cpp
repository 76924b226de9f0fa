#include "core/navigation/nav_button.h"

#include "core/widgets/activate_on_return.h"
#include "core/widgets/clamped_label.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionToolButton>

#include <algorithm>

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

void NavButton::setLabelLines(int lines)
{
    m_labelLines = std::max(1, lines);
    updateShownLabel();
}

void NavButton::updateShownLabel()
{
    const int room = labelRoom();
    QString shown;
    bool whole = fontMetrics().horizontalAdvance(m_label) <= room;
    if (whole) {
        shown = m_label;
    } else if (m_labelLines > 1 && toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
        shown = twoLineLabel(m_label, fontMetrics(), room);
        whole = !shown.isEmpty() && !shown.endsWith(QChar(0x2026));
    }
    if (shown.isEmpty())
        shown = fontMetrics().elidedText(m_label, Qt::ElideRight, room);
    m_labelWhole = whole;
    if (shown != text())
        setText(shown);
    setToolTip(whole ? QString() : m_label);
}

QString twoLineLabel(const QString &label, const QFontMetrics &metrics, int room)
{
    const auto fits = [&](const QString &line) { return metrics.horizontalAdvance(line) <= room; };
    const auto secondLine = [&](const QString &rest) { return metrics.elidedText(rest, Qt::ElideRight, room); };
    // Between words: the latest break whose first line fits.
    for (qsizetype space = label.lastIndexOf(QLatin1Char(' ')); space > 0;
         space = label.lastIndexOf(QLatin1Char(' '), space - 1)) {
        const QString first = label.left(space).trimmed();
        if (!first.isEmpty() && fits(first))
            return first + QLatin1Char('\n') + secondLine(label.mid(space + 1).trimmed());
    }
    // The first word alone is too long: the latest syllable break in it whose first part
    // and hyphen fit.
    const qsizetype wordEnd = label.indexOf(QLatin1Char(' '));
    const QString word = wordEnd < 0 ? label : label.left(wordEnd);
    for (qsizetype at = word.size() - 2; at >= 2; --at) {
        if (!syllableBreak(word, at))
            continue;
        const QString first = word.left(at) + QLatin1Char('-');
        if (fits(first))
            return first + QLatin1Char('\n') + secondLine(label.mid(at));
    }
    return {};
}

} // namespace kelmor
