#include "features/documents/domain/document_numbering.h"

#include "core/database/document_numbers.h"

namespace kelmor {

QString DocumentNumbering::format(DocumentType type, int year, qint64 counter)
{
    return formatDocumentNumber({documentTypeStorage(type), year, counter});
}

} // namespace kelmor
