/*
 * Decides which file stands for a photograph, decodes it on a pool thread, and supplies the
 * geometry and the fallback painting that the tile and the zoom view share. The path from
 * shownPhotoPath goes to loadPhotoPicture; once its future ends, the image is drawn into
 * fittedPictureRect, or paintMissingPhoto takes its place when the image is null. No state is kept
 * between calls.
 */
#include "features/documents/presentation/photo_picture.h"

#include "core/common/image_reading.h"
#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtConcurrent>

namespace kelmor {

bool isPhotoAnnotated(const DocumentPhoto &photo)
{
    return photo.annotatedPath && !photo.annotatedPath->isEmpty() && QFileInfo::exists(*photo.annotatedPath);
}

QString shownPhotoPath(const DocumentPhoto &photo)
{
    if (isPhotoAnnotated(photo))
        return *photo.annotatedPath;
    return photo.originalPath.value_or(QString());
}

QFuture<QImage> loadPhotoPicture(const QString &path, int maxSide)
{
    // The lambda copies its arguments because it runs after this function has returned.
    return QtConcurrent::run([path, maxSide]() -> QImage {
        if (path.isEmpty())
            return {};
        QImageReader reader(path);
        // A picture the decoder could not read whole shows as missing, not as grey gaps.
        return readUprightImage(reader, {.maxSide = maxSide, .warningsFail = true});
    });
}

QString tooLargePictureText()
{
    return AppLocalizations::text(QStringLiteral("photoTooLarge"))
        .replace(QLatin1String("{megapixels}"), QString::number(kMaxImageMegapixels));
}

QRectF fittedPictureRect(const QSizeF &size, const QRectF &box, PhotoFit fit)
{
    // Keeps the divisions below away from zero; a null image has an empty size and ends here.
    if (size.isEmpty() || box.isEmpty())
        return {};
    const qreal sx = box.width() / size.width();
    const qreal sy = box.height() / size.height();
    // A 4000x3000 picture in a 160x160 box gives the scales 0.04 and 0.0533. Cover takes the
    // larger and draws about 213x160, contain takes the smaller and draws 160x120.
    const qreal scale = fit == PhotoFit::Cover ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF drawn = size * scale;
    return {box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2, drawn.width(),
            drawn.height()};
}

void paintMissingPhoto(QPainter &painter, const QRect &box, PhotoFit fit, const QWidget *themed)
{
    const ColorScheme &scheme = shownTheme(themed).scheme;
    if (fit == PhotoFit::Cover)
        painter.fillRect(box, scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest
                                                                         : scheme.surface);
    // A third of the box's height, held between 16 and 48: a box 90 high gives 30.
    const int iconSize = std::min(48, std::max(16, box.height() / 3));
    const QString text = AppLocalizations::text(QStringLiteral("photoNotFound"));
    const QFontMetrics metrics(painter.font());
    // Icon, gap of 8 and text line are centred as one block.
    const int top = box.center().y() - (iconSize + 8 + metrics.height()) / 2;
    const QPixmap icon = DocumentIcons::brokenImage().pixmap(iconSize, scheme.onSurfaceVariant);
    painter.drawPixmap(QRect(box.center().x() - iconSize / 2, top, iconSize, iconSize), icon);
    painter.setPen(scheme.onSurfaceVariant);
    const QRect textBox(box.left() + 4, top + iconSize + 8, box.width() - 8, metrics.height());
    painter.drawText(textBox, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, textBox.width()));
}

} // namespace kelmor
