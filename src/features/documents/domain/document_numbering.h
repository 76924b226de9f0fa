#pragma once

#include "features/documents/domain/document_type.h"

#include <QString>

namespace kelmor {

// Local document numbers: prefix, year and a per-type yearly counter, "DV-2025-000007".
class DocumentNumbering {
public:
    DocumentNumbering() = delete;
    // The counter is padded to six digits; a larger counter keeps all its digits.
    static QString format(DocumentType type, int year, qint64 counter);
};

} // namespace kelmor
