#include "core/database/pre_migration_backup.h"

#include "core/database/database_files.h"
#include "core/database/sql_connection.h"
#include "core/storage/whole_write_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <optional>

#include <sqlite3.h>

namespace kelmor {
namespace {

std::mutex afterUpgradeHookMutex;
std::function<void()> afterUpgradeHook;
std::mutex afterCopyHookMutex;
std::function<void()> afterCopyHook;

// Copied in pieces of this size, never held whole.
constexpr qint64 kCopyPiece = 1 << 20;

// Writes the bytes of a file the engine holds open to `target`, read through the
// engine's own handle of it: a second handle of this process would drop the locks the
// engine holds on the file when it closes (the system's locks belong to the process and
// go with any close of the file), and another process could write meanwhile.
bool copyThroughEngine(sqlite3_file *file, sqlite3_int64 size, const QString &target)
{
    WholeWriteFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray piece(kCopyPiece, Qt::Uninitialized);
    for (sqlite3_int64 offset = 0; offset < size; offset += piece.size()) {
        const int length = int(std::min<sqlite3_int64>(piece.size(), size - offset));
        if (file->pMethods->xRead(file, piece.data(), length, offset) != SQLITE_OK ||
            out.write(piece.constData(), length) != length)
            return false;
    }
    return true;
}

// The size of a file the engine holds open; none when it holds none.
std::optional<sqlite3_int64> engineFileSize(sqlite3_file *file)
{
    sqlite3_int64 size = 0;
    if (!file || !file->pMethods || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return std::nullopt;
    return size;
}

void runAfterCopyHook()
{
    std::function<void()> hook;
    {
        const std::lock_guard lock(afterCopyHookMutex);
        hook = afterCopyHook;
    }
    if (hook)
        hook();
}

} // namespace

QString preMigrationCopyPath(const QString &databasePath)
{
    return databasePath + QLatin1String(kPreMigrationSuffix);
}

void copyBeforeMigration(SqlConnection &connection, const QString &databasePath)
{
    try {
        sqlite3 *db = connection.handle();
        sqlite3_file *file = nullptr;
        sqlite3_file *log = nullptr;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
            sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK)
            return;
        const std::optional<sqlite3_int64> fileSize = engineFileSize(file);
        if (!fileSize)
            return;
        // The log goes along only in WAL mode, and when it holds anything. A rollback
        // journal never does: under the write lock no other process's journal is left.
        const bool inWal = connection.scalar(QStringLiteral("PRAGMA journal_mode")).toString() == QLatin1String("wal");
        const std::optional<sqlite3_int64> logSize = inWal ? engineFileSize(log) : std::nullopt;

        const QString copy = preMigrationCopyPath(databasePath);
        QStringList staged{QString()};
        if (logSize && *logSize > 0)
            staged.append(QStringLiteral("-wal"));
        bool written = copyThroughEngine(file, *fileSize, stagedDatabaseFilePath(copy, QString()));
        if (written && staged.size() > 1)
            written = copyThroughEngine(log, *logSize, stagedDatabaseFilePath(copy, staged.last()));
        if (written) {
            placeStagedDatabaseFiles(copy, staged);
        } else {
            for (const QString &suffix : std::as_const(staged))
                QFile::remove(stagedDatabaseFilePath(copy, suffix));
        }
    } catch (...) {
        // The open goes on without a copy.
    }
    runAfterCopyHook();
}

void setAfterCopyHook(std::function<void()> hook)
{
    const std::lock_guard lock(afterCopyHookMutex);
    afterCopyHook = std::move(hook);
}

void setAfterUpgradeHook(std::function<void()> hook)
{
    const std::lock_guard lock(afterUpgradeHookMutex);
    afterUpgradeHook = std::move(hook);
}

void runAfterUpgradeHook()
{
    std::function<void()> hook;
    {
        const std::lock_guard lock(afterUpgradeHookMutex);
        hook = afterUpgradeHook;
    }
    if (hook)
        hook();
}

bool hasPreMigrationCopy(const QString &databasePath)
{
    try {
        return QFileInfo(preMigrationCopyPath(databasePath)).isFile();
    } catch (...) {
        return false;
    }
}

bool restorePreMigrationCopy(const QString &databasePath)
{
    try {
        if (!hasPreMigrationCopy(databasePath))
            return false;
        return replaceDatabaseFiles(databasePath, preMigrationCopyPath(databasePath));
    } catch (...) {
        return false;
    }
}

} // namespace kelmor
