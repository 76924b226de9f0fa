#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;
class BackupService;

// One readiness check: `key` is also the localisation key of its title, `hintKey` that
// of the advice shown when it failed.
struct PilotReadinessCheck {
    QString key;
    bool ok = false;
    std::optional<QString> hintKey;
};

// The checks run before an installation is handed to testers: whether the application
// starts, the database answers, the data root takes a file, the PDF fonts load and a
// whole backup can be written. Camera and gallery are not available on the desktop.
class PilotReadinessService {
public:
    PilotReadinessService(AppDatabase &database, BackupService &backup);

    // The eight checks, one after another, always all of them in this order:
    // "app_launch", "database_available", "storage_available", "camera_available",
    // "gallery_available", "pdf_generation_available", "share_available",
    // "backup_available". A failing step only turns its check red; never throws. The
    // storage probe and the trial backup are removed again; the trial backup has a name
    // of its own, so a backup the user made in the same minute stays as it was.
    QCoro::Task<QList<PilotReadinessCheck>> runChecks();

    // Where the PDF fonts are read from (PdfFonts::kAssetFolder unless changed); a run
    // takes the folder set when it starts.
    void setFontFolder(const QString &folder) { m_fontFolder = folder; }

private:
    QCoro::Task<bool> databaseAvailable();
    QCoro::Task<bool> storageAvailable();
    QCoro::Task<bool> pdfAssetsAvailable(QString folder);
    QCoro::Task<bool> backupAvailable();

    AppDatabase &m_database;
    BackupService &m_backup;
    QString m_fontFolder;
};

} // namespace kelmor
