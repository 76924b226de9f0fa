#include "core/widgets/clamped_label.h"

#include "core/widgets/elided_label.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace kelmor {

QStringList clampedLines(const QString &source, const QFont &font, int width, int maxLines)
{
    QString text = source;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    if (text.isEmpty() || width <= 0)
        return {};
    maxLines = std::max(1, maxLines);
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last line that may be shown takes the rest of the text, cut to fit.
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // Without the space the line broke at, which would only widen it.
        QString shown = text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
        while (shown.endsWith(QLatin1Char(' ')))
            shown.chop(1);
        lines.append(shown);
    }
    layout.endLayout();
    return lines;
}

QString clampedText(const QString &text, const QFont &font, int width, int maxLines)
{
    const QStringList lines = maxLines > 1 ? clampedLines(text, font, width, maxLines) : QStringList();
    if (lines.size() < 2)
        return QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

bool showsWholeText(const QString &shown, const QString &text)
{
    QString joined = shown;
    joined.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return joined.simplified() == text.simplified();
}

ClampedLabel::ClampedLabel(int maxLines, QWidget *parent) : QLabel(parent), m_maxLines(std::max(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ClampedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const qsizetype count = std::max<qsizetype>(1, linesFor(width - margins.left() - margins.right()).size());
    return int(count) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize ClampedLabel::sizeHint() const
{
    // The whole width, not the integer metrics: the lines are broken at a fraction of a
    // pixel, and at a pixel less a one-line text took a second line.
    const int width =
        std::max(wholeTextWidth(font(), text()), 1) + contentsMargins().left() + contentsMargins().right();
    return {std::min(width, 480), heightForWidth(std::min(width, 480))};
}

QSize ClampedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().lineSpacing() + contentsMargins().top() + contentsMargins().bottom()};
}

bool ClampedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QStringList lines = shownLines();
        const bool cut = !lines.isEmpty() && lines.last().endsWith(QChar(0x2026));
        if (cut)
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void ClampedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const int lineHeight = fontMetrics().lineSpacing();
    // Each line keeps the label's horizontal alignment (left unless set otherwise).
    Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    if (!horizontal)
        horizontal = Qt::AlignLeft;
    int top = area.top();
    for (const QString &line : shownLines()) {
        style()->drawItemText(&painter, QRect(area.left(), top, area.width(), lineHeight),
                              horizontal | Qt::AlignVCenter | Qt::TextSingleLine, palette(), isEnabled(), line,
                              foregroundRole());
        top += lineHeight;
    }
}

} // namespace kelmor
