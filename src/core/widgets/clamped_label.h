#pragma once

#include <QLabel>
#include <QStringList>

class QFont;

namespace kelmor {

// `text` broken at word boundaries into lines at most `width` pixels wide in `font`, at
// most `maxLines` of them; a word wider than a line alone breaks after a syllable with a
// hyphen ("Согласова-" / "ние"), else anywhere. When it needs more lines, the last one
// takes the rest of the text, elided. Line breaks in the text are kept. None for an empty
// text or no width. The one way texts that take a second line instead of eliding are
// broken (labels, buttons).
//
// A text that ends in `keptEnd` (a tax number, a document number) keeps that end whole:
// it is not broken inside (but where it is wider than a line), and the last line elides
// what comes before it (elideKeepingEnd).
QStringList clampedLines(const QString &text, const QFont &font, int width, int maxLines,
                         const QString &keptEnd = {});

// `text` as a control shows it in `width` pixels of `font` on at most `maxLines` lines: the
// lines of clampedLines joined by "\n", or one line elided when one line is all it may
// take (or gets, having no width).
QString clampedText(const QString &text, const QFont &font, int width, int maxLines);
// Whether `shown` (lines joined by "\n") holds all of `text`: the same characters, the
// spaces and hyphens where lines break aside.
bool showsWholeText(const QString &shown, const QString &text);

// Whether `word` may be broken before its `at`th letter: two letters and a vowel on each
// side, no soft or hard sign or short i starting the second part, and a syllable's end:
// vowel | consonant + vowel, consonant | consonant, or vowel | vowel.
bool syllableBreak(const QString &word, qsizetype at);

// Text wrapped at word boundaries onto at most `maxLines` lines; when it needs more, the
// last line shown ends in an ellipsis and the tooltip shows the whole text. Line breaks
// in the text are kept. Each line is placed by the label's horizontal alignment; a label
// taller than its lines shows them at its top (a layout that centres it gives it the
// height of its lines: add it with Qt::AlignVCenter). Its text style comes from the theme
// like any label's.
//
// As ElidedLabel, it may keep the end of its text whole (`setTextKeepingEnd`): the last
// line elides what comes before the end, and the label asks its layout for at least the
// end's width.
class ClampedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClampedLabel(int maxLines, QWidget *parent = nullptr);

    // Shows `elidable` followed by `keptEnd`; a later setText() forgets the kept end.
    void setTextKeepingEnd(const QString &elidable, const QString &keptEnd);
    // The end kept whole; empty when the whole text may elide.
    QString keptEnd() const;

    int maxLines() const { return m_maxLines; }
    // The lines as drawn at the current width.
    QStringList shownLines() const { return linesFor(contentsRect().width()); }
    // Whether the lines at the current width cut the text.
    bool isElided() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const { return clampedLines(text(), font(), width, m_maxLines, keptEnd()); }

    int m_maxLines;
    QString m_keptEnd;
    // The text the kept end belongs to: setText() of another text ends it.
    QString m_keptText;
};

} // namespace kelmor
