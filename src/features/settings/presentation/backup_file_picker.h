#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

// The platform's way of choosing the backup archive to restore. Answers the chosen path,
// untouched, or none when the user cancelled.
class BackupFilePicker {
public:
    virtual ~BackupFilePicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickBackup() = 0;
};

// An open-file dialog for one file with the one filter "ZIP (*.zip)".
class FileDialogBackupFilePicker : public BackupFilePicker {
public:
    QCoro::Task<std::optional<QString>> pickBackup() override;
};

} // namespace kelmor
