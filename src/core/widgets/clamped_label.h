#pragma once

#include <QLabel>
#include <QStringList>

namespace kelmor {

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
    QStringList linesFor(int width) const;

    int m_maxLines;
};

} // namespace kelmor
