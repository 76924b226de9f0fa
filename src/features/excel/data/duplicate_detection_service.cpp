#include "features/excel/data/duplicate_detection_service.h"

#include "core/database/app_database.h"
#include "features/excel/data/import_identity_index.h"

namespace kelmor {

QCoro::Task<ExcelImportPreview> DuplicateDetectionService::markDuplicates(ExcelImportPreview preview)
{
    auto read = readIndex(preview.type);
    const ImportIdentityIndex index = co_await std::move(read);
    co_return markWith(index, std::move(preview));
}

QCoro::Task<ImportIdentityIndex> DuplicateDetectionService::readIndex(ExcelDataType type)
{
    auto read = m_database.run([type](SqlConnection &c) { return ImportIdentityIndex::read(c, type); });
    ImportIdentityIndex index = co_await std::move(read);
    co_return index;
}

ExcelImportPreview DuplicateDetectionService::markWith(const ImportIdentityIndex &index, ExcelImportPreview preview)
{
    // Marked in place: the rows are not copied.
    const bool matchesNothing = index.matchesNothing();
    if (matchesNothing && preview.type != ExcelDataType::Equipment)
        return preview;
    for (ExcelImportRow &row : preview.rows) {
        if (row.status == ImportRowStatus::Error)
            continue;
        if (preview.type == ExcelDataType::Equipment)
            row = warnMissingEquipmentClient(row, index.clients());
        if (matchesNothing)
            continue;
        if (const std::optional<QString> existing = index.findExisting(row.values))
            row = mark(row, preview.duplicateMode, *existing);
    }
    return preview;
}

ExcelImportRow DuplicateDetectionService::mark(const ExcelImportRow &row, DuplicateMode mode,
                                               const QString &existingId)
{
    ImportRowStatus status = ImportRowStatus::Duplicate;
    if (mode == DuplicateMode::SkipDuplicates)
        status = ImportRowStatus::WillSkip;
    else if (mode == DuplicateMode::UpdateExisting)
        status = ImportRowStatus::WillUpdate;
    // Most rows have no other message: they all share one list.
    static const QStringList duplicateFound{QStringLiteral("Duplicate found")};
    return row.copyWith(row.messages.isEmpty() ? duplicateFound : row.messages + duplicateFound, status, existingId);
}

ExcelImportRow DuplicateDetectionService::warnMissingEquipmentClient(const ExcelImportRow &row,
                                                                     const ClientIdentityIndex &clients)
{
    const QString inn = row.values.value(QStringLiteral("client_inn")).trimmed();
    const QString name = row.values.value(QStringLiteral("client_name")).trimmed();
    if (inn.isEmpty() && name.isEmpty())
        return row;
    if (clients.clientFor(inn, name))
        return row;
    return row.copyWith(
        row.messages + QStringList{QStringLiteral("Client not found; equipment will import without client link")},
        row.status == ImportRowStatus::Valid ? ImportRowStatus::Warning : row.status);
}

} // namespace kelmor
