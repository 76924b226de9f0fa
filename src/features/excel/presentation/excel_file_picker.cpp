#include "features/excel/presentation/excel_file_picker.h"

#include <QApplication>
#include <QFileDialog>

namespace kelmor {

QCoro::Task<std::optional<QString>> FileDialogExcelFilePicker::pickWorkbook()
{
    const QString path =
        QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(), QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

} // namespace kelmor
