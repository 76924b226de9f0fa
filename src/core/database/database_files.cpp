#include "core/database/database_files.h"

#include "core/common/step_probe.h"
#include "core/database/database_exception.h"
#include "core/storage/file_writes.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>
#include <vector>

namespace kelmor {
namespace {

const QString kIncoming = QStringLiteral(".incoming");
const QString kOutgoing = QStringLiteral(".outgoing");

bool removeIfPresent(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

struct Move {
    QString from;
    QString to;
};

// Undoes renames in reverse order; best effort.
void undo(const std::vector<Move> &moves)
{
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
        QFile::rename(it->to, it->from);
}

void removeAll(const std::vector<QString> &paths)
{
    for (const QString &path : paths)
        QFile::remove(path);
}

// A second name for the file at `path` (a hard link, a copy where the file system has
// none), so that the file can be put back after `path` was replaced.
bool keepCopy(const QString &path, const QString &copy)
{
    std::error_code error;
    std::filesystem::create_hard_link(QFile::encodeName(path).toStdString(), QFile::encodeName(copy).toStdString(),
                                      error);
    return !error || QFile::copy(path, copy);
}

} // namespace

const QStringList &databaseFileSuffixes()
{
    static const QStringList suffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"),
                                      QStringLiteral("-journal")};
    return suffixes;
}

std::optional<qint64> onDiskUserVersion(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    if (info.size() < 64)
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseException(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QByteArray bytes;
    if (file.seek(60))
        bytes = file.read(4);
    file.close();
    if (bytes.size() < 4)
        return 0;
    const auto byte = [&bytes](int i) { return qint64(quint8(bytes.at(i))); };
    return (byte(0) << 24) + (byte(1) << 16) + (byte(2) << 8) + byte(3);
}

bool hasSqliteHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray magic("SQLite format 3\0", 16);
    return file.read(magic.size()) == magic;
}

QString stagedDatabaseFilePath(const QString &target, const QString &suffix)
{
    return target + suffix + kIncoming;
}

bool replaceDatabaseFiles(const QString &target, const QString &source)
{
    if (!QFileInfo(source).isFile())
        return false;
    // Copy the source set under the staged names beside the target.
    QStringList staged;
    for (const QString &suffix : databaseFileSuffixes()) {
        const QString from = source + suffix;
        if (!QFileInfo::exists(from))
            continue;
        const QString copy = stagedDatabaseFilePath(target, suffix);
        if (!removeIfPresent(copy) || !QFile::copy(from, copy)) {
            for (const QString &done : std::as_const(staged))
                QFile::remove(stagedDatabaseFilePath(target, done));
            return false;
        }
        staged.append(suffix);
    }
    return placeStagedDatabaseFiles(target, staged);
}

bool placeStagedDatabaseFiles(const QString &target, const QStringList &stagedSuffixes)
{
    const QStringList &suffixes = databaseFileSuffixes();
    std::vector<Move> placements; // staged copy -> target name, the file itself first
    std::vector<QString> staged;
    for (const QString &suffix : suffixes) {
        if (!stagedSuffixes.contains(suffix))
            continue;
        staged.push_back(stagedDatabaseFilePath(target, suffix));
        placements.push_back({staged.back(), target + suffix});
    }
    if (placements.empty() || placements.front().to != target) {
        removeAll(staged);
        return false;
    }
    StepProbe::reach("database files: copies staged");

    // Keep the current file where a failure can take it back from, and move the
    // target's side files aside, so that none of them meets the new file.
    const QString kept = target + kOutgoing;
    const bool hadFile = QFileInfo(target).isFile();
    if (hadFile && (!removeIfPresent(kept) || !keepCopy(target, kept))) {
        removeAll(staged);
        return false;
    }
    std::vector<Move> setAside;
    for (const QString &suffix : suffixes.mid(1)) {
        const QString current = target + suffix;
        if (!QFileInfo::exists(current))
            continue;
        const QString aside = current + kOutgoing;
        if (!removeIfPresent(aside) || !QFile::rename(current, aside)) {
            undo(setAside);
            QFile::remove(kept);
            removeAll(staged);
            return false;
        }
        setAside.push_back({current, aside});
    }
    StepProbe::reach("database files: current set aside");

    // Put the copies in place, the file first. It replaces the old file in one rename,
    // so at every moment the target is one whole file, the old or the new.
    std::vector<Move> placed;
    for (const Move &placement : placements) {
        const bool isFile = placement.to == target;
        const bool moved = isFile ? replaceFile(placement.from, placement.to).isEmpty()
                                  : QFile::rename(placement.from, placement.to);
        if (!moved) {
            for (const Move &side : placed) {
                if (side.to != target)
                    QFile::remove(side.to);
            }
            if (!placed.empty()) {
                if (hadFile)
                    replaceFile(kept, target);
                else
                    QFile::remove(target);
            }
            removeAll(staged);
            undo(setAside);
            QFile::remove(kept);
            return false;
        }
        placed.push_back(placement);
        StepProbe::reach("database files: copy placed");
    }

    // The replaced files are no longer needed.
    QFile::remove(kept);
    for (const Move &move : setAside)
        QFile::remove(move.to);
    return true;
}

} // namespace kelmor
