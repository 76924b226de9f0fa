#include "features/excel/data/duplicate_detection_service.h"

#include "core/database/app_database.h"
#include "features/directories/data/directory_scope.h"
#include "features/excel/data/import_identity_index.h"
#include "features/excel/data/import_repeat_index.h"

#include <vector>

namespace kelmor {

QCoro::Task<ExcelImportPreview> DuplicateDetectionService::markDuplicates(ExcelImportPreview preview)
{
    auto read = readIndex(preview.type);
    const ImportIdentityIndex index = co_await std::move(read);
    co_return markWith(index, std::move(preview));
}

QCoro::Task<ImportIdentityIndex> DuplicateDetectionService::readIndex(ExcelDataType type)
{
    auto read = m_database.run(
        [type](SqlConnection &c) { return ImportIdentityIndex::read(c, type, DirectoryScope::device()); });
    ImportIdentityIndex index = co_await std::move(read);
    co_return index;
}

ExcelImportPreview DuplicateDetectionService::markWith(const ImportIdentityIndex &index, ExcelImportPreview preview)
{
    // Marked in place: the rows are not copied.
    const bool matchesStored = !index.matchesNothing();
    // Creating new rows writes a workbook's repeats as it writes the duplicates of stored
    // rows: only those are marked then.
    const bool matchesRepeats = preview.duplicateMode != DuplicateMode::CreateNew;
    if (!matchesStored && !matchesRepeats && preview.type != ExcelDataType::Equipment)
        return preview;
    QList<ExcelImportRow> &rows = preview.rows;
    // The stored row each row duplicates is found first, its id kept in the row for the
    // mark: a row that finds one is never looked up among the workbook's own rows, so the
    // rows after the last that finds none need not be remembered for it (a workbook that
    // updates stored rows remembers none).
    std::vector<bool> found(size_t(rows.size()), false);
    qsizetype lastFindingNone = -1;
    for (qsizetype place = 0; place < rows.size(); ++place) {
        if (rows.at(place).status == ImportRowStatus::Error)
            continue;
        std::optional<QString> existing;
        if (matchesStored)
            existing = index.findExisting(rows.at(place).values);
        if (existing) {
            found[size_t(place)] = true;
            rows[place].existingId = std::move(existing);
        } else {
            lastFindingNone = place;
        }
    }
    std::optional<ImportRepeatIndex> repeats;
    if (matchesRepeats && lastFindingNone >= 0)
        repeats.emplace(preview.type, rows);
    for (qsizetype place = 0; place < rows.size(); ++place) {
        ExcelImportRow &row = rows[place];
        if (row.status == ImportRowStatus::Error)
            continue;
        if (preview.type == ExcelDataType::Equipment)
            row = warnMissingEquipmentClient(row, index.clients());
        if (found[size_t(place)]) {
            row = mark(row, preview.duplicateMode, *row.existingId);
        } else if (repeats) {
            if (const std::optional<qsizetype> earlier = repeats->find(place))
                row = markRepeat(row, preview.duplicateMode, rows.at(*earlier), *earlier);
        }
        // A row the import writes is stored under its keys from then on; a skipped one is not.
        if (repeats && place < lastFindingNone && row.status != ImportRowStatus::WillSkip)
            repeats->remember(place);
    }
    return preview;
}

namespace {

// The row with "Duplicate found" appended and its status set by `mode`.
ExcelImportRow markedDuplicate(const ExcelImportRow &row, DuplicateMode mode,
                               std::optional<QString> existingId = std::nullopt)
{
    ImportRowStatus status = ImportRowStatus::Duplicate;
    if (mode == DuplicateMode::SkipDuplicates)
        status = ImportRowStatus::WillSkip;
    else if (mode == DuplicateMode::UpdateExisting)
        status = ImportRowStatus::WillUpdate;
    // Most rows have no other message: they all share one list.
    static const QStringList duplicateFound{QStringLiteral("Duplicate found")};
    return row.copyWith(row.messages.isEmpty() ? duplicateFound : row.messages + duplicateFound, status,
                        std::move(existingId));
}

} // namespace

ExcelImportRow DuplicateDetectionService::mark(const ExcelImportRow &row, DuplicateMode mode,
                                               const QString &existingId)
{
    return markedDuplicate(row, mode, existingId);
}

ExcelImportRow DuplicateDetectionService::markRepeat(const ExcelImportRow &row, DuplicateMode mode,
                                                     const ExcelImportRow &earlier, qsizetype earlierPlace)
{
    if (earlier.existingId)
        return markedDuplicate(row, mode, earlier.existingId);
    ExcelImportRow marked = markedDuplicate(row, mode);
    marked.repeatsRow = earlier.repeatsRow >= 0 ? earlier.repeatsRow : earlierPlace;
    return marked;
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
