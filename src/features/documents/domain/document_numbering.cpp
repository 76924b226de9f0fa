#include "features/documents/domain/document_numbering.h"

namespace kelmor {

QString DocumentNumbering::format(DocumentType type, int year, qint64 counter)
{
    return QStringLiteral("%1-%2-%3").arg(documentTypePrefix(type)).arg(year).arg(counter, 6, 10, QLatin1Char('0'));
}

} // namespace kelmor
