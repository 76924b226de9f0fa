#pragma once

#include <QString>

class QComboBox;
class QWidget;

namespace kelmor {

// A drop-down under its label, 4 apart, as the forms show one: the label is the box's
// buddy and its accessible name; the box keeps room for `minimumLetters` letters and
// never widens the form for a long entry.
struct LabeledComboBox {
    QWidget *widget = nullptr;
    QComboBox *comboBox = nullptr;
};
LabeledComboBox makeLabeledComboBox(const QString &label, const QString &objectName, int minimumLetters,
                                    QWidget *parent);

} // namespace kelmor
