#include "features/sync/application/sync_blob_service.h"

#include "core/common/off_loop.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "core/storage/file_writes.h"
#include "core/storage/whole_write_file.h"
#include "core/sync/content_hash.h"
#include "core/sync/synced_tables.h"
#include "features/sync/application/sync_journal.h"
#include "features/sync/data/row_codec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <memory>

namespace kelmor {
namespace {

// A file opened for upload and the hash of its bytes, read through the one handle that
// then sends them: what goes out is what was hashed, even when the file is replaced in
// the meantime, and a large photograph is never held whole.
struct OpenedFile {
    std::shared_ptr<QFile> file;
    QString hash;
};

// Hashes the whole file and sets it back to its start; none when a read fails.
std::optional<QString> hashFromStart(const std::shared_ptr<QFile> &file)
{
    std::optional<QString> hash = sha256OfDeviceNow(*file);
    if (!hash || !file->seek(0))
        return std::nullopt;
    return hash;
}

// Opens the file and hashes it off the event loop; none when it cannot be read.
QCoro::Task<std::optional<OpenedFile>> openHashed(QString path)
{
    auto file = std::make_shared<QFile>(path);
    // The upload reads pieces of its own size: a buffer of the device's would copy each.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        co_return std::nullopt;
    auto hashing = runOffLoop(&hashFromStart, file);
    const std::optional<QString> hash = co_await std::move(hashing);
    if (!hash)
        co_return std::nullopt;
    co_return OpenedFile{std::move(file), *hash};
}

// A file being downloaded, in the blob folder under a name of its own until its bytes
// hash to the name it is meant to take. It removes itself unless put in place. Where the
// system allows, the file has no name until it is asked for one, so a process ended
// part way leaves nothing behind.
using DownloadFile = WholeWrites<QTemporaryFile>;

const QString kDownloadPrefix = QStringLiteral(".download-");

// What became of a downloaded file.
struct Placement {
    bool otherBytes = false; // they hash to something else: left where they are
    QString error;           // why it could not be read or put in place
};

// Puts the downloaded file at `target` when its bytes hash to `hash`.
Placement placeIfHashed(const QString &downloaded, const QString &target, const QString &hash)
{
    const std::optional<QString> actual = sha256OfFileNow(downloaded);
    if (!actual)
        return {false, QStringLiteral("Cannot read %1").arg(downloaded)};
    if (*actual != hash)
        return {true, {}};
    return {false, replaceFile(downloaded, target)};
}

bool fileExists(const std::optional<QString> &path) { return path && QFileInfo(*path).isFile(); }

// Marks a row whose file the server holds; a row whose hash changed meanwhile is a new
// file and keeps its own state.
void markUploaded(SqlConnection &connection, const FileRow &row, const std::optional<QString> &storedPath)
{
    if (storedPath) {
        connection.execute(QStringLiteral("UPDATE %1 SET %2 = ?, blob_status = 'uploaded', blob_key = ? "
                                          "WHERE id = ? AND content_hash = ?")
                               .arg(row.table, row.pathColumn),
                           {*storedPath, row.hash, row.id, row.hash});
    } else {
        connection.execute(QStringLiteral("UPDATE %1 SET blob_status = 'uploaded', blob_key = ? "
                                          "WHERE id = ? AND content_hash = ?")
                               .arg(row.table),
                           {row.hash, row.id, row.hash});
    }
}

// Points a row at the file just fetched for its hash. A photograph that had a file of
// other bytes here loses its copies made from that file, as a replaced one does, so
// that neither the screens nor the PDF keep showing the earlier picture.
void markFetched(SqlConnection &connection, const FileRow &row, const QString &storedPath, bool replacedFile)
{
    markUploaded(connection, row, storedPath);
    if (replacedFile && row.table == QLatin1String("document_photos"))
        connection.execute(QStringLiteral("UPDATE document_photos SET optimized_path = NULL, annotated_path = NULL "
                                          "WHERE id = ? AND content_hash = ?"),
                           {row.id, row.hash});
}

// Records that the file here holds the row's bytes, without touching its status.
void markHeld(SqlConnection &connection, const FileRow &row)
{
    connection.execute(QStringLiteral("UPDATE %1 SET blob_key = ? WHERE id = ? AND content_hash = ?").arg(row.table),
                       {row.hash, row.id, row.hash});
}

} // namespace

std::vector<FileRow> readFileRows(SqlConnection &connection, const QString &where, const SqlParams &params)
{
    std::vector<FileRow> rows;
    for (const QString &table : fileTables()) {
        const QString column = filePathColumnOf(table);
        const auto found = connection.query(
            QStringLiteral("SELECT id, content_hash, blob_key, %1 AS path FROM %2 WHERE %3").arg(column, table, where), params);
        for (const SqlRow &row : found)
            rows.push_back({table, column, row.text(QStringLiteral("id")), row.text(QStringLiteral("content_hash")),
                            row.text(QStringLiteral("path")), row.text(QStringLiteral("blob_key"))});
    }
    return rows;
}

std::optional<QString> resolveInsideRoot(const QString &storedPath)
{
    if (storedPath.isEmpty())
        return std::nullopt;
    const std::optional<QString> absolute = AppPaths::resolve(storedPath);
    if (!absolute || !AppPaths::isStrictlyInsideRoot(*absolute))
        return std::nullopt;
    return absolute;
}

SyncBlobService::SyncBlobService(AppDatabase &database, SyncApiClient client, BlobDirectory blobDirectory,
                                 ErrorLogService *journal)
    : m_database(database), m_client(std::move(client)), m_blobDirectory(std::move(blobDirectory)),
      m_journal(journal)
{
}

QCoro::Task<int> SyncBlobService::uploadPending(FileProgress onProgress)
{
    auto reading = m_database.run([](SqlConnection &c) {
        return readFileRows(c, QStringLiteral("content_hash IS NOT NULL AND deleted_at IS NULL"));
    });
    std::vector<FileRow> rows = co_await std::move(reading);
    // A row whose file is not here (one still to come from the server) has nothing to send.
    std::erase_if(rows, [](const FileRow &row) { return !fileExists(resolveInsideRoot(row.path)); });
    const int total = int(rows.size());
    if (onProgress)
        onProgress(0, total);

    int uploaded = 0;
    int processed = 0;
    for (const FileRow &row : rows) {
        ++processed;
        std::exception_ptr failure;
        try {
            const std::optional<QString> path = resolveInsideRoot(row.path);
            if (fileExists(path)) {
                auto opening = openHashed(*path);
                const std::optional<OpenedFile> file = co_await std::move(opening);
                // A file that changed after its hash was taken waits for its new hash.
                if (file && file->hash == row.hash) {
                    auto asking = m_client.blobExists(row.hash);
                    const bool known = co_await std::move(asking);
                    if (!known) {
                        auto sending = m_client.putBlobFrom(row.hash, file->file);
                        co_await std::move(sending);
                    }
                    auto marking = m_database.run([row](SqlConnection &c) { markUploaded(c, row, std::nullopt); });
                    co_await std::move(marking);
                    ++uploaded;
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (onProgress)
            onProgress(processed, total);
        if (failure)
            std::rethrow_exception(failure);
    }
    co_return uploaded;
}

QCoro::Task<int> SyncBlobService::downloadMissing(FileProgress onProgress)
{
    auto reading = m_database.run([](SqlConnection &c) {
        return readFileRows(c, QStringLiteral("blob_status != 'local' AND content_hash IS NOT NULL AND deleted_at IS NULL"));
    });
    std::vector<FileRow> rows = co_await std::move(reading);
    // The hash becomes a file name: only the plain form may. The file here is the row's
    // while its recorded hash is the row's; a row whose hash moved on (the file was
    // replaced on another device) names other bytes.
    std::erase_if(rows, [](const FileRow &row) {
        return !isContentHash(row.hash) || (row.key == row.hash && fileExists(resolveInsideRoot(row.path)));
    });
    const int total = int(rows.size());
    if (onProgress)
        onProgress(0, total);

    int downloaded = 0;
    int processed = 0;
    for (const FileRow &row : rows) {
        auto fetching = fetchMissing(row);
        if (co_await std::move(fetching))
            ++downloaded;
        if (onProgress)
            onProgress(++processed, total);
    }
    co_return downloaded;
}

QCoro::Task<bool> SyncBlobService::fetchMissing(FileRow row)
{
    const std::optional<QString> current = resolveInsideRoot(row.path);
    bool replacesFile = false;
    if (fileExists(current)) {
        auto hashing = sha256OfFile(*current);
        const std::optional<QString> held = co_await std::move(hashing);
        if (held == row.hash) {
            auto marking = m_database.run([row](SqlConnection &c) { markHeld(c, row); });
            co_await std::move(marking);
            co_return false;
        }
        replacesFile = true;
    }

    if (!m_folder) {
        auto preparing = ensureCacheDir();
        m_folder = co_await std::move(preparing);
    }
    const QString folder = *m_folder;
    auto download = std::make_shared<DownloadFile>(QDir(folder).filePath(kDownloadPrefix + QStringLiteral("XXXXXX")));
    if (!download->open())
        throw std::runtime_error(QStringLiteral("Cannot write into %1: %2").arg(folder, download->errorString()).toStdString());
    try {
        auto fetching = m_client.getBlobInto(row.hash, download);
        co_await std::move(fetching);
    } catch (const SyncApiException &error) {
        if (error.statusCode() == 404)
            co_return false;
        throw;
    }
    download->close();
    const QString target = QDir(folder).filePath(row.hash);
    auto placing = runOffLoop(&placeIfHashed, QFileInfo(download->fileName()).absoluteFilePath(), target, row.hash);
    const Placement placed = co_await std::move(placing);
    if (placed.otherBytes) {
        // Not the file asked for: nothing is stored and the row stays as it was.
        auto logging = journalSyncProblem(
            m_journal, QStringLiteral("download_file"),
            QStringLiteral("%1 %2: the bytes received do not match the hash %3").arg(row.table, row.id, row.hash));
        co_await std::move(logging);
        co_return false;
    }
    if (!placed.error.isEmpty())
        throw std::runtime_error(placed.error.toStdString());
    download->setAutoRemove(false); // it is the file at `target` now

    const QString stored = AppPaths::store(target);
    auto marking =
        m_database.run([row, stored, replacesFile](SqlConnection &c) { markFetched(c, row, stored, replacesFile); });
    co_await std::move(marking);
    co_return true;
}

QCoro::Task<QString> SyncBlobService::ensureCacheDir()
{
    auto asking = m_blobDirectory();
    const QString folder = co_await std::move(asking);
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("Cannot create the folder %1").arg(folder).toStdString());
    // What a download cut short by the end of the process left: one cycle downloads at a time.
    QDirIterator leftovers(folder, {kDownloadPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    while (leftovers.hasNext())
        QFile::remove(leftovers.next());
    co_return folder;
}

} // namespace kelmor
