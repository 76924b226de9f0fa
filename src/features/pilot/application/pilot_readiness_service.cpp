#include "features/pilot/application/pilot_readiness_service.h"

#include "core/common/off_loop.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/data_maintenance/application/backup_service.h"
#include "features/data_maintenance/application/storage_probe.h"
#include "features/pdf/data/pdf_fonts.h"

namespace kelmor {
namespace {

PilotReadinessCheck readinessCheck(const char *key, bool ok, const char *hintKey = nullptr)
{
    return PilotReadinessCheck{QLatin1String(key), ok,
                               hintKey ? std::optional<QString>(QLatin1String(hintKey)) : std::nullopt};
}

bool fontsLoad(QString folder)
{
    PdfFonts::loadFrom(folder);
    return true;
}

} // namespace

PilotReadinessService::PilotReadinessService(AppDatabase &database, BackupService &backup)
    : m_database(database), m_backup(backup), m_fontFolder(QLatin1String(PdfFonts::kAssetFolder))
{
}

QCoro::Task<QList<PilotReadinessCheck>> PilotReadinessService::runChecks()
{
    const QString fontFolder = m_fontFolder;
    QList<PilotReadinessCheck> checks;
    checks.append(readinessCheck("app_launch", true));
    auto databaseCheck = databaseAvailable();
    const bool database = co_await std::move(databaseCheck);
    checks.append(readinessCheck("database_available", database, "restartApp"));
    auto storageCheck = storageAvailable();
    const bool storage = co_await std::move(storageCheck);
    checks.append(readinessCheck("storage_available", storage, "freeStorage"));
    checks.append(readinessCheck("camera_available", false, "checkDevicePermissions"));
    checks.append(readinessCheck("gallery_available", false, "checkDevicePermissions"));
    auto pdfCheck = pdfAssetsAvailable(fontFolder);
    const bool pdf = co_await std::move(pdfCheck);
    checks.append(readinessCheck("pdf_generation_available", pdf, "reinstallApp"));
    checks.append(readinessCheck("share_available", true, "checkSystemShare"));
    auto backupCheck = backupAvailable();
    const bool backup = co_await std::move(backupCheck);
    checks.append(readinessCheck("backup_available", backup, "freeStorage"));
    co_return checks;
}

QCoro::Task<bool> PilotReadinessService::databaseAvailable()
{
    try {
        auto opening = m_database.instance();
        co_await std::move(opening);
        auto asking =
            m_database.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT 1")).toInt() == 1; });
        const bool answered = co_await std::move(asking);
        co_return answered;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> PilotReadinessService::storageAvailable()
{
    try {
        auto probing = runOffLoop(probeStorageWritable, AppPaths::root(), QStringLiteral(".kelmor_readiness_check"));
        const bool writable = co_await std::move(probing);
        co_return writable;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> PilotReadinessService::pdfAssetsAvailable(QString folder)
{
    try {
        auto loading = runOffLoop(fontsLoad, folder);
        const bool loaded = co_await std::move(loading);
        co_return loaded;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> PilotReadinessService::backupAvailable()
{
    // A name of the run's own: two runs never share one, and a user's backup of the same
    // minute is neither replaced nor removed.
    const QString name = QStringLiteral(".readiness-%1.zip").arg(newUuidV4());
    try {
        auto writing = m_backup.createBackupNamed(name);
        const BackupResult result = co_await std::move(writing);
        co_return AppPaths::removeFile(result.path).ok();
    } catch (...) {
        co_return false;
    }
}

} // namespace kelmor
