/*
 * Shows how many of a document's blocks are completed, as text and as a bar. Both counts are fixed
 * in the constructor, and fraction() is the one place that divides them; percent(), the text and
 * the painted bar build on it. The inner bar keeps no numbers of its own but asks its owner at
 * each paint. Colours are looked up while painting, so a language change is the one event handled
 * here.
 */
#include "features/documents/presentation/widgets/document_progress_bar.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/elided_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace kelmor {

namespace {

// Also passed as the corner radius. Qt caps a radius at half the side, so a bar 8 high gets round
// ends of radius 4.
constexpr int kBarHeight = 8;
const QColor kProgressGreen(0x38, 0x8E, 0x3C);

// The track and the filled part of the readiness bar.
class ReadinessBar : public QWidget {
public:
    // The owner is read on each paint and must outlive the bar; here it is also the parent, which
    // deletes the bar.
    explicit ReadinessBar(const DocumentProgressBar *owner, QWidget *parent) : QWidget(parent), m_owner(owner)
    {
        setObjectName(QStringLiteral("readinessBar"));
        setFixedHeight(kBarHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &scheme = shownTheme(this).scheme;
        // A theme may leave the container colour unset; the plain surface colour then stands in.
        const QColor track = scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(track);
        painter.drawRoundedRect(QRectF(rect()), kBarHeight, kBarHeight);
        const double fraction = m_owner->fraction();
        if (fraction <= 0)
            return;
        // The fill is clipped to the track's rounded shape.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kBarHeight, kBarHeight);
        // Without the clip the square corners of the fill would stick out of the rounded ends.
        painter.setClipPath(shape);
        painter.setBrush(m_owner->barColor());
        // 3 of 4 on a bar 200 wide fills 150. The cap keeps the fill at full width when completed
        // exceeds total.
        painter.drawRect(QRectF(0, 0, width() * std::min(fraction, 1.0), height()));
    }

private:
    const DocumentProgressBar *m_owner;
};

} // namespace

DocumentProgressBar::DocumentProgressBar(int completed, int total, QWidget *parent)
    : QFrame(parent), m_completed(completed), m_total(total)
{
    setObjectName(QStringLiteral("DocumentProgressBar"));
    markCard(this);

    m_title = new ElidedLabel(QString(), this);
    m_title->setObjectName(QStringLiteral("readinessTitle"));
    setTextStyle(m_title, TextStyle::TitleSmall);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("readinessProgress"));
    setTextStyle(m_progress, TextStyle::BodyMediumMuted);
    m_bar = new ReadinessBar(this, this);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(m_title, 1);
    row->addWidget(m_progress);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(12);
    layout->addLayout(row);
    layout->addWidget(m_bar);
    retranslate();
}

double DocumentProgressBar::fraction() const
{
    // The casts come before the division, since 3 / 4 in whole numbers would give 0.
    return m_total > 0 ? double(m_completed) / double(m_total) : 0.0;
}

int DocumentProgressBar::percent() const
{
    // 2 of 3 gives 67. 299 of 300 already gives 100, though barColor() still returns the primary
    // colour.
    return int(std::lround(fraction() * 100.0));
}

QString DocumentProgressBar::progressText() const
{
    // For 3 of 4 this reads "3 / 4 · 75%"; the last percent sign is literal.
    return QStringLiteral("%1 / %2 · %3%").arg(m_completed).arg(m_total).arg(percent());
}

QColor DocumentProgressBar::barColor() const
{
    // Compares the counts and not the rounded percent. The first test keeps 0 of 0 from counting
    // as complete.
    if (m_total >= 1 && m_completed >= m_total)
        return kProgressGreen;
    return shownTheme(this).scheme.primary;
}

void DocumentProgressBar::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void DocumentProgressBar::retranslate()
{
    m_title->setText(AppLocalizations::text(QStringLiteral("documentReadiness")));
    m_progress->setText(progressText());
}

} // namespace kelmor
