#pragma once

#include "features/documents/domain/child_records.h"

#include <QString>

#include <optional>

namespace kelmor {

// Which file of a photograph goes into the PDF: the annotated copy, else the optimised
// copy, else the original; the first that names an existing file.
class PdfPhotoResolver {
public:
    std::optional<QString> resolve(const DocumentPhoto &photo) const;
};

} // namespace kelmor
