#include "features/data_maintenance/application/restore_service.h"

#include "core/common/off_loop.h"
#include "core/common/step_probe.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/data_maintenance/application/backup_archive.h"
#include "features/data_maintenance/application/backup_service.h"
#include "features/data_maintenance/application/restore_carry.h"
#include "features/data_maintenance/application/restore_files.h"
#include "features/data_maintenance/application/restore_folder.h"

#include <QDir>

#include <memory>
#include <optional>
#include <utility>

namespace kelmor {

RestoreService::RestoreService(AppDatabase &database, BackupService &backup, QObject *parent)
    : QObject(parent), m_database(database), m_backup(backup)
{
}

void RestoreService::removeGuards(const void *owner)
{
    std::erase_if(m_guards, [owner](const Owned<Guard> &guard) { return guard.owner == owner; });
    if (m_onOwnerChanged.owner == owner)
        m_onOwnerChanged = {};
}

QCoro::Task<> RestoreService::restore(QString path)
{
    return m_backup.exclusive().run<void>([this, path] { return guarded(0, path); });
}

QCoro::Task<> RestoreService::guarded(std::size_t index, QString path)
{
    if (index == m_guards.size())
        return replaceData(path);
    return m_guards[index].function([this, index, path] { return guarded(index + 1, path); });
}

QCoro::Task<> RestoreService::replaceData(QString path)
{
    auto validating = m_backup.validateBackup(path);
    const bool valid = co_await std::move(validating);
    if (!valid)
        throw BackupFormatError(QLatin1String(kInvalidBackupMessage));
    StepProbe::reach("restore: archive checked");

    // Every step that touches files runs off the event loop, down to making and removing
    // the temporary folder: on a busy disk even one of them can stall for a while, and a
    // folder of 100,000 unpacked files takes seconds to remove. What a restore killed
    // before left behind goes first: it may be as big as this one.
    auto making = runOffLoop([] {
        removeStaleRestoreFolders();
        return std::make_shared<RestoreFolder>();
    });
    const std::shared_ptr<RestoreFolder> temporary = co_await std::move(making);
    const QString root = AppPaths::root();

    std::exception_ptr failure;
    bool closed = false;
    bool placed = false;
    try {
        auto unpacking = runOffLoop(unpackBackup, path, temporary->path(), root);
        UnpackedBackup unpacked = co_await std::move(unpacking);
        StepProbe::reach("restore: unpacked");

        auto holding = m_database.hold();
        co_await std::move(holding);
        StepProbe::reach("restore: database held");
        bool sessionGoesOn = false;
        std::exception_ptr placingFailure;
        try {
            auto closing = m_database.close();
            co_await std::move(closing);
            closed = true;
            StepProbe::reach("restore: database closed");
            // What left the device stays given: read once nothing can add to it.
            std::optional<CarriedState> carried;
            try {
                auto reading = readCarriedState(m_database.databasePath());
                carried = co_await std::move(reading);
            } catch (...) {
                // A database that cannot be read hands on nothing: the backup's counters
                // stand, and the device goes on signed out.
            }
            // Written into the restored database before it takes its place, so that a
            // restore killed at any point leaves either database whole with its numbers.
            auto carrying =
                carryStateInto(QDir(unpacked.folder).filePath(QLatin1String(kDatabaseFileName)), std::move(carried));
            sessionGoesOn = co_await std::move(carrying);
            StepProbe::reach("restore: state carried");
            auto placing = runOffLoop(putBackupInPlace, unpacked, root, m_database.databasePath());
            co_await std::move(placing);
        } catch (...) {
            placingFailure = std::current_exception();
        }
        m_database.releaseHold();
        // One name and one staged name per file: freeing 100,000 of them here would stall
        // the window.
        releaseOffLoop(std::exchange(unpacked.files, {}));
        if (placingFailure)
            std::rethrow_exception(placingFailure);
        placed = true;
        StepProbe::reach("restore: data replaced");

        if (!sessionGoesOn && m_onOwnerChanged.function) {
            auto signingOut = m_onOwnerChanged.function();
            co_await std::move(signingOut);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    auto removing = runOffLoop([](const std::shared_ptr<RestoreFolder> &folder) { folder->remove(); }, temporary);
    co_await std::move(removing);
    if (placed)
        Q_EMIT restored();
    if (closed)
        Q_EMIT dataReplaced();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kelmor
