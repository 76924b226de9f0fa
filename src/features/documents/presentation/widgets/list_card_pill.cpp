/*
 * Measures and paints two capsule widgets, one led by an icon and one by a severity dot, through
 * the same font, height, line-breaking and outline helpers. A layout first reads the size hint for
 * one whole line, then asks heightForWidth with the width it can give, and paintEvent breaks the
 * label again at the real width. These steps must use the same font and paddings, or the painted
 * lines would not fit the height reserved for them.
 */
#include "features/documents/presentation/widgets/list_card_pill.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/widgets/clamped_label.h"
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

// The fixed pixel size replaces the base font's own size, so only its other traits, such as the
// family, carry over to the pill.
QFont smallLabelFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(kPillFontPixelSize);
    font.setWeight(QFont::Medium);
    return font;
}

// A pill as high as `lines` lines of its label (one at the least) need.
int pillHeight(const QFont &font, qsizetype lines = 1)
{
    const QFontMetrics metrics(font);
    // The first line counts with the font height and each further one with the line spacing: with
    // both at 15 px, one line gives max(14, 15) + 10 = 25 px and two lines give 30 + 10 = 40 px.
    const int text = metrics.height() + int(std::max<qsizetype>(1, lines) - 1) * metrics.lineSpacing();
    return std::max(kIcon, text) + 2 * kPadY;
}

// The label's lines in `width` px of text.
QStringList pillTextLines(const QString &label, const QFont &font, int width)
{
    return clampedLines(label, font, width, ListCardPill::kMaxLines);
}

// Paints `lines` in the painter's font, their block centred up and down in `area`.
void drawPillText(QPainter &painter, const QRect &area, const QStringList &lines)
{
    const QFontMetrics metrics(painter.font());
    const int height = metrics.height() + int(std::max<qsizetype>(1, lines.size()) - 1) * metrics.lineSpacing();
    // A block of 30 px in an area 40 px high starts 5 px below the area's top.
    int top = area.top() + (area.height() - height) / 2;
    for (const QString &line : lines) {
        painter.drawText(QRect(area.left(), top, area.width(), metrics.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         line);
        top += metrics.lineSpacing();
    }
}

// The capsule's outline: round ends for one line, the same corners around more.
void drawPillShape(QPainter &painter, const QRect &rect, const QFont &font)
{
    // The half-pixel inset puts a 1 px outline on pixel centres, so it stays sharp and inside the
    // widget.
    const QRectF pill = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // The radius is capped at half a one-line pill. With 25 px for one line, a 40 px pill gets a
    // radius of 12.5 and not 19.5, which would cut into the corners of its text.
    const qreal radius = std::min<qreal>(pill.height(), pillHeight(font)) / 2;
    painter.drawRoundedRect(pill, radius, radius);
}

} // namespace

ListCardPill::ListCardPill(QString label, AppIcon icon, bool muted, QWidget *parent)
    : QWidget(parent), m_label(std::move(label)), m_icon(std::move(icon)), m_muted(muted)
{
    setObjectName(QStringLiteral("ListCardPill"));
    // The name and the tooltip keep the whole label, since the painted one may be cut.
    setAccessibleName(m_label);
    setToolTip(m_label);
    // As high as its lines at the width its row gives it (heightForWidth), not the hint's.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

// Asks for the whole label on one line: a text 60 px wide gives 9 + 14 + 5 + 60 + 9 = 97 px. The
// Maximum policy lets the row give less but not more.
QSize ListCardPill::sizeHint() const
{
    const QFont font = smallLabelFont(this->font());
    return {kPadX + kIcon + kIconGap + wholeTextWidth(font, m_label) + kPadX, pillHeight(font)};
}

// Takes off the same 37 px of icon, gap and padding as textRect, so a width of 97 px leaves 60 px
// to break the label in. Both must change together.
int ListCardPill::heightForWidth(int width) const
{
    const QFont font = smallLabelFont(this->font());
    return pillHeight(font, pillTextLines(m_label, font, width - kPadX - kIcon - kIconGap - kPadX).size());
}

// Leaves no room for text, so a tight row may squeeze the pill down to its icon and paddings.
QSize ListCardPill::minimumSizeHint() const
{
    return {kPadX + kIcon + kIconGap + kPadX, pillHeight(smallLabelFont(font()))};
}

QRect ListCardPill::textRect() const
{
    const int left = kPadX + kIcon + kIconGap;
    return {left, 0, std::max(0, width() - left - kPadX), height()};
}

// Breaks the label just as paintEvent does, so the result matches what is on screen.
QString ListCardPill::shownText() const
{
    return pillTextLines(m_label, smallLabelFont(font()), textRect().width()).join(QLatin1Char('\n'));
}

void ListCardPill::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    QColor fill = m_muted ? scheme.surfaceContainerHighest : scheme.primaryContainer;
    // Only the primary container is made translucent; the muted fill stays as the scheme gives it.
    if (!m_muted)
        fill.setAlphaF(0.55f);
    const QColor ink = m_muted ? scheme.onSurfaceVariant : scheme.onPrimaryContainer;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QFont font = smallLabelFont(this->font());
    drawPillShape(painter, rect(), font);
    painter.drawPixmap(kPadX, (height() - kIcon) / 2, m_icon.pixmap(kIcon, ink, false, devicePixelRatioF()));
    painter.setPen(ink);
    painter.setFont(font);
    drawPillText(painter, textRect(), pillTextLines(m_label, font, textRect().width()));
}

void ListCardPill::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The hints depend on the font, so the layout has to ask for them again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

// ---------------------------------------------------------------------------------------

SeverityPill::SeverityPill(QString severity, QWidget *parent) : QWidget(parent), m_severity(std::move(severity))
{
    setObjectName(QStringLiteral("SeverityPill"));
    setAccessibleName(label());
    setToolTip(label());
    // As high as its lines at the width its row gives it (heightForWidth), not the hint's.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

// Looked up at each call and not stored, so painting and measuring follow a change of language.
QString SeverityPill::label() const
{
    return severityLabel(appTranslate(), m_severity);
}

// Like ListCardPill's hint with the dot in place of the icon: 9 + 8 + 6 + 9 = 32 px besides the
// text.
QSize SeverityPill::sizeHint() const
{
    const QFont font = smallLabelFont(this->font());
    return {kPadX + kPillDot + kDotGap + wholeTextWidth(font, label()) + kPadX, pillHeight(font)};
}

int SeverityPill::heightForWidth(int width) const
{
    const QFont font = smallLabelFont(this->font());
    return pillHeight(font, pillTextLines(label(), font, width - kPadX - kPillDot - kDotGap - kPadX).size());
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
    return pillTextLines(label(), smallLabelFont(font()), textRect().width()).join(QLatin1Char('\n'));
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
    const QFont font = smallLabelFont(this->font());
    drawPillShape(painter, rect(), font);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Dividing by 2.0 keeps the half pixel: in a pill 25 px high the dot starts at 8.5 and is
    // exactly centred.
    painter.drawEllipse(QRectF(kPadX, (height() - kPillDot) / 2.0, kPillDot, kPillDot));
    painter.setPen(shownTheme(this).scheme.onSurface);
    painter.setFont(font);
    drawPillText(painter, textRect(), pillTextLines(label(), font, textRect().width()));
}

void SeverityPill::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The name and the tooltip are stored copies of the label, so they are set again here; the new
    // label may also differ in width, hence the new geometry.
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
    // Reached for SeverityTone::Other; the secondary colour stands in when the scheme has no valid
    // tertiary one.
    return scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
}

} // namespace kelmor
