/*
 * Picks a company's logo file, decodes it at the widget's pixel size and paints it, or paints a
 * building avatar when there is no picture. setProfile does the file work once and keeps the
 * result in m_image, so paintEvent never touches the disk. m_path and m_image are kept in step:
 * after setProfile either both are filled or both are empty.
 */
#include "features/company_branding/presentation/company_logo_preview.h"

#include "core/common/image_reading.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/widgets/app_icon.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace kelmor {

QString companyLogoPreviewPath(const std::optional<CompanyProfile> &profile)
{
    if (!profile)
        return QString();
    const std::optional<QString> &optimized = profile->logoOptimizedPath;
    // The original is considered only when the optimised path is unset or empty. The file check
    // comes after this choice.
    const std::optional<QString> &chosen =
        optimized && !optimized->isEmpty() ? optimized : profile->logoOriginalPath;
    if (!chosen || chosen->isEmpty() || !QFileInfo(*chosen).isFile())
        return QString();
    return *chosen;
}

CompanyLogoPreview::CompanyLogoPreview(int side, QWidget *parent) : QWidget(parent), m_side(side)
{
    setObjectName(QStringLiteral("companyLogoPreview"));
    setFixedSize(side, side);
}

void CompanyLogoPreview::setProfile(const std::optional<CompanyProfile> &profile)
{
    m_path = companyLogoPreviewPath(profile);
    m_image = QImage();
    if (!m_path.isEmpty()) {
        QImageReader reader(m_path);
        reader.setDecideFormatFromContent(true);
        // Rounded up so that the picture is not short of pixels: a side of 44 at a ratio of 1.2
        // gives 52.8, hence 53.
        const int pixels = int(std::ceil(m_side * devicePixelRatioF()));
        m_image = readUprightImage(reader, ImageReadOptions{pixels, false});
        // Only shrinks a result still larger than the box; a smaller logo keeps its own pixels
        // here and is enlarged when painted.
        if (!m_image.isNull() && (m_image.width() > pixels || m_image.height() > pixels))
            m_image = m_image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // A file that exists but does not decode counts as no logo, so shownPath and showsLogo agree.
    if (m_image.isNull())
        m_path.clear();
    update();
}

void CompanyLogoPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_image.isNull()) {
        // An 88 x 44 picture in a side of 44 is shown as 44 x 22 and starts 11 down, (44 - 22) /
        // 2.
        QSizeF shown = QSizeF(m_image.size()).scaled(QSizeF(m_side, m_side), Qt::KeepAspectRatio);
        const QRectF target((m_side - shown.width()) / 2, (m_side - shown.height()) / 2, shown.width(),
                            shown.height());
        painter.drawImage(target, m_image);
        return;
    }
    const ColorScheme &scheme = shownTheme(this).scheme;
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.secondaryContainer);
    painter.drawEllipse(QRectF(0, 0, m_side, m_side));
    // Half the circle, but at least 16: a side of 44 gives an icon of 22 at offset 11, a side of
    // 20 gives 16 at offset 2.
    const int iconSide = std::max(16, m_side / 2);
    const QPixmap icon = AppIcons::officeBuilding().pixmap(iconSide, scheme.onSecondaryContainer, false,
                                                           devicePixelRatioF());
    painter.drawPixmap(QPointF((m_side - iconSide) / 2.0, (m_side - iconSide) / 2.0), icon);
}

} // namespace kelmor
