#include "features/documents/presentation/widgets/list_card_pill.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/widgets/elided_label.h"
#include "features/documents/domain/defect_severity.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace kelmor {

namespace {

constexpr int kPadX = 9;
constexpr int kPadY = 5;
constexpr int kIcon = 14;
constexpr int kIconGap = 5;
constexpr int kPillDot = 8;
constexpr int kDotGap = 6;
constexpr int kPillFontPixelSize = 12;

QFont smallLabelFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(kPillFontPixelSize);
    font.setWeight(QFont::Medium);
    return font;
}

int pillHeight(const QFont &font)
{
    return std::max(kIcon, QFontMetrics(font).height()) + 2 * kPadY;
}

} // namespace

ListCardPill::ListCardPill(QString label, AppIcon icon, bool muted, QWidget *parent)
    : QWidget(parent), m_label(std::move(label)), m_icon(std::move(icon)), m_muted(muted)
{
    setObjectName(QStringLiteral("ListCardPill"));
    setAccessibleName(m_label);
    setToolTip(m_label);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setMaximumWidth(kMaxWidth);
}

QSize ListCardPill::sizeHint() const
{
    const QFont font = smallLabelFont(this->font());
    const int width = kPadX + kIcon + kIconGap + wholeTextWidth(font, m_label) + kPadX;
    return {std::min(width, kMaxWidth), pillHeight(font)};
}

QSize ListCardPill::minimumSizeHint() const
{
    return {kPadX + kIcon + kIconGap + kPadX, pillHeight(smallLabelFont(font()))};
}

QRect ListCardPill::textRect() const
{
    const int left = kPadX + kIcon + kIconGap;
    return {left, 0, std::max(0, width() - left - kPadX), height()};
}

QString ListCardPill::shownText() const
{
    return QFontMetrics(smallLabelFont(font())).elidedText(m_label, Qt::ElideRight, textRect().width());
}

void ListCardPill::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    QColor fill = m_muted ? scheme.surfaceContainerHighest : scheme.primaryContainer;
    if (!m_muted)
        fill.setAlphaF(0.55f);
    const QColor ink = m_muted ? scheme.onSurfaceVariant : scheme.onPrimaryContainer;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.drawPixmap(kPadX, (height() - kIcon) / 2, m_icon.pixmap(kIcon, ink, false, devicePixelRatioF()));
    painter.setPen(ink);
    painter.setFont(smallLabelFont(font()));
    painter.drawText(textRect(), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

void ListCardPill::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

// ---------------------------------------------------------------------------------------

SeverityPill::SeverityPill(QString severity, QWidget *parent) : QWidget(parent), m_severity(std::move(severity))
{
    setObjectName(QStringLiteral("SeverityPill"));
    setAccessibleName(label());
    setToolTip(label());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setMaximumWidth(kMaxWidth);
}

QString SeverityPill::label() const
{
    return severityLabel(appTranslate(), m_severity);
}

QSize SeverityPill::sizeHint() const
{
    const QFont font = smallLabelFont(this->font());
    const int width = kPadX + kPillDot + kDotGap + wholeTextWidth(font, label()) + kPadX;
    return {std::min(width, kMaxWidth), pillHeight(font)};
}

QSize SeverityPill::minimumSizeHint() const
{
    return {kPadX + kPillDot + kDotGap + kPadX, pillHeight(smallLabelFont(font()))};
}

QRect SeverityPill::textRect() const
{
    const int left = kPadX + kPillDot + kDotGap;
    return {left, 0, std::max(0, width() - left - kPadX), height()};
}

QString SeverityPill::shownText() const
{
    return QFontMetrics(smallLabelFont(font())).elidedText(label(), Qt::ElideRight, textRect().width());
}

void SeverityPill::paintEvent(QPaintEvent *)
{
    const QColor color = severityColor(this, m_severity);
    QColor border = color;
    border.setAlphaF(0.55f);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(kPadX, (height() - kPillDot) / 2.0, kPillDot, kPillDot));
    painter.setPen(shownTheme(this).scheme.onSurface);
    painter.setFont(smallLabelFont(font()));
    painter.drawText(textRect(), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

void SeverityPill::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        setAccessibleName(label());
        setToolTip(label());
        updateGeometry();
    }
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

QColor severityColor(const QWidget *widget, const QString &severity)
{
    const ColorScheme &scheme = shownTheme(widget).scheme;
    switch (severityTone(severity)) {
    case SeverityTone::Critical:
        return scheme.error;
    case SeverityTone::High:
        return AppColors::of(widget).defectReport.main;
    case SeverityTone::Medium:
        return AppColors::of(widget).warning.main;
    case SeverityTone::Other:
        break;
    }
    return scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
}

} // namespace kelmor
