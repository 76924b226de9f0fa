/*
 * Fits the shared ordered-list repository to the inspection_stages table by naming the table and
 * turning a stage's texts into columns; the inherited recordsIn does the reading.
 */
#include "features/documents/data/inspection_stage_repository.h"

namespace kelmor {

namespace {

const QString kInspectionStagesTable = QStringLiteral("inspection_stages");

} // namespace

ColumnMap InspectionStageFields::columns() const
{
    // Fields not named here keep the defaults that InspectionStage gives them.
    return InspectionStage{.title = title, .comment = comment, .conclusion = conclusion}.toMap();
}

InspectionStageRepository::InspectionStageRepository(AppDatabase &database, DocumentRepository &documents)
    : OrderedChildRepository(database, documents, kInspectionStagesTable)
{
}

QList<InspectionStage> InspectionStageRepository::listIn(SqlConnection &connection, const QString &documentId)
{
    return recordsIn(connection, kInspectionStagesTable, documentId);
}

} // namespace kelmor
