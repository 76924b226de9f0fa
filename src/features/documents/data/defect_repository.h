#pragma once

#include "features/documents/data/ordered_child_repository.h"
#include "features/documents/domain/child_records.h"

#include <QString>

#include <optional>

namespace kelmor {

// The texts of a defect as the editor hands them over (already trimmed).
struct DefectFields {
    std::optional<QString> objectGroup;
    std::optional<QString> category;
    QString description;
    std::optional<QString> severity;
    std::optional<QString> recommendation;
    std::optional<QString> comment;

    // The column map of a defect holding these texts.
    ColumnMap columns() const;
};

// The defects of a document (`defects`): list, byId, save, move and remove of an
// ordered child list (OrderedChildRows). Photos of a defect are removed first by
// PhotoRepository::deleteForDefect.
class DefectRepository : public OrderedChildRepository<Defect, DefectFields> {
public:
    DefectRepository(AppDatabase &database, DocumentRepository &documents);

    // The live defects of the document inside the caller's closure on the database worker.
    static QList<Defect> listIn(SqlConnection &connection, const QString &documentId);
};

} // namespace kelmor
