#pragma once

#include <QCheckBox>

namespace kelmor {

// A check box whose label gives way as an ElidedButton's does when the box is narrower
// than the label: onto a second line between words where the row lets it grow, then
// elided, the whole label in the tooltip. It asks for the height of the lines its width
// needs (height for width). Hidden, it keeps the whole label.
class ElidedCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit ElidedCheckBox(const QString &label, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }

    // The whole label's width on one line, and the height of the lines its present width
    // needs.
    QSize sizeHint() const override;
    // The indicator; the label gives way.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Whether the label shows whole, on one line or broken onto two.
    bool showsWholeLabel() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static constexpr int kMaxLines = 2;

    int labelRoom(int width) const;
    QSize sizeFor(const QString &shown) const;
    void updateShownLabel();

    QString m_label;
};

} // namespace kelmor
