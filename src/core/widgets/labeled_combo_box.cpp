/*
 * Cuts a combo box's shown entry to the width of its edit field, and builds such a box under a
 * label in one holder widget. Painting takes its text from shownText(), so that method answers
 * what is on screen.
 */
#include "core/widgets/labeled_combo_box.h"

#include "core/widgets/elided_label.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

namespace kelmor {

QString ElidedComboBox::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The label is drawn a pixel in from each side of the field.
    return option.fontMetrics.elidedText(option.currentText, Qt::ElideRight, field.width() - 4);
}

void ElidedComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Only this option's copy of the text is cut; currentText() still answers the whole entry.
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

LabeledComboBox makeLabeledComboBox(const QString &label, const QString &objectName, int minimumLetters,
                                    QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *title = new ElidedLabel(label, widget);
    title->setProperty("fieldLabel", true);
    auto *combo = new ElidedComboBox(widget);
    combo->setObjectName(objectName);
    combo->setAccessibleName(label);
    // The size hint follows the minimum length set next instead of the longest entry.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(minimumLetters);
    title->setBuddy(combo);
    // Focus given to the holder goes on to the box.
    widget->setFocusProxy(combo);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(title);
    layout->addWidget(combo);
    return {widget, combo};
}

} // namespace kelmor
