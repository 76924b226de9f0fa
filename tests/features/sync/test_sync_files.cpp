/*
 * Runs the transfer of file contents between a data root in a temporary folder and a test server,
 * and the choice of the PDF a document points at. A test builds a Fixture, puts rows in the
 * database and bytes on disk or on the server, waits for a service call to end, then compares
 * rows, files and recorded requests. The hash of the bytes ties these together: it is the row's
 * content_hash, the last part of the /blobs/ path and the name of a downloaded file. Request
 * counts are meaningful only from the last clearRequests(), so preparation that talks to the
 * server has to come before it.
 */
#include "core/database/app_database.h"
#include "core/diagnostics/error_log_service.h"
#include "core/network/http_call.h"
#include "core/storage/app_paths.h"
#include "core/sync/content_hash.h"
#include "features/sync/application/document_pdf_linker.h"
#include "features/sync/application/sync_blob_service.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"
#include "support/test_sync_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace kelmor;
using devserver::ScriptedReply;
using std::chrono::milliseconds;

namespace {

// Stamps of this fixed width sort as text in the order of time, which lets pdfRelinking make a
// newer row by writing the next day.
const char *const kTime = "2025-03-01T10:00:00.000";

// A file that cannot be opened gives the same empty array as an empty file. The callers expect
// bytes that are not empty, so a missing file still fails their comparison.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parent folders are made first because QFile creates the file but not its directories.
// QVERIFY returns from this helper alone: after a failed open the test is marked as failed, yet
// the calling function goes on. The file is closed on return, so the bytes are there for the
// service to read.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The order of the members matters, since they are built from top to bottom and destroyed in
// reverse. The root has to stand before the database, which is given no path of its own; the
// journal needs the database, the token needs the server, and the client needs both server and
// token.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    ErrorLogService journal{db};
    test::TestSyncServer server;
    // Kept as a member and not just passed to the client, so that a test which swaps in a bad
    // token can put the good one back.
    QString token = server.createCompanyAccount(QStringLiteral("eng@example.ru"), QStringLiteral("password-1"),
                                                QStringLiteral("Acme"));
    SyncApiClient client{server.baseUrl(), token};

    // Inserts the one document, 'doc', that the photographs, signatures and generated files of the
    // tests refer to. The request record is then emptied, so that nothing left from creating the
    // account enters the counts.
    Fixture()
    {
        exec(QStringLiteral("INSERT INTO documents (id, document_type, document_number, status, language, created_at, "
                            "updated_at) VALUES ('doc', 'defect_report', 'D-1', 'draft', 'ru', ?, ?)"),
             {kTime, kTime});
        server.clearRequests();
    }

    QString blobFolder() const { return root.filePath(QStringLiteral("sync_blobs")); }

    // Each call builds a new service. A test that asks twice therefore plays two sync cycles: what
    // the second one knows comes from the database and the disk, not from the memory of the first.
    // The service is handed the fixture's own journal by address, so it must not outlive the
    // fixture.
    SyncBlobService blobs()
    {
        const QString folder = blobFolder();
        return SyncBlobService(db, client, [folder]() -> QCoro::Task<QString> { co_return folder; }, &journal);
    }

    // Plain SQL with no ChangeRecorder beside it. pdfRelinking depends on that: it expects
    // sync_outbox to be empty at its end, so the preparation must not queue a change either.
    void exec(const QString &sql, const SqlParams &params = {})
    {
        test::await(db.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
    }

    // The callers dereference the result without a check, so ask only for rows that the test has
    // inserted.
    std::optional<SqlRow> row(const QString &sql, const SqlParams &params = {})
    {
        return test::await(db.run([sql, params](SqlConnection &c) { return c.queryOne(sql, params); }));
    }

    // A photograph row of `bytes` stored at `relative` under the root; `hash` overrides the
    // hash of the bytes.
    void addPhoto(const QString &id, const QString &storedPath, const QString &hash, const QString &status)
    {
        // A null path is bound as SQL NULL, which stands for a row whose file was never stored
        // here. The blob_key is left out, so a test that needs a recorded hash sets it with an
        // UPDATE afterwards.
        exec(QStringLiteral("INSERT INTO document_photos (id, document_id, original_path, created_at, updated_at, "
                            "content_hash, blob_status) VALUES (?, 'doc', ?, ?, ?, ?, ?)"),
             {id, storedPath.isNull() ? QVariant() : QVariant(storedPath), kTime, kTime, hash, status});
    }

    QString photoStatus(const QString &id)
    {
        return row(QStringLiteral("SELECT blob_status FROM document_photos WHERE id = ?"), {id})->text(QStringLiteral("blob_status"));
    }

    // Uploads through the fixture's client and then forgets the requests, so that this PUT is not
    // taken for one of the service's. Call it while the client still holds the good token, and
    // before any count that matters, because the whole record is cleared.
    void putOnServer(const QByteArray &bytes)
    {
        test::await(client.putBlob(sha256OfBytes(bytes), bytes));
        server.clearRequests();
    }

    // Counts over all paths since the record was last cleared, which also catches a request sent
    // for the wrong file.
    int requestsWith(const QByteArray &method)
    {
        int n = 0;
        for (const test::RecordedRequest &request : server.requests())
            n += request.method == method ? 1 : 0;
        return n;
    }
};

// A photograph of `size` bytes that differ throughout.
QByteArray photographOf(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed repeats the same words on each run. With random content, a chunk that is lost,
    // doubled or out of place shows in the comparison, where a file of one repeated byte would
    // hide a swap.
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// The names in the folder, hidden ones too.
QStringList filesIn(const QString &folder)
{
    // Names with a leading dot count as hidden on Unix and would be left out without the Hidden
    // filter; the downloads in progress have such names. A folder that does not exist gives an
    // empty list, and sorting by name makes the result comparable with a fixed list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// What a run of the blob service came to, in words the rows of a table can name.
QString failureOf(const std::function<void()> &run)
{
    // Handlers are tried from top to bottom, so a time-out gets its own word before the transport
    // errors are considered. An exception of another type is not caught here and reaches the test.
    // SyncApiException keeps the status, so a 403 becomes "refused 403".
    try {
        run();
        return QStringLiteral("no failure");
    } catch (const SyncApiException &error) {
        return QStringLiteral("refused %1").arg(error.statusCode());
    } catch (const HttpTimeoutError &) {
        return QStringLiteral("time-out");
    } catch (const HttpTransportError &) {
        return QStringLiteral("transport error");
    }
}

// The situations of a failed file transfer: a script for the server, or a refused token.
void addTransferFailures()
{
    // Upload and download share these rows, and a test must fetch the columns by the same names.
    // The expected texts are the ones failureOf builds, so a change of wording there has to be
    // made here too.
    QTest::addColumn<int>("status");  // 0: the server's own answer
    QTest::addColumn<bool>("refusedToken");
    QTest::addColumn<bool>("hang");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("expected");
    QTest::newRow("refused token") << 0 << true << false << false << "refused 401";
    QTest::newRow("forbidden") << 403 << false << false << false << "refused 403";
    QTest::newRow("server error") << 500 << false << false << false << "refused 500";
    QTest::newRow("no answer") << 0 << false << true << false << "time-out";
    QTest::newRow("connection dropped") << 0 << false << false << true << "transport error";
}

// With status 0 the reply keeps its default status. The refused token row needs this: its 401 has
// to come from the server's own check of the token and not from the script.
ScriptedReply transferFailure(int status, bool hang, bool drop)
{
    ScriptedReply reply;
    if (status != 0)
        reply.status = status;
    reply.hang = hang;
    reply.drop = drop;
    return reply;
}

} // namespace

// Qt Test runs the private slots as test functions; a slot ending in _data fills the table for its
// namesake, which then runs once per row. Each run builds its own Fixture, so no test relies on
// what another has left.
class TestSyncFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void uploadSendsOnlyUnchangedFilesInsideTheRoot();
    void fileTheServerHoldsIsMarkedWithoutPut();
    void uploadFailureEndsTheRunAfterReportingProgress();
    void missingFileIsFetchedOnce();
    void downloadSkipsRows_data();
    void downloadSkipsRows();
    void fileHereUnderAnotherHash_data();
    void fileHereUnderAnotherHash();
    void wrongBytesFromTheServerAreDiscardedAndJournalled();
    void serverFailureEndsTheDownload();
    void largePhotographTravelsBothWaysWhole();
    void failedUploadLeavesTheRowLocal_data();
    void failedUploadLeavesTheRowLocal();
    void failedDownloadLeavesNoFile_data();
    void failedDownloadLeavesNoFile();
    void downloadsCutShortEarlierAreRemoved();
    void pdfRelinking_data();
    void pdfRelinking();
};

// Three rows differ in one respect each: an intact file, a file whose bytes no longer give the
// stored hash, and a file outside the root. One upload is expected, and the other two rows must
// stay as they were.
void TestSyncFiles::uploadSendsOnlyUnchangedFilesInsideTheRoot()
{
    Fixture f;
    const QByteArray good("photo bytes");
    writeBytes(f.root.filePath(QStringLiteral("photos/good.jpg")), good);
    f.addPhoto(QStringLiteral("good"), QStringLiteral("photos/good.jpg"), sha256OfBytes(good), QStringLiteral("local"));

    // Hashed, then replaced on disk.
    writeBytes(f.root.filePath(QStringLiteral("photos/changed.jpg")), "edited afterwards");
    f.addPhoto(QStringLiteral("changed"), QStringLiteral("photos/changed.jpg"), sha256OfBytes("original"),
               QStringLiteral("local"));

    // A stored path outside the data root is never read, even when the bytes match.
    QTemporaryDir outside;
    // The hash of this file is correct, so its place on disk is the only thing that can keep it
    // from being sent.
    const QByteArray secret("outside bytes");
    writeBytes(outside.filePath(QStringLiteral("secret.jpg")), secret);
    f.addPhoto(QStringLiteral("outside"), outside.filePath(QStringLiteral("secret.jpg")), sha256OfBytes(secret),
               QStringLiteral("local"));

    QList<QPair<int, int>> progress;
    SyncBlobService service = f.blobs();
    const int uploaded = test::await(service.uploadPending([&](int done, int total) { progress.append({done, total}); }));

    // The return value counts the files that reached the server, while progress counts the rows
    // dealt with. The changed file moves progress from 1 to 2 of 2 without adding to the result.
    QCOMPARE(uploaded, 1);
    // The file outside the root is none of the data root's: it is not counted as one to send.
    QCOMPARE(progress, (QList<QPair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
    // The changed file is turned away by comparing hashes here, before the server is asked about
    // it, so a single HEAD is sent for the intact one.
    QCOMPARE(f.requestsWith("HEAD"), 1);
    const QList<test::RecordedRequest> puts = f.server.requestsTo(QStringLiteral("/blobs/") + sha256OfBytes(good));
    QCOMPARE(puts.size(), 2); // HEAD, then PUT
    QCOMPARE(puts.at(1).method, QByteArray("PUT"));
    QCOMPARE(puts.at(1).body, good);
    QCOMPARE(f.requestsWith("PUT"), 1);

    const auto goodRow = f.row(QStringLiteral("SELECT blob_status, blob_key FROM document_photos WHERE id = 'good'"));
    QCOMPARE(goodRow->text(QStringLiteral("blob_status")), QStringLiteral("uploaded"));
    QCOMPARE(goodRow->text(QStringLiteral("blob_key")), sha256OfBytes(good));
    QCOMPARE(f.photoStatus(QStringLiteral("changed")), QStringLiteral("local"));
    QCOMPARE(f.photoStatus(QStringLiteral("outside")), QStringLiteral("local"));
    // This question is itself a request to the server, so it has to stay behind the counts above.
    QVERIFY(test::await(f.client.blobExists(sha256OfBytes(good))));
}

void TestSyncFiles::fileTheServerHoldsIsMarkedWithoutPut()
{
    Fixture f;
    const QByteArray signature("signature png");
    f.putOnServer(signature);
    writeBytes(f.root.filePath(QStringLiteral("signatures/s.png")), signature);
    // The blob_status is not given, so the row gets the column's default, and uploadPending has to
    // treat that as waiting to be sent. It also shows that signatures are handled along with
    // photographs.
    f.exec(QStringLiteral("INSERT INTO signatures (id, document_id, person_name, signature_image_path, created_at, "
                          "updated_at, content_hash) VALUES ('s', 'doc', 'Ivanov', 'signatures/s.png', ?, ?, ?)"),
           {kTime, kTime, sha256OfBytes(signature)});

    SyncBlobService service = f.blobs();
    // The result is 1 although nothing is sent: a row counts once the server is known to hold its
    // bytes. The HEAD answers that, and the key is recorded just as after a real upload.
    QCOMPARE(test::await(service.uploadPending()), 1);
    QCOMPARE(f.requestsWith("HEAD"), 1);
    QCOMPARE(f.requestsWith("PUT"), 0);
    const auto row = f.row(QStringLiteral("SELECT blob_status, blob_key FROM signatures WHERE id = 's'"));
    QCOMPARE(row->text(QStringLiteral("blob_status")), QStringLiteral("uploaded"));
    QCOMPARE(row->text(QStringLiteral("blob_key")), sha256OfBytes(signature));
}

void TestSyncFiles::uploadFailureEndsTheRunAfterReportingProgress()
{
    Fixture f;
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")}) {
        const QByteArray bytes = name.toUtf8() + " bytes";
        writeBytes(f.root.filePath(name + QStringLiteral(".jpg")), bytes);
        f.addPhoto(name, name + QStringLiteral(".jpg"), sha256OfBytes(bytes), QStringLiteral("local"));
    }
    ScriptedReply failure;
    failure.status = 503;
    // Only the question about file "a" fails. File "b" could be sent without trouble, so its row
    // still being local at the end shows that the run stopped. The test counts on "a" being
    // handled first.
    f.server.script("HEAD", QStringLiteral("/blobs/") + sha256OfBytes("a bytes"), failure);

    QList<QPair<int, int>> progress;
    SyncBlobService service = f.blobs();
    QVERIFY_THROWS_EXCEPTION(SyncApiException,
                             test::await(service.uploadPending([&](int d, int t) { progress.append({d, t}); })));
    // The failing row is reported as dealt with before the exception leaves the service, which
    // gives 1 of 2. There is no 2 of 2, because "b" is not reached.
    QCOMPARE(progress, (QList<QPair<int, int>>{{0, 2}, {1, 2}}));
    QCOMPARE(f.photoStatus(QStringLiteral("a")), QStringLiteral("local"));
    QCOMPARE(f.photoStatus(QStringLiteral("b")), QStringLiteral("local"));
}

void TestSyncFiles::missingFileIsFetchedOnce()
{
    Fixture f;
    const QByteArray bytes("photo from another device");
    const QString hash = sha256OfBytes(bytes);
    f.putOnServer(bytes);
    // The row arrives with a path that means something on another device; no such file exists
    // under this root, so the service has to fetch it.
    f.addPhoto(QStringLiteral("p"), QStringLiteral("photos/elsewhere.jpg"), hash, QStringLiteral("remote"));

    SyncBlobService first = f.blobs();
    QCOMPARE(test::await(first.downloadMissing()), 1);
    const QString expected = QDir(f.blobFolder()).filePath(hash);
    QCOMPARE(readBytes(expected), bytes);
    const auto row = f.row(QStringLiteral("SELECT original_path, blob_status, blob_key FROM document_photos WHERE id = 'p'"));
    // The foreign path is replaced by one relative to the root, written with the separators of the
    // platform: a backslash after sync_blobs on Windows, a slash elsewhere.
    QCOMPARE(row->text(QStringLiteral("original_path")), QDir::toNativeSeparators(QStringLiteral("sync_blobs/") + hash));
    QCOMPARE(row->text(QStringLiteral("blob_status")), QStringLiteral("uploaded"));
    QCOMPARE(row->text(QStringLiteral("blob_key")), hash);

    f.server.clearRequests();
    SyncBlobService second = f.blobs();
    // The row now has its file on disk and a blob_key equal to its content_hash, so the second
    // cycle finds nothing to do and sends no GET.
    QCOMPARE(test::await(second.downloadMissing()), 0);
    QCOMPARE(f.requestsWith("GET"), 0);
}

void TestSyncFiles::downloadSkipsRows_data()
{
    QTest::addColumn<QString>("hash");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("onServer");

    const QString hash = sha256OfBytes("server bytes");
    QTest::newRow("local row") << hash << QStringLiteral("local") << true;
    QTest::newRow("not yet on the server") << hash << QStringLiteral("remote") << false;
    // The hash serves as a file name in the blob folder, so a value with "../" in it would lead
    // out of that folder. It has to be refused before a request is made.
    QTest::newRow("path in the hash") << QStringLiteral("../../escape") << QStringLiteral("remote") << false;
    QTest::newRow("upper-case hash") << hash.toUpper() << QStringLiteral("remote") << false;
}

void TestSyncFiles::downloadSkipsRows()
{
    QFETCH(QString, hash);
    QFETCH(QString, status);
    QFETCH(bool, onServer);
    Fixture f;
    if (onServer)
        f.putOnServer("server bytes");
    f.addPhoto(QStringLiteral("p"), QString(), hash, status);

    SyncBlobService service = f.blobs();
    QCOMPARE(test::await(service.downloadMissing()), 0);
    QCOMPARE(f.photoStatus(QStringLiteral("p")), status);
    QVERIFY(f.row(QStringLiteral("SELECT original_path FROM document_photos WHERE id = 'p'"))->isNull(QStringLiteral("original_path")));
    // This also holds when the folder was never created, so a run that skips the row is free not
    // to make it.
    QVERIFY(QDir(f.blobFolder()).isEmpty());
    // A remote row with a well-formed hash is left out of this check: that the server lacks the
    // file can be learnt only by asking, so a GET is allowed there.
    if (status == QLatin1String("local") || !isContentHash(hash))
        QCOMPARE(f.requestsWith("GET"), 0);
}

void TestSyncFiles::fileHereUnderAnotherHash_data()
{
    QTest::addColumn<QByteArray>("bytesHere");
    QTest::addColumn<QString>("recordedHash"); // blob_key
    QTest::addColumn<bool>("fetched");

    const QByteArray current("replaced photo");
    const QByteArray earlier("first photo");
    // The four rows follow the decision in order. A blob_key equal to content_hash settles it with
    // no look at the file. If the key differs or is missing, the bytes on disk are hashed: if they
    // match, the key alone is brought up to date, and if not, the file is fetched.
    QTest::newRow("recorded hash is the row's") << earlier << sha256OfBytes(current) << false;
    QTest::newRow("file replaced elsewhere") << earlier << sha256OfBytes(earlier) << true;
    QTest::newRow("nothing recorded, other bytes") << earlier << QString() << true;
    QTest::newRow("file here already holds the new bytes") << current << sha256OfBytes(earlier) << false;
}

void TestSyncFiles::fileHereUnderAnotherHash()
{
    QFETCH(QByteArray, bytesHere);
    QFETCH(QString, recordedHash);
    QFETCH(bool, fetched);
    Fixture f;
    const QByteArray current("replaced photo");
    const QString hash = sha256OfBytes(current);
    f.putOnServer(current);
    writeBytes(f.root.filePath(QStringLiteral("photos/p.jpg")), bytesHere);
    writeBytes(f.root.filePath(QStringLiteral("photos/p_opt.jpg")), bytesHere);
    f.addPhoto(QStringLiteral("p"), QStringLiteral("photos/p.jpg"), hash, QStringLiteral("uploaded"));
    f.exec(QStringLiteral("UPDATE document_photos SET blob_key = ?, optimized_path = 'photos/p_opt.jpg' WHERE id = 'p'"),
           {recordedHash.isNull() ? QVariant() : QVariant(recordedHash)});

    SyncBlobService first = f.blobs();
    QCOMPARE(test::await(first.downloadMissing()), fetched ? 1 : 0);
    QCOMPARE(f.requestsWith("GET"), fetched ? 1 : 0);
    const auto row = f.row(QStringLiteral("SELECT original_path, optimized_path, blob_key FROM document_photos WHERE id = 'p'"));
    // The key ends up equal to the row's hash in all four cases, fetched or not. The second cycle
    // below depends on this to stay without requests.
    QCOMPARE(row->text(QStringLiteral("blob_key")), hash);
    // A path that does not resolve becomes an empty one, which reads as no bytes; their hash
    // equals neither expected value, so the comparison below fails as it should.
    const QString shown = AppPaths::resolve(row->text(QStringLiteral("original_path"))).value_or(QString());
    // A recorded hash is trusted: the file is not read again.
    QCOMPARE(sha256OfBytes(readBytes(shown)), fetched ? hash : sha256OfBytes(bytesHere));
    // A copy made from the earlier picture never stands in for the new one.
    QCOMPARE(row->isNull(QStringLiteral("optimized_path")), fetched);

    // The next cycle compares the recorded hashes only.
    f.server.clearRequests();
    SyncBlobService second = f.blobs();
    QCOMPARE(test::await(second.downloadMissing()), 0);
    QCOMPARE(f.requestsWith("GET"), 0);
}

void TestSyncFiles::wrongBytesFromTheServerAreDiscardedAndJournalled()
{
    Fixture f;
    const QString hash = sha256OfBytes("the real photo");
    f.addPhoto(QStringLiteral("p"), QString(), hash, QStringLiteral("remote"));
    ScriptedReply other;
    // The status says success, so comparing the hash of the body with the requested one is the
    // only way to notice that the content is wrong.
    other.status = 200;
    other.body = "something else entirely";
    // The script has to hold for both cycles, hence the last argument. The server does not hold
    // this file itself, so with the script used up the second GET would bring no wrong bytes to
    // discard.
    f.server.script("GET", QStringLiteral("/blobs/") + hash, other, -1);

    // The row stays remote with no path, so the next cycle tries again: one more GET and one more
    // journal entry each time. Wrong bytes do not throw; the file is passed over and the run ends
    // normally.
    for (int cycle = 1; cycle <= 2; ++cycle) {
        SyncBlobService service = f.blobs();
        QCOMPARE(test::await(service.downloadMissing()), 0);
        QCOMPARE(f.requestsWith("GET"), cycle);
        QVERIFY(!QFile::exists(QDir(f.blobFolder()).filePath(hash)));
        QCOMPARE(f.photoStatus(QStringLiteral("p")), QStringLiteral("remote"));
        QVERIFY(f.row(QStringLiteral("SELECT original_path FROM document_photos WHERE id = 'p'"))->isNull(QStringLiteral("original_path")));
        // One entry per cycle, naming the row.
        const std::vector<ErrorLogEntry> entries = test::await(f.journal.list());
        QCOMPARE(int(entries.size()), cycle);
        QCOMPARE(entries.front().category, QStringLiteral("sync"));
        QVERIFY(entries.front().technicalMessage.value_or(QString()).contains(QStringLiteral("document_photos p")));
    }
}

void TestSyncFiles::serverFailureEndsTheDownload()
{
    Fixture f;
    const QString hash = sha256OfBytes("x");
    f.addPhoto(QStringLiteral("p"), QString(), hash, QStringLiteral("remote"));
    ScriptedReply failure;
    failure.status = 500;
    f.server.script("GET", QStringLiteral("/blobs/") + hash, failure);

    SyncBlobService service = f.blobs();
    // Unlike a file the server lacks or sends with wrong content, a 500 says something about the
    // server and not about the row, so the run ends with an exception and the row waits for a
    // later cycle.
    QVERIFY_THROWS_EXCEPTION(SyncApiException, test::await(service.downloadMissing()));
    QCOMPARE(f.photoStatus(QStringLiteral("p")), QStringLiteral("remote"));
}

void TestSyncFiles::largePhotographTravelsBothWaysWhole()
{
    Fixture f;
    // That is 7,340,041 bytes. The odd 9 at the end make the size no multiple of a usual block, so
    // a transfer in pieces has to get a short last one right.
    const QByteArray bytes = photographOf(7 * 1024 * 1024 + 9, 3);
    const QString hash = sha256OfBytes(bytes);
    writeBytes(f.root.filePath(QStringLiteral("photos/large.jpg")), bytes);
    f.addPhoto(QStringLiteral("p"), QStringLiteral("photos/large.jpg"), hash, QStringLiteral("local"));

    SyncBlobService upload = f.blobs();
    QCOMPARE(test::await(upload.uploadPending()), 1);
    const QList<test::RecordedRequest> sent = f.server.requestsTo(QStringLiteral("/blobs/") + hash);
    QCOMPARE(sent.size(), 2);
    QVERIFY(sent.at(1).body == bytes);
    QCOMPARE(f.photoStatus(QStringLiteral("p")), QStringLiteral("uploaded"));

    // As on a device that has the row but not the file.
    f.exec(QStringLiteral("UPDATE document_photos SET original_path = NULL, blob_status = 'remote', blob_key = NULL"));
    // The original still lies in photos/, but the row no longer names it, so the bytes compared
    // below must have come back from the server.
    SyncBlobService download = f.blobs();
    QCOMPARE(test::await(download.downloadMissing()), 1);
    const QString stored = QDir(f.blobFolder()).filePath(hash);
    QCOMPARE(QFileInfo(stored).size(), bytes.size());
    QVERIFY(readBytes(stored) == bytes);
    // The hash is the one name in the folder, so the transfer has left no temporary file beside
    // it.
    QCOMPARE(filesIn(f.blobFolder()), QStringList{hash});
    QCOMPARE(f.photoStatus(QStringLiteral("p")), QStringLiteral("uploaded"));
}

void TestSyncFiles::failedUploadLeavesTheRowLocal_data() { addTransferFailures(); }

void TestSyncFiles::failedUploadLeavesTheRowLocal()
{
    QFETCH(int, status);
    QFETCH(bool, refusedToken);
    QFETCH(bool, hang);
    QFETCH(bool, drop);
    QFETCH(QString, expected);
    Fixture f;
    const QByteArray bytes = photographOf(600 * 1024, 5);
    const QString hash = sha256OfBytes(bytes);
    writeBytes(f.root.filePath(QStringLiteral("photos/p.jpg")), bytes);
    f.addPhoto(QStringLiteral("p"), QStringLiteral("photos/p.jpg"), hash, QStringLiteral("local"));
    // The file's own request fails: the token at its question, the rest at its upload.
    f.server.script(refusedToken ? "HEAD" : "PUT", QStringLiteral("/blobs/") + hash, transferFailure(status, hang, drop), -1);
    if (refusedToken)
        f.client.setToken(QStringLiteral("not-a-session"));
    // The short limits apply to the silent server alone and keep that row from waiting for the
    // normal time-out; the other rows run with the client's own limits.
    if (hang)
        f.client.setTimeouts({milliseconds(300), milliseconds(300)});

    SyncBlobService service = f.blobs();
    QCOMPARE(failureOf([&] { test::await(service.uploadPending()); }), expected);
    QCOMPARE(f.photoStatus(QStringLiteral("p")), QStringLiteral("local"));
    // Needed for the refused token row: with the bad token still in place, the question below
    // would be refused too and throw instead of answering.
    f.client.setToken(f.token);
    QVERIFY(!test::await(f.client.blobExists(hash)));
}

void TestSyncFiles::failedDownloadLeavesNoFile_data() { addTransferFailures(); }

void TestSyncFiles::failedDownloadLeavesNoFile()
{
    QFETCH(int, status);
    QFETCH(bool, refusedToken);
    QFETCH(bool, hang);
    QFETCH(bool, drop);
    QFETCH(QString, expected);
    Fixture f;
    const QByteArray bytes = photographOf(600 * 1024, 6);
    const QString hash = sha256OfBytes(bytes);
    f.putOnServer(bytes);
    f.addPhoto(QStringLiteral("p"), QString(), hash, QStringLiteral("remote"));
    // Scripted after the file has been put on the server, so the bytes really are there and the
    // failure lies in the transfer alone. The token is changed later still, because storing the
    // file needs the good one.
    f.server.script("GET", QStringLiteral("/blobs/") + hash, transferFailure(status, hang, drop), -1);
    if (refusedToken)
        f.client.setToken(QStringLiteral("not-a-session"));
    if (hang)
        f.client.setTimeouts({milliseconds(300), milliseconds(300)});

    SyncBlobService service = f.blobs();
    QCOMPARE(failureOf([&] { test::await(service.downloadMissing()); }), expected);
    QCOMPARE(f.photoStatus(QStringLiteral("p")), QStringLiteral("remote"));
    QVERIFY(f.row(QStringLiteral("SELECT original_path FROM document_photos WHERE id = 'p'"))->isNull(QStringLiteral("original_path")));
    // Nothing of the file stays: neither under its name nor under the download's.
    QCOMPARE(filesIn(f.blobFolder()), QStringList());
}

void TestSyncFiles::downloadsCutShortEarlierAreRemoved()
{
    Fixture f;
    // What a process ended in the middle of a download leaves where the names stay visible.
    const QString leftover = QDir(f.blobFolder()).filePath(QStringLiteral(".download-Ab12Cd"));
    // The cleaning has to go by name: this file is removed, while notes.txt in the same folder
    // belongs to nobody's download and must survive. Both are written before the service runs.
    writeBytes(leftover, "the first half of a photograph");
    const QString unrelated = QDir(f.blobFolder()).filePath(QStringLiteral("notes.txt"));
    writeBytes(unrelated, "kept");
    const QByteArray bytes("the photograph");
    const QString hash = sha256OfBytes(bytes);
    f.putOnServer(bytes);
    f.addPhoto(QStringLiteral("p"), QString(), hash, QStringLiteral("remote"));

    SyncBlobService service = f.blobs();
    QCOMPARE(test::await(service.downloadMissing()), 1);
    QStringList expected{hash, QStringLiteral("notes.txt")};
    expected.sort();
    QCOMPARE(filesIn(f.blobFolder()), expected);
}

void TestSyncFiles::pdfRelinking_data()
{
    QTest::addColumn<QString>("currentPath"); // the document's pdf_path
    QTest::addColumn<bool>("newestExists");
    QTest::addColumn<bool>("olderExists");
    // As a generation leaves them: both rows hashed and stamped at the same time, the
    // older one no longer actual.
    QTest::addColumn<bool>("generatedAgain");
    QTest::addColumn<QString>("expectedPath");
    QTest::addColumn<int>("linked");

    // The rows give these rules. A link whose file is missing moves to the newest PDF if that one
    // is here; an older one is no substitute. A link whose file exists stays, unless that PDF is
    // no longer actual and its replacement is here. The result counts the documents whose link
    // changed, so an unchanged path goes with 0.
    QTest::newRow("missing pdf, newest here") << QStringLiteral("generated/gone.pdf") << true << true << false
                                              << QStringLiteral("generated/new.pdf") << 1;
    QTest::newRow("no pdf yet, newest here") << QString() << true << false << false
                                             << QStringLiteral("generated/new.pdf") << 1;
    QTest::newRow("newest gone, older here") << QStringLiteral("generated/gone.pdf") << false << true << false
                                             << QStringLiteral("generated/gone.pdf") << 0;
    QTest::newRow("current pdf exists") << QStringLiteral("generated/old.pdf") << true << true << false
                                        << QStringLiteral("generated/old.pdf") << 0;
    QTest::newRow("generated again elsewhere") << QStringLiteral("generated/old.pdf") << true << true << true
                                               << QStringLiteral("generated/new.pdf") << 1;
    QTest::newRow("generated again, file not here yet") << QStringLiteral("generated/old.pdf") << false << true << true
                                                        << QStringLiteral("generated/old.pdf") << 0;
    QTest::newRow("linked to the newest") << QStringLiteral("generated/new.pdf") << true << true << true
                                          << QStringLiteral("generated/new.pdf") << 0;
}

void TestSyncFiles::pdfRelinking()
{
    QFETCH(QString, currentPath);
    QFETCH(bool, newestExists);
    QFETCH(bool, olderExists);
    QFETCH(bool, generatedAgain);
    QFETCH(QString, expectedPath);
    QFETCH(int, linked);
    Fixture f;
    if (newestExists)
        writeBytes(f.root.filePath(QStringLiteral("generated/new.pdf")), "%PDF new");
    if (olderExists)
        writeBytes(f.root.filePath(QStringLiteral("generated/old.pdf")), "%PDF old");
    f.exec(QStringLiteral("UPDATE documents SET pdf_path = ? WHERE id = 'doc'"),
           {currentPath.isNull() ? QVariant() : QVariant(currentPath)});
    const QString insert = QStringLiteral("INSERT INTO generated_files (id, document_id, file_type, file_path, "
                                          "created_at, updated_at, content_hash, is_actual) "
                                          "VALUES (?, 'doc', 'pdf', ?, ?, ?, ?, ?)");
    const QString newer = QStringLiteral("2025-03-02T10:00:00.000");
    // Without a second generation the two rows are both actual and differ by a day in updated_at,
    // the 1st against the 2nd of March. After one, they share the same updated_at, so the time
    // cannot decide and is_actual, 0 against 1, has to.
    f.exec(insert, {QStringLiteral("old"), QStringLiteral("generated/old.pdf"), kTime,
                    generatedAgain ? newer : QStringLiteral("2025-03-01T10:00:00.000"),
                    generatedAgain ? QVariant(sha256OfBytes("%PDF old")) : QVariant(), generatedAgain ? 0 : 1});
    f.exec(insert, {QStringLiteral("new"), QStringLiteral("generated/new.pdf"), kTime, newer,
                    generatedAgain ? QVariant(sha256OfBytes("%PDF new")) : QVariant(), 1});
    // Taken before the call because relinking must not look like an edit: updated_at and rev are
    // compared with these values afterwards, and the outbox must stay empty, so that nothing is
    // pushed to other devices for a path that concerns this disk.
    const auto before = f.row(QStringLiteral("SELECT updated_at, rev, dirty FROM documents WHERE id = 'doc'"));

    QCOMPARE(test::await(linkPdfsFor(f.db)), linked);
    const auto after = f.row(QStringLiteral("SELECT pdf_path, updated_at, rev, dirty FROM documents WHERE id = 'doc'"));
    QCOMPARE(after->text(QStringLiteral("pdf_path")), QDir::toNativeSeparators(expectedPath));
    QCOMPARE(after->text(QStringLiteral("updated_at")), before->text(QStringLiteral("updated_at")));
    QCOMPARE(after->integer(QStringLiteral("rev")), before->integer(QStringLiteral("rev")));
    QCOMPARE(test::await(f.db.run([](SqlConnection &c) {
                 return c.queryOne(QStringLiteral("SELECT COUNT(*) FROM sync_outbox"))->at(0).toLongLong();
             })),
             qint64(0));
}

// Starts the tests under a QCoreApplication, with no display needed. The include after it brings
// in the code moc generates for a Q_OBJECT class declared in a source file.
QTEST_GUILESS_MAIN(TestSyncFiles)
#include "test_sync_files.moc"
