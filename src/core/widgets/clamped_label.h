#pragma once

#include <QLabel>
#include <QStringList>

class QFont;

namespace kelmor {

// `text` broken at word boundaries (inside a word only when the word alone is too long)
// into lines at most `width` pixels wide in `font`, at most `maxLines` of them; when it
// needs more, the last line takes the rest of the text, elided. Line breaks in the text
// are kept. None for an empty text or no width. The one way texts that take a second
// line instead of eliding are broken (labels, buttons).
QStringList clampedLines(const QString &text, const QFont &font, int width, int maxLines);

// `text` as a control shows it in `width` pixels of `font` on at most `maxLines` lines: the
// lines of clampedLines joined by "\n", or one line elided when one line is all it may
// take (or gets, having no width).
QString clampedText(const QString &text, const QFont &font, int width, int maxLines);
// Whether `shown` (lines joined by "\n") holds all of `text`.
bool showsWholeText(const QString &shown, const QString &text);

// Text wrapped at word boundaries onto at most `maxLines` lines; when it needs more, the
// last line shown ends in an ellipsis and the tooltip shows the whole text. Line breaks
// in the text are kept. Each line is placed by the label's horizontal alignment. Its text
// style comes from the theme like any label's.
class ClampedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClampedLabel(int maxLines, QWidget *parent = nullptr);

    int maxLines() const { return m_maxLines; }
    // The lines as drawn at the current width.
    QStringList shownLines() const { return linesFor(contentsRect().width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const { return clampedLines(text(), font(), width, m_maxLines); }

    int m_maxLines;
};

} // namespace kelmor
