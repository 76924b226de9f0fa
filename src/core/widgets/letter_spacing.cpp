/*
 * Holds a widget's letter spacing by an event filter that sets it again after each polish or font
 * change.
 */
#include "core/widgets/letter_spacing.h"

#include <QEvent>
#include <QWidget>

namespace kelmor {

namespace {

class LetterSpacingKeeper : public QObject {
public:
    LetterSpacingKeeper(QWidget *widget, qreal spacing) : QObject(widget), m_widget(widget), m_spacing(spacing)
    {
        widget->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && (event->type() == QEvent::FontChange || event->type() == QEvent::Polish))
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    // setFont() can send another FontChange, which leads back here; the early return, with its
    // tolerance of 1/32 for rounding, ends that round.
    void apply()
    {
        QFont font = m_widget->font();
        // QFont keeps the spacing in 1/64 px.
        if (font.letterSpacingType() == QFont::AbsoluteSpacing && qAbs(font.letterSpacing() - m_spacing) < 1.0 / 32)
            return;
        font.setLetterSpacing(QFont::AbsoluteSpacing, m_spacing);
        m_widget->setFont(font);
    }

    QWidget *m_widget;
    qreal m_spacing;
};

} // namespace

void keepLetterSpacing(QWidget *widget, qreal spacing)
{
    // The widget is the keeper's parent and deletes it.
    new LetterSpacingKeeper(widget, spacing);
}

} // namespace kelmor
