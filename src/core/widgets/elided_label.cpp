#include "core/widgets/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QStyle>

#include <cmath>

namespace kelmor {

QString elideKeepingEnd(const QFontMetrics &metrics, const QString &elidable, const QString &keptEnd, int width)
{
    const QString whole = elidable + keptEnd;
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    const int endWidth = metrics.horizontalAdvance(keptEnd);
    if (keptEnd.isEmpty() || endWidth > width)
        return metrics.elidedText(whole, Qt::ElideRight, width);
    return metrics.elidedText(elidable, Qt::ElideRight, width - endWidth) + keptEnd;
}

int wholeTextWidth(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 1;
}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setTextKeepingEnd(const QString &elidable, const QString &keptEnd)
{
    m_keptEnd = keptEnd;
    m_keptText = elidable + keptEnd;
    // A layout ignores the minimum of a label whose width it may ignore.
    if (!keptEnd.isEmpty() && sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
        setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    if (text() == m_keptText) {
        // QLabel ignores an unchanged text: the new minimum still has to reach the layout.
        updateGeometry();
        update();
    } else {
        setText(m_keptText);
    }
}

QString ElidedLabel::keptEnd() const
{
    return text() == m_keptText ? m_keptEnd : QString();
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QString end = keptEnd();
    int width = 0;
    if (!end.isEmpty()) {
        const int chrome = this->width() - contentsRect().width();
        width = wholeTextWidth(font(), end) + chrome;
    }
    return {width, QLabel::minimumSizeHint().height()};
}

QString ElidedLabel::shownText() const
{
    const QString end = keptEnd();
    return elideKeepingEnd(fontMetrics(), text().left(text().size() - end.size()), end, contentsRect().width());
}

bool ElidedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (isElided())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shownText(), foregroundRole());
}

} // namespace kelmor
