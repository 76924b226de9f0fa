#pragma once

#include <QComboBox>
#include <QString>

class QWidget;

namespace kelmor {

// A drop-down whose shown entry ends in an ellipsis when the box is narrower than it.
class ElidedComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // The shown entry as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A drop-down under its label, 4 apart, as the forms show one: the label is the box's
// buddy and its accessible name; the box keeps room for `minimumLetters` letters and
// never widens the form for a long entry, whose shown text is elided.
struct LabeledComboBox {
    QWidget *widget = nullptr;
    QComboBox *comboBox = nullptr;
};
LabeledComboBox makeLabeledComboBox(const QString &label, const QString &objectName, int minimumLetters,
                                    QWidget *parent);

} // namespace kelmor
