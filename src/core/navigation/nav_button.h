#pragma once

#include <QToolButton>

namespace kelmor {

// One destination of the home shell's bottom bar or rail. The label is elided with "…"
// when the button is too narrow for it, and then the tooltip names the whole label; the
// accessible name always does. Return and Enter choose it, as Space does. The
// destinations of one bar are one stop of the Tab chain, entered at the chosen one; the
// arrow keys move between them.
class NavButton : public QToolButton {
    Q_OBJECT
public:
    explicit NavButton(QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    // Whether the label is shown whole at the current width.
    bool labelFits() const { return text() == m_label; }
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
};

} // namespace kelmor
