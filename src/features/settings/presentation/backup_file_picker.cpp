/*
 * Asks for one ZIP archive in an open-file dialog over the active window and turns the empty path
 * of a cancelled dialog into none.
 */
#include "features/settings/presentation/backup_file_picker.h"

#include <QApplication>
#include <QFileDialog>

namespace kelmor {

QCoro::Task<std::optional<QString>> FileDialogBackupFilePicker::pickBackup()
{
    const QString path =
        QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(), QStringLiteral("ZIP (*.zip)"));
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

} // namespace kelmor
