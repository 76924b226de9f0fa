#include "core/widgets/status_chip.h"

#include "core/widgets/elided_label.h"

#include <QEvent>
#include <QPainter>

namespace kelmor {

namespace {

constexpr int kHeight = 24;
constexpr int kChipPadding = 10;
constexpr int kDot = 6;
constexpr int kStatusChipGap = 6;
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

QFont StatusChip::labelFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(kFontPixelSize);
    font.setWeight(QFont::Bold);
    return font;
}

QSize StatusChip::pillSize(const QFont &base, const QString &label)
{
    return {kChipPadding + kDot + kStatusChipGap + wholeTextWidth(labelFont(base), label) + kChipPadding, kHeight};
}

void StatusChip::paintPill(QPainter &painter, const QRect &rect, const QFont &base, const QString &label,
                           const AppAccent &accent)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent.soft);
    const QRectF pill = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setBrush(accent.main);
    painter.drawEllipse(QRectF(rect.left() + kChipPadding, rect.top() + (rect.height() - kDot) / 2.0, kDot, kDot));
    painter.setPen(accent.strong);
    const QFont font = labelFont(base);
    painter.setFont(font);
    const QRect textRect(rect.left() + kChipPadding + kDot + kStatusChipGap, rect.top(),
                         rect.width() - (kChipPadding + kDot + kStatusChipGap + kChipPadding), rect.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, shownLabel(base, label, rect.width()));
    painter.restore();
}

QString StatusChip::shownLabel(const QFont &base, const QString &label, int width)
{
    const int room = width - (kChipPadding + kDot + kStatusChipGap + kChipPadding);
    return QFontMetrics(labelFont(base)).elidedText(label, Qt::ElideRight, room);
}

QSize StatusChip::sizeHint() const
{
    return pillSize(font(), label());
}

void StatusChip::paintEvent(QPaintEvent *)
{
    if (!m_label)
        return;
    QPainter painter(this);
    paintPill(painter, rect(), font(), label(), m_accent);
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
