#pragma once

#include "features/sync/data/row_codec.h"
#include "features/sync/peer/peer_protocol.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace kelmor {

class AppDatabase;
class ErrorLogService;

// An unsent version of a row here that a newer version of the other device replaced: the
// values it lost.
struct PeerLostVersion {
    QString table;
    QString id;
    SyncJson values;
};

// What one list of received rows did.
struct PeerApplied {
    int rows = 0;
    QList<PeerLostVersion> lost;
};

// The database and file side of the exchange with another device, the same on the host
// and on the client. Rows travel with their own revisions and dirty mark and are written
// only when their time stamp is later than the local one; a row that arrives unsent is
// queued here for the company server as well. Unlike the server pull, a list of rows is
// written whole or not at all. The numbers of received documents need nothing here: a new
// number passes every number the documents table holds (takeNextDocumentNumber). Files
// are kept by the SHA-256 of their bytes in the data root's "sync_blobs". Lives for the
// process.
//
// Never exchanged: demo rows (`demo_rows.h`), and the device columns (`table_sharing.h`:
// where this device keeps files, their state, its active company). Never written: rows of
// another company than this device's. A version nobody edited (`untouched_rows.h`) is
// dated to 1970 and never queued; a row deleted with its document travels as it stood, and
// a document's rows follow it here (`document_deletion.h`).
class PeerRepository {
public:
    // Unsent changes here that the other device's newer versions replace are told in
    // `journal` ("sync", "peer_conflict"), when there is one.
    explicit PeerRepository(AppDatabase &database, ErrorLogService *journal = nullptr);

    // Every row of every synchronised table, deleted ones included, by "table|id".
    QCoro::Task<PeerManifest> manifest();
    // The rows of those keys that exist here, table by table in the order the tables
    // first appear; keys of other tables and of missing rows give nothing.
    QCoro::Task<QList<PeerRow>> rowsFor(QList<PeerKey> keys);
    // The answer to a rows request for those keys, {"rows":[…]}, as the JSON writer writes
    // rowsFor's rows made JSON (PeerRow::toJson), written straight from the rows read.
    QCoro::Task<QByteArray> rowsAnswer(QList<PeerKey> keys);
    // Writes the rows that are newer than the local ones, parents first, in one
    // transaction: any failure writes none of them. Answers the number written. A change
    // here not sent yet that a newer row replaces goes with a word in the journal.
    QCoro::Task<int> applyRows(QList<PeerRow> rows);
    // What writes queued one after another (applyListsInTurn) share. Read and changed only
    // on the database's thread, where those writes run.
    struct WritesInTurn {
        // Set by a write that failed: the writes after it write nothing.
        bool failed = false;
        // Lists written and not yet handed to the thread pool to be freed.
        QList<QList<PeerRow>> written;
    };
    // What one write of several lists did: the rows written of each list that was written,
    // in order, and the failure of the list after them, when one failed.
    struct ListsWritten {
        QList<int> rows;
        std::exception_ptr failure;
    };
    // Writes lists of rows, each whole or not at all as applyRows writes one, for a pull
    // that queues its writes one after another. The lists share one transaction: a commit
    // costs more than a list of 100 rows, since it writes every page the list touched to
    // the log again. When a list fails, the lists before it are kept and those after it
    // are not written; the failure is answered, not thrown, with the lists written before
    // it (it is thrown when nothing could be kept). A write that fails sets
    // `turns.failed`, and a write that finds it set when its turn comes writes nothing.
    // With `syncToDisk` false the commit does not wait for the disk: the rows reach it
    // with the next commit that does (the run's last write), and a power cut before that
    // loses only lists that the next run moves again. Every other write keeps waiting for
    // the disk.
    QCoro::Task<ListsWritten> applyListsInTurn(QList<QList<PeerRow>> lists, std::shared_ptr<WritesInTurn> turns,
                                               bool syncToDisk);

    // The files of live rows that are here, inside the data root, by content hash.
    QCoro::Task<QMap<QString, QString>> localBlobs();
    // The bytes of the file of that hash, none when it is not here.
    QCoro::Task<std::optional<QByteArray>> blobBytes(QString hash);
    // Hashes that live rows name and whose file is not here, each once.
    QCoro::Task<QStringList> missingBlobs();
    // The given hashes whose file is not here, each once, in their order.
    QCoro::Task<QStringList> blobsNotHere(QStringList hashes);
    // Keeps received bytes under their hash and points the rows that lack their file at
    // it. Bytes that do not hash to `hash` (or a hash that is no SHA-256 text) are not
    // stored: answers false then.
    QCoro::Task<bool> storeBlob(QString hash, QByteArray bytes);
    // The same for a file received whole and already found to hash to `hash`, moved into
    // place (it lies in "sync_blobs", so one rename puts it there).
    QCoro::Task<> storeReceivedBlob(QString hash, QString receivedFile);
    // Gives rows that lack their file, while a file of their hash is here (another row's:
    // both devices held the same photograph), a copy of it kept as storeBlob keeps received
    // bytes, so that the rows never wait for a file no one will send. Answers the number
    // of files so kept.
    QCoro::Task<int> linkHeldBlobs();
    // Points documents whose PDF is missing at their newest PDF that is here now.
    QCoro::Task<int> linkDocumentPdfs();

    using ColumnCache = QHash<QString, TableColumns>;

private:
    // Points the rows of `hash` that lack their file at `file`; those "remote" become
    // "uploaded", the state of a row whose file is here.
    QCoro::Task<> linkToBlob(QString hash, QString file);
    QCoro::Task<> tellLost(QList<PeerLostVersion> lost);

    AppDatabase &m_database;
    ErrorLogService *m_journal;
    // Filled and read only inside database closures, one at a time.
    std::shared_ptr<ColumnCache> m_columns = std::make_shared<ColumnCache>();
};

} // namespace kelmor
