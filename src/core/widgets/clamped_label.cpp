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

namespace {

bool isVowel(QChar c)
{
    static const QString vowels = QStringLiteral("aeiouyаеёиоуыэюя");
    return vowels.contains(c.toLower());
}

bool hasVowel(QStringView text)
{
    return std::any_of(text.begin(), text.end(), isVowel);
}

// `text` up to `end` with soft hyphens where a word wider than `width` may break after a
// syllable; the rest as it is. Qt's layout breaks at a soft hyphen and counts the hyphen's
// width there.
QString withSyllableBreaks(const QString &text, qsizetype end, const QFontMetrics &metrics, int width)
{
    QString result;
    result.reserve(text.size() + text.size() / 4);
    qsizetype at = 0;
    while (at < end) {
        if (text.at(at).isSpace()) {
            result.append(text.at(at++));
            continue;
        }
        qsizetype wordEnd = at;
        while (wordEnd < end && !text.at(wordEnd).isSpace())
            ++wordEnd;
        const QString word = text.mid(at, wordEnd - at);
        const bool tooWide = metrics.horizontalAdvance(word) > width;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (tooWide && syllableBreak(word, i))
                result.append(QChar::SoftHyphen);
            result.append(word.at(i));
        }
        at = wordEnd;
    }
    return result + text.mid(end);
}

// A line as shown: a soft hyphen it broke at drawn as a hyphen, the others and the space
// it broke at dropped, and the spaces that held the kept end together spaces again.
QString shownLine(QString line)
{
    line.remove(QChar::LineSeparator);
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    const bool hyphen = line.endsWith(QChar::SoftHyphen);
    line.remove(QChar::SoftHyphen);
    line.replace(QChar::Nbsp, QLatin1Char(' '));
    return hyphen ? line + QLatin1Char('-') : line;
}

} // namespace

bool syllableBreak(const QString &word, qsizetype at)
{
    if (at < 2 || at > word.size() - 2 || !word.at(at - 1).isLetter() || !word.at(at).isLetter())
        return false;
    if (QStringLiteral("ьъйЬЪЙ").contains(word.at(at)))
        return false;
    if (!hasVowel(QStringView(word).left(at)) || !hasVowel(QStringView(word).mid(at)))
        return false;
    const bool before = isVowel(word.at(at - 1));
    const bool after = isVowel(word.at(at));
    if (before && !after)
        return isVowel(word.at(at + 1));
    return before == after;
}

QStringList clampedLines(const QString &source, const QFont &font, int width, int maxLines, const QString &keptEnd)
{
    QString text = source;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    if (text.isEmpty() || width <= 0)
        return {};
    maxLines = std::max(1, maxLines);
    const QFontMetrics metrics(font);
    const bool keepsEnd = !keptEnd.isEmpty() && source.endsWith(keptEnd);
    QString laidOut = withSyllableBreaks(text, keepsEnd ? text.size() - keptEnd.size() : text.size(), metrics, width);
    const qsizetype endStart = keepsEnd ? laidOut.size() - keptEnd.size() : laidOut.size();
    // The end is laid out as one word: the spaces inside it do not break ("ИНН" stays with
    // its digits); those before it do.
    qsizetype inner = endStart;
    while (inner < laidOut.size() && laidOut.at(inner) == QLatin1Char(' '))
        ++inner;
    for (; inner < laidOut.size(); ++inner) {
        if (laidOut.at(inner) == QLatin1Char(' '))
            laidOut[inner] = QChar::Nbsp;
    }
    QTextLayout layout(laidOut, font);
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
            // The last line that may be shown takes the rest of the text, cut to fit before
            // the kept end.
            const qsizetype start = line.textStart();
            const bool beforeEnd = keepsEnd && start <= endStart;
            QString rest = laidOut.mid(start, beforeEnd ? endStart - start : -1);
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            rest = shownLine(rest);
            lines.append(beforeEnd ? elideKeepingEnd(metrics, rest, keptEnd, width)
                                   : metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(shownLine(laidOut.mid(line.textStart(), line.textLength())));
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
    // Where lines break (a space, a hyphen after a syllable) says nothing of what is shown.
    const auto letters = [](const QString &lines) {
        QString kept;
        for (const QChar c : lines) {
            if (!c.isSpace() && c != QLatin1Char('-') && c != QChar::SoftHyphen)
                kept.append(c);
        }
        return kept;
    };
    return letters(shown) == letters(text);
}

ClampedLabel::ClampedLabel(int maxLines, QWidget *parent) : QLabel(parent), m_maxLines(std::max(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedLabel::setTextKeepingEnd(const QString &elidable, const QString &keptEnd)
{
    m_keptEnd = keptEnd;
    m_keptText = elidable + keptEnd;
    // A layout ignores the minimum of a label whose width it may ignore.
    if (!keptEnd.isEmpty() && sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) {
        QSizePolicy policy = sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Preferred);
        setSizePolicy(policy);
    }
    if (text() == m_keptText) {
        // QLabel ignores an unchanged text: the new minimum still has to reach the layout.
        updateGeometry();
        update();
    } else {
        setText(m_keptText);
    }
}

QString ClampedLabel::keptEnd() const
{
    return text() == m_keptText ? m_keptEnd : QString();
}

bool ClampedLabel::isElided() const
{
    return !kelmor::showsWholeText(shownLines().join(QLatin1Char('\n')), text());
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
    const QMargins margins = contentsMargins();
    const QString end = keptEnd();
    const int width = end.isEmpty() ? 0 : wholeTextWidth(font(), end) + margins.left() + margins.right();
    return {width, fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

bool ClampedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        if (isElided())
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
