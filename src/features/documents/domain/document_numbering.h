#pragma once

#include "features/documents/domain/document_type.h"

#include <QString>

namespace kelmor {

// Document numbers: prefix, year and a per-type yearly counter, "DV-2025-000007". The
// format, its parsing and the counters are core's (`core/database/document_numbers.h`),
// since synchronisation reads the numbers of received documents too.
class DocumentNumbering {
public:
    DocumentNumbering() = delete;
    // The counter is padded to six digits; a larger counter keeps all its digits.
    static QString format(DocumentType type, int year, qint64 counter);
};

} // namespace kelmor
