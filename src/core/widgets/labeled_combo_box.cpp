#include "core/widgets/labeled_combo_box.h"

#include "core/widgets/elided_label.h"

#include <QComboBox>
#include <QVBoxLayout>

namespace kelmor {

LabeledComboBox makeLabeledComboBox(const QString &label, const QString &objectName, int minimumLetters,
                                    QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *title = new ElidedLabel(label, widget);
    title->setProperty("fieldLabel", true);
    auto *combo = new QComboBox(widget);
    combo->setObjectName(objectName);
    combo->setAccessibleName(label);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(minimumLetters);
    title->setBuddy(combo);
    widget->setFocusProxy(combo);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(title);
    layout->addWidget(combo);
    return {widget, combo};
}

} // namespace kelmor
