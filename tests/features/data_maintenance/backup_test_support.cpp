/*
 * Builds the ZIP archives and SQLite databases that tests need and reads results back for
 * comparison. backupEntries puts a manifest and the bytes from databaseBytes into a list, and
 * writeTestArchive compresses the entries of such a list itself, so that a recorded size or
 * checksum can differ from the data. Archives are read with the external programs zipinfo and
 * unzip. Failures while building or listing an archive throw, whereas fileBytes, unzipEntry and
 * databaseMarker answer a failure with an empty value.
 */
#include "backup_test_support.h"

#include "core/database/app_database.h"
#include "core/settings/setting_keys.h"
#include "support/await_task.h"
#include "support/run_program.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>

#include <stdexcept>

namespace kelmor::test {
namespace {

// The negative window size makes zlib leave out its own header and trailer, because a ZIP entry
// holds the bare Deflate stream.
QByteArray deflateRaw(const QByteArray &bytes)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives the worst-case size, so the single Z_FINISH call below has room to reach
    // Z_STREAM_END; the buffer is cut to the real length afterwards.
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.resize(int(stream.total_out));
    return out;
}

quint32 crcOf(const QByteArray &bytes)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

} // namespace

// Missing parent folders are created first. Failures throw, so a test does not go on with a
// half-made archive.
void writeTestArchive(const QString &path, const QList<ArchiveEntry> &entries, bool zip64)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QuaZip zip(path);
    zip.setUtf8Enabled(true);
    zip.setZip64Enabled(zip64);
    if (!zip.open(QuaZip::mdCreate))
        throw std::runtime_error("cannot create the test archive");
    for (const ArchiveEntry &entry : entries) {
        QuaZipNewInfo info(entry.name);
        // The upper 16 bits of the external attributes carry the Unix mode: the default 0100644 is
        // 0x81A4 and becomes 0x81A40000.
        info.externalAttr = entry.unixMode << 16;
        info.uncompressedSize = ulong(entry.declaredSize.value_or(quint64(entry.bytes.size())));
        QuaZipFile file(&zip);
        // The final true selects raw mode: QuaZip stores the given bytes as they are and records
        // the size and checksum passed in, which lets a test declare false ones. The bytes must
        // therefore already be deflated.
        if (!file.open(QIODevice::WriteOnly, info, nullptr, entry.declaredCrc.value_or(crcOf(entry.bytes)), Z_DEFLATED,
                       Z_DEFAULT_COMPRESSION, true))
            throw std::runtime_error("cannot add a test entry");
        file.write(deflateRaw(entry.bytes));
        file.close();
        if (file.getZipError() != ZIP_OK)
            throw std::runtime_error("cannot close a test entry");
    }
    zip.close();
    if (zip.getZipError() != ZIP_OK)
        throw std::runtime_error("cannot close the test archive");
}

// Both values go into the JSON without escaping, so a quote or backslash in them would change its
// structure.
ArchiveEntry manifestEntry(const QString &type, const QString &version)
{
    const QString json = QStringLiteral("{\"app\":\"Kelmor\",\"type\":\"%1\",\"version\":\"%2\",\"created_at\":"
                                        "\"2026-03-01T10:42:00.000\",\"database\":\"kelmor_v0_001.sqlite\"}")
                             .arg(type, version);
    return ArchiveEntry{QStringLiteral("manifest.json"), json.toUtf8()};
}

QByteArray databaseBytes(const QString &marker, const std::optional<QString> &owner,
                         const QMap<QString, QString> &settings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("made.sqlite"));
    {
        AppDatabase db(AppDatabase::Options{path, {}, {}});
        QMap<QString, QString> values = settings;
        // insert replaces an equal key, so a given owner wins over the same key in `settings`.
        if (owner)
            values.insert(QString::fromLatin1(setting_keys::kDeviceOwnerAccount), *owner);
        await(db.run([marker, values](SqlConnection &c) {
            c.execute(QStringLiteral("INSERT INTO clients (id, name, created_at, updated_at) VALUES ('k-marker', ?, "
                                     "'t', 't')"),
                      {marker});
            for (auto it = values.cbegin(); it != values.cend(); ++it) {
                c.execute(QStringLiteral("INSERT INTO app_settings (key, value, updated_at) VALUES (?, ?, 't')"),
                          {it.key(), it.value()});
            }
        }));
        // The file is read after the database has closed, since committed rows may still sit in
        // the write-ahead log until then.
        await(db.close());
    }
    return fileBytes(path);
}

QList<ArchiveEntry> backupEntries(const QString &marker, const QMap<QString, QByteArray> &files,
                                  const std::optional<QString> &owner)
{
    QList<ArchiveEntry> entries{manifestEntry(),
                                ArchiveEntry{QStringLiteral("kelmor_v0_001.sqlite"), databaseBytes(marker, owner)}};
    // QMap iterates in key order, so the files follow the database sorted by name.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        entries.append(ArchiveEntry{it.key(), it.value()});
    return entries;
}

QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    // Without FollowSymlinks the iterator does not descend into linked folders. Empty folders
    // leave no trace in the result.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        contents.insert(QDir(folder).relativeFilePath(it.filePath()), fileBytes(it.filePath()));
    }
    return contents;
}

// An unreadable or missing file gives the same empty result as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a test file");
}

QStringList zipNames(const QString &archive)
{
    QString error;
    const QString listing = runProgram(QStringLiteral("zipinfo"), {QStringLiteral("-1"), archive}, &error);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// unzip treats `name` as a pattern, so characters such as * and [ are special. A failure, or a run
// longer than a minute, looks like an empty entry.
QByteArray unzipEntry(const QString &archive, const QString &name)
{
    QProcess process;
    process.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, name});
    if (!process.waitForFinished(60'000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

QVariant scalarOf(AppDatabase &db, const QString &sql)
{
    return await(db.run([sql](SqlConnection &c) { return c.scalar(sql); }));
}

void executeOn(AppDatabase &db, const QString &sql, const QVariantList &args)
{
    await(db.run([sql, args](SqlConnection &c) { c.execute(sql, args); }));
}

QString databaseMarker(const QString &path)
{
    // A file that cannot be opened or has no clients table ends in the catch and counts as having
    // no marker.
    try {
        auto connection = SqlConnection::openImmutable(path);
        return connection->scalar(QStringLiteral("SELECT name FROM clients WHERE id = 'k-marker'")).toString();
    } catch (...) {
        return {};
    }
}

} // namespace kelmor::test
