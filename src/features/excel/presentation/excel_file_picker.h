#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

// The platform's way of choosing one workbook to import. Answers the chosen path,
// untouched, or none when the user cancelled.
class ExcelFilePicker {
public:
    virtual ~ExcelFilePicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickWorkbook() = 0;
};

// An open-file dialog limited to "Excel (*.xlsx)", without a start folder.
class FileDialogExcelFilePicker : public ExcelFilePicker {
public:
    QCoro::Task<std::optional<QString>> pickWorkbook() override;
};

} // namespace kelmor
