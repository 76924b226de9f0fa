#include "features/pdf/data/pdf_photo_resolver.h"

#include <QFileInfo>

namespace kelmor {

std::optional<QString> PdfPhotoResolver::resolve(const DocumentPhoto &photo) const
{
    for (const std::optional<QString> &candidate : {photo.annotatedPath, photo.optimizedPath, photo.originalPath}) {
        if (candidate && !candidate->isEmpty() && QFileInfo(*candidate).isFile())
            return candidate;
    }
    return std::nullopt;
}

} // namespace kelmor
