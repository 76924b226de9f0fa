#pragma once

#include <QPushButton>

namespace kelmor {

// A push button whose label gives way when the button is narrower than the label: it
// breaks between words onto a second line (clampedLines, as ClampedLabel breaks) where
// the row lets the button grow that high, and what still does not fit is cut with an
// ellipsis; then its tooltip shows the whole label. For buttons whose width the window
// decides (segments, button bars, actions at narrow widths). The button asks for the
// height of the lines its width needs (height for width); a row that keeps it lower (a
// bar of fixed height) gets the label on one line, elided. Hidden, it keeps the whole
// label: its size means nothing before it is laid out and shown.
class ElidedButton : public QPushButton {
    Q_OBJECT
public:
    explicit ElidedButton(const QString &label, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    // At most this many lines of label (2 unless set).
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }

    // Asks for the whole label's room on one line, whatever is shown now (an elided or
    // broken label goes back to one line once the window gives it room), and for the
    // height of the lines its present width needs.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The label as the button shows it now, its lines joined by "\n".
    QString shownText() const { return text(); }
    // Whether the label shows whole, on one line or broken onto more.
    bool showsWholeLabel() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int labelRoom(int width) const;
    // The label as shown in `width` on at most `lines` lines.
    QString labelFor(int width, int lines) const;
    QSize sizeFor(const QString &shown) const;
    void updateShownLabel();

    QString m_label;
    int m_maxLines = 2;
};

} // namespace kelmor
