#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace kelmor {
class AppDatabase;
}

namespace kelmor::test {

// One entry of an archive written for a test, as hostile as it needs to be: any name,
// any file type in its Unix mode, and a directory that may claim another size or
// checksum than the data it holds.
struct ArchiveEntry {
    QString name;
    QByteArray bytes;
    quint32 unixMode = 0100644;
    std::optional<quint64> declaredSize;
    std::optional<quint32> declaredCrc;
};

// Writes `entries` in order as Deflate entries (ZIP64 when `zip64`).
void writeTestArchive(const QString &path, const QList<ArchiveEntry> &entries, bool zip64 = false);
// The manifest entry a backup of this version writes, with "version" and "type" as given.
ArchiveEntry manifestEntry(const QString &type = QStringLiteral("backup"),
                           const QString &version = QStringLiteral("v0.010"));
// The bytes of a database of the current schema holding `marker` as the name of the
// client "k-marker" and, when given, `owner` as the device's owner.
QByteArray databaseBytes(const QString &marker, const std::optional<QString> &owner = std::nullopt,
                         const QMap<QString, QString> &settings = {});
// A whole backup as the application writes one: manifest, database, then `files`.
QList<ArchiveEntry> backupEntries(const QString &marker, const QMap<QString, QByteArray> &files = {},
                                  const std::optional<QString> &owner = std::nullopt);

// Every file below `folder` (names relative to it) with its bytes.
QMap<QString, QByteArray> folderContents(const QString &folder);
QByteArray fileBytes(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

// The entry names of an archive as "zipinfo -1" lists them.
QStringList zipNames(const QString &archive);
// One entry's bytes as "unzip -p" gives them.
QByteArray unzipEntry(const QString &archive, const QString &name);

// The marker (name of client "k-marker") of the database file at `path`, read without
// changing the file; empty when there is none.
QString databaseMarker(const QString &path);

// The first column of the first row of `sql` on `db`.
QVariant scalarOf(AppDatabase &db, const QString &sql);
// Runs one statement with bound `args` on `db`.
void executeOn(AppDatabase &db, const QString &sql, const QVariantList &args = {});

} // namespace kelmor::test

Q_DECLARE_METATYPE(kelmor::test::ArchiveEntry)
