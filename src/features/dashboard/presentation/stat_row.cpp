/*
 * Paints each counter as a large number over a small label and lines three of them up at equal
 * width. The number has no widget of its own: setCounts hands each card an optional, the card
 * stores it, renews its accessible name and asks for a repaint, and paintEvent draws what
 * valueText makes of it. The strip that the constructor keeps free and the rectangle from
 * valueRect must match, or number and label would overlap.
 */
#include "features/dashboard/presentation/stat_row.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/elided_label.h"
#include "features/dashboard/application/dashboard_data.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// Used both for the spacing reserved in the constructor and for the painted rectangle, so the two
// cannot drift apart; it has to leave room for the 28 px font of valueFont.
constexpr int kValueHeight = 36;

QFont valueFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(28);
    font.setBold(true);
    return font;
}

} // namespace

StatCard::StatCard(const char *labelKey, bool successColour, QWidget *parent)
    : QFrame(parent), m_labelKey(labelKey), m_successColour(successColour)
{
    markCard(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(4);
    // The number is painted above the label, in the space this keeps free.
    layout->addSpacing(kValueHeight);
    m_label = new ElidedLabel(l10n(labelKey), this);
    setTextStyle(m_label, TextStyle::BodySmall);
    layout->addWidget(m_label);
    // The painted number is no child widget that assistive technology could read, so the
    // accessible name carries label and number together. Here it ends in the dash, as m_value is
    // still empty.
    setAccessibleName(m_label->text() + QLatin1Char(' ') + valueText());
}

void StatCard::setValue(std::optional<int> value)
{
    m_value = value;
    setAccessibleName(m_label->text() + QLatin1Char(' ') + valueText());
    update();
}

QString StatCard::valueText() const
{
    return m_value ? QString::number(*m_value) : QStringLiteral("—");
}

QSize StatCard::minimumSizeHint() const
{
    // The label elides; only the number's height and the margins must fit.
    return {0, QFrame::minimumSizeHint().height()};
}

QRect StatCard::valueRect() const
{
    // Takes the margins from the layout, so the number lines up with the label. With margins of 14
    // and 12, a contents rect 120 wide at (0, 0) gives a strip 92 wide and 36 high at (14, 12).
    const QRect inner = contentsRect().marginsRemoved(layout()->contentsMargins());
    return {inner.left(), inner.top(), inner.width(), kValueHeight};
}

void StatCard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(valueFont(font()));
    painter.setPen(m_successColour ? AppColors::of(this).success.main : palette().color(QPalette::WindowText));
    const QRect area = valueRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(valueText(), Qt::ElideRight, area.width()));
}

void StatCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The label is null until the constructor has made it, and an event that comes earlier must
    // not touch it.
    if (m_label && event->type() == QEvent::LanguageChange) {
        m_label->setText(l10n(m_labelKey));
        setAccessibleName(m_label->text() + QLatin1Char(' ') + valueText());
    }
}

StatRow::StatRow(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_drafts = new StatCard("drafts", false, this);
    m_drafts->setObjectName(QStringLiteral("dashboardStatDrafts"));
    m_ready = new StatCard("statReady", true, this);
    m_ready->setObjectName(QStringLiteral("dashboardStatReady"));
    m_today = new StatCard("statToday", false, this);
    m_today->setObjectName(QStringLiteral("dashboardStatToday"));
    for (StatCard *card : {m_drafts, m_ready, m_today}) {
        // Ignored drops the cards' own width hints, so the equal stretch alone divides the row and
        // a long translation cannot widen one card. A row 324 wide, less two gaps of 12, gives
        // each card 100.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(card, 1);
    }
}

void StatRow::setCounts(const std::optional<DashboardCounts> &counts)
{
    // Missing counts are passed on as an empty optional and not as 0, because 0 is a real figure
    // and is shown as one.
    m_drafts->setValue(counts ? std::optional<int>(counts->drafts) : std::nullopt);
    m_ready->setValue(counts ? std::optional<int>(counts->ready) : std::nullopt);
    m_today->setValue(counts ? std::optional<int>(counts->today) : std::nullopt);
}

} // namespace kelmor
