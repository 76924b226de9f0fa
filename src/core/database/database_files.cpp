#include "core/database/database_files.h"

#include "core/database/database_exception.h"

#include <QFile>
#include <QFileInfo>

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

} // namespace

const QStringList &databaseFileSuffixes()
{
    static const QStringList suffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};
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

bool replaceDatabaseFiles(const QString &target, const QString &source)
{
    const QStringList &suffixes = databaseFileSuffixes();

    // 1. Copy the source set under temporary names beside the target.
    std::vector<Move> placements; // staged copy -> target name, the file itself first
    std::vector<QString> staged;
    for (const QString &suffix : suffixes) {
        const QString from = source + suffix;
        if (!QFileInfo::exists(from))
            continue;
        const QString copy = target + suffix + kIncoming;
        if (!removeIfPresent(copy) || !QFile::copy(from, copy)) {
            removeAll(staged);
            return false;
        }
        staged.push_back(copy);
        placements.push_back({copy, target + suffix});
    }

    // 2. Move the target set aside, its side files first.
    std::vector<Move> setAside;
    for (const QString &suffix : {suffixes.at(1), suffixes.at(2), suffixes.at(0)}) {
        const QString current = target + suffix;
        if (!QFileInfo::exists(current))
            continue;
        const QString aside = current + kOutgoing;
        if (!removeIfPresent(aside) || !QFile::rename(current, aside)) {
            undo(setAside);
            removeAll(staged);
            return false;
        }
        setAside.push_back({current, aside});
    }

    // 3. Rename the copies into place.
    std::vector<Move> placed;
    for (const Move &placement : placements) {
        if (!QFile::rename(placement.from, placement.to)) {
            undo(placed);
            removeAll(staged);
            undo(setAside);
            return false;
        }
        placed.push_back(placement);
    }

    // 4. The replaced files are no longer needed.
    for (const Move &move : setAside)
        QFile::remove(move.to);
    return true;
}

} // namespace kelmor
