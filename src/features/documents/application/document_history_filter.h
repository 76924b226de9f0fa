#pragma once

#include "features/documents/domain/document_display_names.h"
#include "features/documents/domain/document_record.h"
#include "features/documents/domain/document_status.h"
#include "features/documents/domain/document_type.h"
#include "features/documents/domain/translate.h"

#include <QList>
#include <QString>

#include <optional>

namespace kelmor {

// A document of the history list with the names it shows.
struct DocumentHistoryItem {
    DocumentRecord document;
    DocumentDisplayNames displayNames;
};

// Filters the history list by type, status and a free-text query. The query matches,
// case- and blank-insensitively, a substring of the item's search text: number, type and
// status labels, client, equipment, the type's own fields, employee and responsible
// person, and the creation and update times.
class DocumentHistoryFilter {
public:
    QList<DocumentHistoryItem> apply(const QList<DocumentHistoryItem> &items, const Translate &localization,
                                     const QString &query, std::optional<DocumentStatus> status = std::nullopt,
                                     std::optional<DocumentType> type = std::nullopt) const;

    // Trimmed, lower-cased, every run of white space made one blank.
    static QString normalize(const QString &text);
    // The text the query is looked for in, normalised.
    static QString searchText(const DocumentHistoryItem &item, const Translate &localization);
};

} // namespace kelmor
