#include "core/widgets/elided_button.h"

#include "core/widgets/clamped_label.h"

#include <QEvent>
#include <QStyleOptionButton>

namespace kelmor {

namespace {

// The space QPushButton leaves between its icon and its label.
constexpr int kIconSpacing = 4;

} // namespace

ElidedButton::ElidedButton(const QString &label, QWidget *parent) : QPushButton(label, parent), m_label(label)
{
    // A push button may not shrink below its whole label unless told (or given a least
    // width by the style sheet); this one gives way.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed, QSizePolicy::PushButton);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedButton::setLabel(const QString &label)
{
    m_label = label;
    updateGeometry();
    updateShownLabel();
}

void ElidedButton::setMaxLines(int lines)
{
    m_maxLines = qMax(1, lines);
    updateGeometry();
    updateShownLabel();
}

QSize ElidedButton::sizeHint() const
{
    QSize hint = sizeFor(m_label);
    // Laid out once, the height of the lines its width needs: a row that lets it grow
    // gives it that height (a fixed vertical policy keeps a widget at its hint's height).
    if (testAttribute(Qt::WA_Resized) || testAttribute(Qt::WA_WState_Visible))
        hint.setHeight(heightForWidth(width()));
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

int ElidedButton::heightForWidth(int width) const
{
    return sizeFor(labelFor(width, m_maxLines)).height();
}

bool ElidedButton::showsWholeLabel() const
{
    return showsWholeText(text(), m_label);
}

void ElidedButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    updateShownLabel();
    // Another width may need another number of lines: ask for the height that follows.
    if (heightForWidth(width()) != height())
        updateGeometry();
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
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        updateShownLabel();
    }
}

int ElidedButton::labelRoom(int width) const
{
    // The box the style draws the contents in (inside margin, border and padding), less
    // the icon beside the label.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect.setWidth(width);
    int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
    if (!icon().isNull())
        room -= iconSize().width() + kIconSpacing;
    return qMax(0, room);
}

QString ElidedButton::labelFor(int width, int lines) const
{
    return clampedText(m_label, font(), labelRoom(width), lines);
}

QSize ElidedButton::sizeFor(const QString &shown) const
{
    // As QPushButton sizes its own text (which may hold several lines): the icon and the
    // text side by side, the frame and padding of the style around them.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shown;
    int width = 0;
    int height = 0;
    if (!icon().isNull()) {
        width += option.iconSize.width() + kIconSpacing;
        height = option.iconSize.height();
    }
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, shown.isEmpty() ? QStringLiteral("XXXX") : shown);
    if (!shown.isEmpty() || width == 0)
        width += text.width();
    if (!shown.isEmpty() || height == 0)
        height = qMax(height, text.height());
    option.rect.setSize(QSize(width, height));
    if (menu())
        width += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(width, height), this);
}

void ElidedButton::updateShownLabel()
{
    QString shown = m_label;
    if (isVisible()) {
        // As many lines as the width needs and the height the row gave holds.
        for (int lines = m_maxLines; lines >= 1; --lines) {
            shown = labelFor(width(), lines);
            if (lines == 1 || sizeFor(shown).height() <= height())
                break;
        }
    }
    if (shown != text()) {
        setText(shown);
        // Another number of lines asks for another height.
        updateGeometry();
    }
    setToolTip(showsWholeLabel() ? QString() : m_label);
}

} // namespace kelmor
