#include "features/documents/data/defect_repository.h"

namespace kelmor {

namespace {

const QString kDefectsTable = QStringLiteral("defects");

} // namespace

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
    : OrderedChildRepository(database, documents, kDefectsTable)
{
}

QList<Defect> DefectRepository::listIn(SqlConnection &connection, const QString &documentId)
{
    return recordsIn(connection, kDefectsTable, documentId);
}

} // namespace kelmor
