#pragma once

#include <QFontMetrics>
#include <QToolButton>

namespace kelmor {

// One destination of the home shell's bottom bar or rail. A label too long for the
// button's width takes a second line where the button may have one (the narrow rail:
// broken between words, else inside its longest word with a hyphen); what still does not
// fit is elided with "…", and then the tooltip names the whole label. The accessible
// name always does. Return and Enter choose it, as Space does. The destinations of one
// bar are one stop of the Tab chain, entered at the chosen one; the arrow keys move
// between them.
class NavButton : public QToolButton {
    Q_OBJECT
public:
    explicit NavButton(QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    // At most this many lines of label (1 unless set); only under the icon.
    void setLabelLines(int lines);
    // Whether the label is shown whole (on one line or broken onto two) at the current width.
    bool labelFits() const { return m_labelWhole; }
    // The width the label may take: the button less its margin, border and padding.
    int labelRoom() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateShownLabel();

    QString m_label;
    int m_labelLines = 1;
    bool m_labelWhole = true;
};

// `label` set in `room` pixels of `metrics` on at most two lines joined by "\n": whole on
// one line when it fits; else broken at the last space that leaves a first line that
// fits, or inside a word after a syllable (a hyphen ending the first line); the second
// line elided when it is still too long. An empty answer: no break fits, elide it on one
// line.
QString twoLineLabel(const QString &label, const QFontMetrics &metrics, int room);

} // namespace kelmor
