#pragma once

#include "features/documents/domain/document_record.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kelmor {

// Names a document's PDF: "Kelmor_<number>_<client>_<yyyy-MM-dd>.pdf", the client part
// left out when it is empty. Names never fail.
class PdfFileNamingService {
public:
    // `day` defaults to today (local).
    QString buildFileName(const DocumentRecord &document, const std::optional<QString> &clientName,
                          std::optional<QDate> day = std::nullopt) const;

    // Trimmed; runs of \ / : * ? " < > | become one blank, runs of white space one "_";
    // only Latin and Russian letters, digits, ".", "_" and "-" are kept; at most 48
    // characters.
    static QString sanitize(const QString &text);
};

} // namespace kelmor
