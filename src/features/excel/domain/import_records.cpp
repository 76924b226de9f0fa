#include "features/excel/domain/import_records.h"

#include <algorithm>

namespace kelmor {
namespace {

int countRows(const QList<ExcelImportRow> &rows, std::initializer_list<ImportRowStatus> statuses)
{
    return int(std::count_if(rows.cbegin(), rows.cend(), [statuses](const ExcelImportRow &row) {
        return std::find(statuses.begin(), statuses.end(), row.status) != statuses.end();
    }));
}

} // namespace

QString importRowStatusName(ImportRowStatus status)
{
    switch (status) {
    case ImportRowStatus::Valid:
        break;
    case ImportRowStatus::Warning:
        return QStringLiteral("warning");
    case ImportRowStatus::Error:
        return QStringLiteral("error");
    case ImportRowStatus::Duplicate:
        return QStringLiteral("duplicate");
    case ImportRowStatus::WillUpdate:
        return QStringLiteral("willUpdate");
    case ImportRowStatus::WillSkip:
        return QStringLiteral("willSkip");
    }
    return QStringLiteral("valid");
}

ExcelImportRow ExcelImportRow::copyWith(QStringList newMessages, ImportRowStatus newStatus,
                                        std::optional<QString> newExistingId) const
{
    ExcelImportRow copy = *this;
    copy.messages = std::move(newMessages);
    copy.status = newStatus;
    if (newExistingId)
        copy.existingId = std::move(newExistingId);
    return copy;
}

int ExcelImportPreview::rowsValid() const
{
    return countRows(rows, {ImportRowStatus::Valid});
}

int ExcelImportPreview::rowsWarnings() const
{
    return countRows(rows, {ImportRowStatus::Warning, ImportRowStatus::Duplicate, ImportRowStatus::WillUpdate});
}

int ExcelImportPreview::rowsErrors() const
{
    return countRows(rows, {ImportRowStatus::Error});
}

int ExcelImportPreview::rowsSkipped() const
{
    return countRows(rows, {ImportRowStatus::WillSkip});
}

bool ExcelImportPreview::canImport() const
{
    if (error)
        return false;
    return std::any_of(rows.cbegin(), rows.cend(), [](const ExcelImportRow &row) {
        return row.status != ImportRowStatus::Error && row.status != ImportRowStatus::WillSkip;
    });
}

ExcelImportPreview ExcelImportPreview::copyWith(QList<ExcelImportRow> newRows) const
{
    ExcelImportPreview copy = *this;
    copy.rows = std::move(newRows);
    return copy;
}

} // namespace kelmor
