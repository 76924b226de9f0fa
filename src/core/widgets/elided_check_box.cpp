#include "core/widgets/elided_check_box.h"

#include "core/widgets/clamped_label.h"

#include <QEvent>
#include <QStyleOptionButton>

namespace kelmor {

ElidedCheckBox::ElidedCheckBox(const QString &label, QWidget *parent) : QCheckBox(label, parent), m_label(label)
{
    // A check box may not shrink below its whole label unless told; this one gives way.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed, QSizePolicy::CheckBox);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedCheckBox::setLabel(const QString &label)
{
    m_label = label;
    updateGeometry();
    updateShownLabel();
}

QSize ElidedCheckBox::sizeHint() const
{
    QSize hint = sizeFor(m_label);
    // Laid out once, the height of the lines its width needs: a row that lets it grow
    // gives it that height (a fixed vertical policy keeps a widget at its hint's height).
    if (testAttribute(Qt::WA_Resized) || testAttribute(Qt::WA_WState_Visible))
        hint.setHeight(heightForWidth(width()));
    return hint;
}

QSize ElidedCheckBox::minimumSizeHint() const
{
    return sizeFor(QString());
}

int ElidedCheckBox::heightForWidth(int width) const
{
    return sizeFor(clampedText(m_label, font(), labelRoom(width), kMaxLines)).height();
}

bool ElidedCheckBox::showsWholeLabel() const
{
    return showsWholeText(text(), m_label);
}

void ElidedCheckBox::resizeEvent(QResizeEvent *event)
{
    QCheckBox::resizeEvent(event);
    updateShownLabel();
    // Another width may need another number of lines: ask for the height that follows.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

void ElidedCheckBox::showEvent(QShowEvent *event)
{
    QCheckBox::showEvent(event);
    updateShownLabel();
}

void ElidedCheckBox::changeEvent(QEvent *event)
{
    QCheckBox::changeEvent(event);
    // A style sheet or font change moves the room the label has.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        updateShownLabel();
    }
}

int ElidedCheckBox::labelRoom(int width) const
{
    // The box the style draws the label in, beside the indicator.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect.setWidth(width);
    return qMax(0, style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this).width());
}

QSize ElidedCheckBox::sizeFor(const QString &shown) const
{
    // As QCheckBox sizes its own text (which may hold several lines): the style's
    // indicator and spacing around the text's box.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shown;
    const QSize text = shown.isEmpty() ? QSize() : fontMetrics().size(Qt::TextShowMnemonic, shown);
    return style()->sizeFromContents(QStyle::CT_CheckBox, &option, text, this);
}

void ElidedCheckBox::updateShownLabel()
{
    QString shown = m_label;
    if (isVisible()) {
        // As many lines as the width needs and the height the row gave holds.
        for (int lines = kMaxLines; lines >= 1; --lines) {
            shown = clampedText(m_label, font(), labelRoom(width()), lines);
            if (lines == 1 || sizeFor(shown).height() <= height())
                break;
        }
    }
    if (shown != text()) {
        setText(shown);
        updateGeometry();
    }
    setToolTip(showsWholeText(shown, m_label) ? QString() : m_label);
}

} // namespace kelmor
