#include "features/documents/data/inspection_stage_repository.h"

namespace kelmor {

ColumnMap InspectionStageFields::columns() const
{
    return InspectionStage{.title = title, .comment = comment, .conclusion = conclusion}.toMap();
}

InspectionStageRepository::InspectionStageRepository(AppDatabase &database, DocumentRepository &documents)
    : OrderedChildRepository(database, documents, QStringLiteral("inspection_stages"))
{
}

} // namespace kelmor
