/*
 * Paints a round badge with a centred icon, in colours that follow the widget's palette. Each
 * paint picks the scheme anew, so no colour has to be refreshed when the palette changes.
 */
#include "core/widgets/brand_badge.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_icon.h"

#include <QPainter>

namespace kelmor {

namespace {

// The scheme of the theme shown: the palette's page colour tells light from dark.
const ColorScheme &shownScheme(const QWidget *widget)
{
    // Both themes are built once, on the first call, and the returned reference stays valid
    // afterwards.
    static const AppTheme light = AppTheme::light();
    static const AppTheme dark = AppTheme::dark();
    return widget->palette().color(QPalette::Window).lightness() < 128 ? dark.scheme : light.scheme;
}

} // namespace

BrandBadge::BrandBadge(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BrandBadge"));
    setFixedSize(kDiameter, kDiameter);
}

void BrandBadge::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = shownScheme(this);
    const QColor fill = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
    // Tests the same colour as the fill, so the two always come from one pair.
    const QColor content = scheme.primaryContainer.isValid() ? scheme.onPrimaryContainer : scheme.onPrimary;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(rect());
    const QPixmap icon = AppIcons::checklist().pixmap(kIconSize, content, false, devicePixelRatioF());
    // (88 - 44) / 2 leaves 22 logical pixels on each side.
    const int offset = (kDiameter - kIconSize) / 2;
    painter.drawPixmap(offset, offset, icon);
}

} // namespace kelmor
