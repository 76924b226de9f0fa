/*
 * Shows either the company's logo or a title text in the dashboard's top bar. Every change passes
 * through refresh, which reads m_brand and sets both labels: after setBrand, after a language
 * change and at the end of construction. The text is kept up to date even while the logo covers
 * for it.
 */
#include "features/dashboard/presentation/dashboard_brand_title.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/kelmor_app_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace kelmor {

DashboardBrandTitle::DashboardBrandTitle(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardBrandTitle"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("dashboardLogo"));
    m_text = new ClampedLabel(KelmorAppBar::kTitleLines, this);
    m_text->setObjectName(QStringLiteral("dashboardTitleText"));
    setTextStyle(m_text, TextStyle::TitleLarge);
    layout->addWidget(m_logo, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Aligned only up and down, so that the label fills the row (the name shows whole
    // wherever the bar has the room for it) and stands in the bar's middle at the height of
    // its lines.
    layout->addWidget(m_text, 1, Qt::AlignVCenter);
    layout->addStretch(0);
    refresh();
}

// Passing no brand brings back the default title.
void DashboardBrandTitle::setBrand(std::optional<DashboardBrand> brand)
{
    m_brand = std::move(brand);
    refresh();
}

// The path alone is not enough: it is set for an existing file even when that file did not decode.
bool DashboardBrandTitle::showsLogo() const
{
    return m_brand && m_brand->logoPath && !m_brand->logo.isNull();
}

QSize DashboardBrandTitle::logoSize() const
{
    if (!showsLogo())
        return {};
    // Pixels back to logical size: 72 x 72 at a ratio of 1.5 gives 48 x 48.
    return (QSizeF(m_brand->logo.size()) / m_brand->logo.devicePixelRatio()).toSize();
}

QString DashboardBrandTitle::text() const
{
    return m_text->text();
}

void DashboardBrandTitle::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The test for m_text covers a change event that arrives before the constructor has made the
    // labels.
    if (m_text && event->type() == QEvent::LanguageChange)
        refresh();
}

void DashboardBrandTitle::refresh()
{
    const bool logo = showsLogo();
    m_logo->setVisible(logo);
    m_text->setVisible(!logo);
    if (logo)
        m_logo->setPixmap(QPixmap::fromImage(m_brand->logo));
    // Trimming only decides whether the name is blank; the name is shown as stored. A non-empty
    // result also proves that the brand and its name are present, which the dereference below
    // needs.
    const QString name = m_brand && m_brand->companyName ? m_brand->companyName->trimmed() : QString();
    m_text->setText(name.isEmpty() ? l10n("dashboardTitle") : *m_brand->companyName);
    // Taken from the text label, so a screen reader gets the name when only the logo is visible.
    setAccessibleName(m_text->text());
}

} // namespace kelmor
