#pragma once

#include "features/sync/data/sync_api_client.h"

#include "core/database/sql_connection.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace kelmor {

class AppDatabase;
class ErrorLogService;

// One row of a file table: where its file is and which bytes it names.
struct FileRow {
    QString table;
    QString pathColumn;
    QString id;
    QString hash;
    QString path;
    QString key; // blob_key: the hash of the file last recorded for the row here
};

// Receives (processed, total) while files go up or come down.
using FileProgress = std::function<void(int processed, int total)>;
// Gives the folder for files received by hash.
using BlobDirectory = std::function<QCoro::Task<QString>()>;

// Moves the files of photographs, signature images and PDFs between this device and the
// server, addressed by the SHA-256 of their bytes. Rows are marked without the change
// recorder: where a file lives is this device's business, not a change to send. A file
// is only read or written inside the data root, and goes either way a piece at a time,
// never held whole. One object serves one sync cycle.
class SyncBlobService {
public:
    SyncBlobService(AppDatabase &database, SyncApiClient client, BlobDirectory blobDirectory,
                    ErrorLogService *journal = nullptr);

    // Sends each file whose row has a content hash and that the server lacks (HEAD, then
    // PUT), and marks the row "uploaded". A missing file, one outside the data root or
    // one whose bytes no longer match the hash is skipped unmarked; the progress counts
    // only rows whose file is here, since the others have nothing to send. Returns the
    // number of rows whose file the server now holds. A server or network failure ends
    // the run.
    QCoro::Task<int> uploadPending(FileProgress onProgress = {});

    // Fetches each file of a row that is not "local" and whose file is not here into
    // the blob folder, named by its hash, and points the row at it. A row whose hash is
    // no longer the one recorded for its file (`blob_key`: the file was replaced on
    // another device) has that one file hashed; other bytes are fetched the same way.
    // Bytes whose SHA-256 is not the hash asked for are discarded and journalled
    // (category "sync", with the row's table and id); the row stays as it was. A file
    // the server does not have yet (404) is asked for again next time. The bytes arrive
    // in a ".download-*" file of the blob folder, renamed once they hash right. The
    // progress counts the rows whose file is not here as recorded. Returns the number of
    // files stored.
    QCoro::Task<int> downloadMissing(FileProgress onProgress = {});

private:
    QCoro::Task<QString> ensureCacheDir();
    // One row of `downloadMissing`: true when its bytes were fetched and stored.
    QCoro::Task<bool> fetchMissing(FileRow row);

    AppDatabase &m_database;
    SyncApiClient m_client;
    BlobDirectory m_blobDirectory;
    ErrorLogService *m_journal;
    // The blob folder, made and swept once the first download needs it.
    std::optional<QString> m_folder;
};

// The rows of every file table that `where` (fixed SQL text, values bound from `params`)
// selects, tables in their fixed order.
std::vector<FileRow> readFileRows(SqlConnection &connection, const QString &where, const SqlParams &params = {});

// The absolute path of a stored file path when it names a place strictly inside the
// data root; none for an empty, escaping or outside path.
std::optional<QString> resolveInsideRoot(const QString &storedPath);

} // namespace kelmor
