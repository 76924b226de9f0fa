#include "core/widgets/status_chip.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace kelmor {

namespace {

constexpr int kHeight = 24;
constexpr int kPadding = 10;
constexpr int kDot = 6;
constexpr int kGap = 6;
constexpr int kFontPixelSize = 12;

} // namespace

StatusChip::StatusChip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatusChip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusChip::setLabel(const std::optional<QString> &label)
{
    m_label = label;
    setAccessibleName(label.value_or(QString()));
    if (!label) {
        setVisible(false);
    } else if (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        // Hidden for want of a label: shown again with its parent, or at once in a shown one.
        if (parentWidget())
            setVisible(true);
        else
            setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    }
    updateGeometry();
    update();
}

void StatusChip::setAccent(const AppAccent &accent)
{
    m_accent = accent;
    update();
}

QFont StatusChip::labelFont() const
{
    QFont font = this->font();
    font.setPixelSize(kFontPixelSize);
    font.setWeight(QFont::Bold);
    return font;
}

QSize StatusChip::sizeHint() const
{
    // Rounded up and one more: a painter may measure a fraction wider than the font.
    const int text = int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(label()))) + 1;
    return {kPadding + kDot + kGap + text + kPadding, kHeight};
}

void StatusChip::paintEvent(QPaintEvent *)
{
    if (!m_label)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_accent.soft);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setBrush(m_accent.main);
    painter.drawEllipse(QRectF(kPadding, (height() - kDot) / 2.0, kDot, kDot));
    painter.setPen(m_accent.strong);
    painter.setFont(labelFont());
    const QRect textRect(kPadding + kDot + kGap, 0, width() - (kPadding + kDot + kGap + kPadding), height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(labelFont()).elidedText(label(), Qt::ElideRight, textRect.width()));
}

void StatusChip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        refresh();
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

} // namespace kelmor
