/*
 * Asks for image files with a modal file dialog and returns their paths; the dialog blocks, so the
 * coroutine never suspends.
 */
#include "features/documents/presentation/file_dialog_image_picker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

namespace kelmor {
namespace {

// Offers just the formats this Qt installation can read: png and jpg give "(*.png *.jpg)".
QString imageFilter()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    return QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

QCoro::Task<QStringList> FileDialogImagePicker::pickImages(bool allowMultiple)
{
    // A pictures folder that does not exist would land in the dialog's file name field.
    QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!QFileInfo(start).isDir())
        start = QDir::homePath();
    QStringList paths;
    if (allowMultiple) {
        paths = QFileDialog::getOpenFileNames(m_parent, QString(), start, imageFilter());
    } else {
        // Cancelling yields an empty path, which is dropped, so callers get an empty list in both
        // modes.
        const QString path = QFileDialog::getOpenFileName(m_parent, QString(), start, imageFilter());
        if (!path.isEmpty())
            paths.append(path);
    }
    co_return paths;
}

} // namespace kelmor
