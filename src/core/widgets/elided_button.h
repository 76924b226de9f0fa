#pragma once

#include <QPushButton>

namespace kelmor {

// A push button whose label is cut with an ellipsis when the button is narrower than the
// label; then its tooltip shows the whole label. For buttons that share a row whose width
// the window decides (segments, button bars at narrow widths). Hidden, it keeps the whole
// label: its size means nothing before it is laid out and shown.
class ElidedButton : public QPushButton {
    Q_OBJECT
public:
    explicit ElidedButton(const QString &label, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }

    // Asks for the whole label's room, whatever is shown now: an elided button grows back
    // once the window gives it room.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The label as the button shows it now.
    QString shownText() const { return text(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int labelRoom() const;
    void updateShownLabel();

    QString m_label;
};

} // namespace kelmor
