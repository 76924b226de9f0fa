#include "features/documents/data/defect_repository.h"

namespace kelmor {

ColumnMap DefectFields::columns() const
{
    return Defect{.objectGroup = objectGroup,
                  .category = category,
                  .description = description,
                  .severity = severity,
                  .recommendation = recommendation,
                  .comment = comment}
        .toMap();
}

DefectRepository::DefectRepository(AppDatabase &database, DocumentRepository &documents)
    : OrderedChildRepository(database, documents, QStringLiteral("defects"))
{
}

} // namespace kelmor
