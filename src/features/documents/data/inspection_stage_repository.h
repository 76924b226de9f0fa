#pragma once

#include "features/documents/data/ordered_child_repository.h"
#include "features/documents/domain/child_records.h"

#include <QString>

#include <optional>

namespace kelmor {

// The texts of an inspection stage as the editor hands them over (already trimmed).
struct InspectionStageFields {
    QString title;
    std::optional<QString> comment;
    std::optional<QString> conclusion;

    // The column map of a stage holding these texts.
    ColumnMap columns() const;
};

// The inspection stages of a document (`inspection_stages`): the same ordered list as
// DefectRepository. Photos of a stage are removed first by PhotoRepository::deleteForStage.
class InspectionStageRepository : public OrderedChildRepository<InspectionStage, InspectionStageFields> {
public:
    InspectionStageRepository(AppDatabase &database, DocumentRepository &documents);

    // The live stages of the document inside the caller's closure on the database worker.
    static QList<InspectionStage> listIn(SqlConnection &connection, const QString &documentId);
};

} // namespace kelmor
