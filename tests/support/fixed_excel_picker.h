#pragma once

#include "features/excel/presentation/excel_file_picker.h"

namespace kelmor::test {

// Chooses the path it holds, or nothing (a cancelled dialog) while that is empty; counts
// the times it was asked.
class FixedExcelPicker : public ExcelFilePicker {
public:
    QString path;
    int asked = 0;

    QCoro::Task<std::optional<QString>> pickWorkbook() override
    {
        ++asked;
        if (path.isEmpty())
            co_return std::nullopt;
        // A copy: QCoro moves from an lvalue handed to co_return.
        co_return std::optional<QString>(path);
    }
};

} // namespace kelmor::test
