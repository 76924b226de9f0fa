// Two devices of one account, each with its own data root and database, synchronising
// through the development server over HTTP on 127.0.0.1. The data root is process-wide,
// so each step first makes its device's root the current one.

#include "../documents/photo_test_support.h"
#include "app/app_repositories.h"
#include "core/database/document_numbers.h"
#include "core/diagnostics/error_log_service.h"
#include "core/network/http_call.h"
#include "core/storage/app_paths.h"
#include "core/sync/content_hash.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/data/sync_session_gate.h"
#include "support/test_sync_server.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace kelmor;
using namespace kelmor::phototest;

namespace {

// Both devices sign in with these credentials, which makes them two devices of one account rather
// than two users.
const QString kEmail = QStringLiteral("eng@example.ru");
const QString kPassword = QStringLiteral("password-1");

// The path is explicit, so opening a device's database does not depend on which data root is
// current.
AppDatabase::Options databaseIn(const QTemporaryDir &root)
{
    AppDatabase::Options options;
    options.path = root.filePath(QString::fromLatin1(kDatabaseFileName));
    return options;
}

// Draws a sawtooth stroke on white: y is 60 at x = 20, climbs to 79 at x = 39 and falls back to 40
// at x = 40, well inside the height of 120. The shape is fixed, so two inks give two images that
// differ in colour alone, and PNG keeps that difference because it is lossless.
QByteArray pngBytes(const QColor &ink)
{
    QImage image(QSize(300, 120), QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (int x = 20; x < 280; ++x)
        image.setPixelColor(x, 60 + (x % 40) - 20, ink);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Member order matters: each member is built from those above it, and destruction runs backwards,
// so the service goes before the stores and database it points to, and the temporary directory is
// removed last.
struct Device {
    QTemporaryDir root;
    AppDatabase db{databaseIn(root)};
    AppRepositories repositories{db};
    InMemoryCredentialStore credentials;
    SyncConfigStore store{db, credentials};
    SyncSessionGate gate;
    SyncService service;

    // The blob folder is worked out once from this device's own root and captured by value, so it
    // stays the same when the other device's root becomes current. The service also gets this
    // device's error log, which the conflict test reads back.
    explicit Device(const QString &baseUrl)
        : service(db, store, &gate,
                  [folder = root.filePath(QStringLiteral("sync_blobs"))]() -> QCoro::Task<QString> { co_return folder; },
                  baseUrl, &repositories.errorLog())
    {
    }

    void use() const { AppPaths::initWithRoot(root.path()); }

    void signIn(const QString &baseUrl, const QString &name)
    {
        use();
        test::await(service.signIn(baseUrl, name, kEmail, kPassword));
    }

    // Makes this root current and waits for the whole run. Tests that need a run to fail or to
    // stay in flight call service.syncNow() directly and must call use() themselves.
    SyncSummary sync()
    {
        use();
        return test::await(service.syncNow());
    }

    // Reads through this device's own database, so it needs no use() and leaves the current root
    // alone.
    QVariant scalar(const QString &sql, const SqlParams &params = {})
    {
        return phototest::scalar(db, sql, params);
    }

    // The SHA-256 of the file that a stored path of this device names.
    QString hashOfStoredFile(const QString &sql, const SqlParams &params)
    {
        // Stored paths resolve against the current root. This device's root stays current
        // afterwards, so a test must call use() again before it writes on the other device.
        use();
        const std::optional<QString> path = AppPaths::resolve(scalar(sql, params).toString());
        // Hashes the bytes on disk instead of reading content_hash, so a row that arrived without
        // its file does not pass. An unresolvable path gives an empty string, which fails against
        // a real hash.
        return path ? sha256OfBytes(readBytes(*path)) : QString();
    }
};

struct TwoDevices {
    // Declared before the devices because their initialisers ask it for its address; it also
    // outlives them on destruction.
    test::TestSyncServer server;
    Device a{server.baseUrl()};
    Device b{server.baseUrl()};
    QTemporaryDir sources;
    QString company;
    QString doc;

    // The account must exist before either device signs in. The company and the document are
    // created on A alone, so B knows neither until A and then B have synchronised. A's root is
    // current at the end.
    TwoDevices()
    {
        test::startSteppingClock();
        server.createCompanyAccount(kEmail, kPassword, QStringLiteral("Acme"));
        a.signIn(server.baseUrl(), QStringLiteral("device-a"));
        b.signIn(server.baseUrl(), QStringLiteral("device-b"));
        a.use();
        company = test::await(a.repositories.companyProfiles().save(std::nullopt, QStringLiteral("Alfa Service")));
        doc = test::await(a.repositories.documents().create(
            DocumentType::InspectionAct, company, {{QStringLiteral("document_number"), QStringLiteral("IA-7")}}));
    }

    // Source files lie outside both device roots, so a device can show the picture only from its
    // own stored copy. A different fill gives different bytes at the same size.
    QString sourcePhoto(const QString &name, const QColor &fill)
    {
        const QString path = sources.filePath(name);
        writeBytes(path, jpegBytes(QSize(640, 480), fill));
        return path;
    }

    // The order carries changes from A to B in one call. What B sends reaches A only at A's next
    // sync, and B's root is left current.
    void syncBoth()
    {
        a.sync();
        b.sync();
    }
};

} // namespace

// Each test builds its own TwoDevices, so no server state, database or file passes from one test
// to the next.
class TestSyncTwoDevices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this slot with the test of the same name by its _data suffix and runs that
    // test once per row.
    void replacedFileReachesTheOtherDevice_data();
    void replacedFileReachesTheOtherDevice();
    void regeneratedPdfReplacesTheLinkedOne();
    void editsAfterALostPushAnswerAreKept();
    void aConflictWithAnEditMadeMeanwhileIsToldAndKept();
    void editsOfAPendingDocumentOnTwoDevicesStillConflict();
    void aReceivedNumberIsNotGivenAgain();
};

void TestSyncTwoDevices::replacedFileReachesTheOtherDevice_data()
{
    // The column name must match the variable named in QFETCH.
    QTest::addColumn<bool>("signature");
    QTest::newRow("photograph replaced") << false;
    QTest::newRow("signed again") << true;
}

void TestSyncTwoDevices::replacedFileReachesTheOtherDevice()
{
    QFETCH(bool, signature);
    TwoDevices d;
    const QString table = signature ? QStringLiteral("signatures") : QStringLiteral("document_photos");
    const QString pathColumn = signature ? QStringLiteral("signature_image_path") : QStringLiteral("original_path");
    // Table and column names cannot be bound as SQL parameters, so they are put into the text; the
    // id stays bound. The photograph row gives "SELECT original_path FROM document_photos WHERE id
    // = ?".
    const QString pathOf = QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(pathColumn, table);
    const QString hashOf = QStringLiteral("SELECT content_hash FROM %1 WHERE id = ?").arg(table);

    d.a.use();
    QString id;
    if (signature) {
        SignatureSaveRequest request;
        request.documentId = d.doc;
        request.personName = QStringLiteral("Ivanov");
        request.signatureType = QStringLiteral("executor");
        id = test::await(d.a.repositories.signatures().save(request));
        test::await(d.a.repositories.signatures().saveImage(id, pngBytes(Qt::blue)));
    } else {
        id = test::await(d.a.repositories.photos().addFromPath(d.doc, d.sourcePhoto(QStringLiteral("first.jpg"), Qt::red),
                                                               std::nullopt, std::nullopt, std::nullopt));
    }
    // B must hold the first file before the replacement, so that the second round tests an update
    // of a known row and not a first delivery.
    d.syncBoth();
    const QString first = d.a.scalar(hashOf, {id}).toString();
    QCOMPARE(d.b.hashOfStoredFile(pathOf, {id}), first);

    // The check above left B's root current; A's new file has to be stored under A's.
    d.a.use();
    if (signature)
        test::await(d.a.repositories.signatures().saveImage(id, pngBytes(Qt::darkGreen)));
    else
        test::await(d.a.repositories.photos().replace(d.doc, id, d.sourcePhoto(QStringLiteral("second.jpg"), Qt::green)));
    d.syncBoth();

    const QString second = d.a.scalar(hashOf, {id}).toString();
    // Without this, the checks below could pass with the old file still in place on both devices.
    QVERIFY(second != first);
    QCOMPARE(d.a.hashOfStoredFile(pathOf, {id}), second);
    // Row and file are checked apart: B could take the new hash and still keep the old bytes.
    QCOMPARE(d.b.scalar(hashOf, {id}).toString(), second);
    QCOMPARE(d.b.hashOfStoredFile(pathOf, {id}), second);
}

void TestSyncTwoDevices::regeneratedPdfReplacesTheLinkedOne()
{
    TwoDevices d;
    d.a.use();
    test::await(d.a.repositories.pdfLifecycle().generate(d.doc));
    d.syncBoth();
    const QString pdfPath = QStringLiteral("SELECT pdf_path FROM documents WHERE id = ?");
    // Picks the current PDF among the document's generated files. The tests compare it with the
    // file B finds through documents.pdf_path, so B's link must follow the regeneration too.
    const QString actualHash = QStringLiteral(
        "SELECT content_hash FROM generated_files WHERE document_id = ? AND is_actual = 1 AND deleted_at IS NULL");
    const QString first = d.a.scalar(actualHash, {d.doc}).toString();
    QCOMPARE(d.b.hashOfStoredFile(pdfPath, {d.doc}), first);

    d.a.use();
    // Changes the document's content so that the second PDF differs from the first.
    test::await(d.a.repositories.documents().autosave(
        d.doc, {{QStringLiteral("conclusion"), QStringLiteral("Fit for work after the repair")}}));
    test::await(d.a.repositories.pdfLifecycle().generate(d.doc));
    d.syncBoth();

    const QString second = d.a.scalar(actualHash, {d.doc}).toString();
    QVERIFY(second != first);
    QCOMPARE(d.b.hashOfStoredFile(pdfPath, {d.doc}), second);
}

void TestSyncTwoDevices::editsAfterALostPushAnswerAreKept()
{
    TwoDevices d;
    // Sends the company and the document beforehand, so the lost push is about the clients.
    d.syncBoth();
    constexpr int kClients = 24;
    QStringList ids;
    d.a.use();
    for (int i = 0; i < kClients; ++i)
        ids.append(test::await(d.a.repositories.directories().save(
            QStringLiteral("clients"), {{QStringLiteral("name"), QStringLiteral("Client %1").arg(i)}})));

    // The server commits the batch, then the connection drops before the answer, on
    // every try.
    devserver::ScriptedReply lost;
    lost.dropAfterHandling = true;
    d.server.script("POST", QStringLiteral("/sync/push"), lost, -1);
    // syncNow() is called directly below, so nothing else switches the root.
    d.a.use();
    QVERIFY_THROWS_EXCEPTION(HttpTransportError, test::await(d.a.service.syncNow()));
    d.server.clearScripts();

    // Offline edits of every row, then a run that gets through.
    for (int i = 0; i < kClients; ++i)
        test::await(d.a.repositories.directories().save(
            QStringLiteral("clients"), {{QStringLiteral("name"), QStringLiteral("Edited %1").arg(i)}}, ids.at(i)));
    const SyncSummary summary = d.a.sync();
    // The server already holds the 24 rows, but A never heard so. If A's own unanswered writes
    // were taken for another device's, these edits would come back as conflicts.
    QCOMPARE(summary.conflicts, 0);
    d.b.sync();
    const QString nameOf = QStringLiteral("SELECT name FROM clients WHERE id = ?");
    for (int i = 0; i < kClients; ++i) {
        QCOMPARE(d.a.scalar(nameOf, {ids.at(i)}).toString(), QStringLiteral("Edited %1").arg(i));
        QCOMPARE(d.b.scalar(nameOf, {ids.at(i)}).toString(), QStringLiteral("Edited %1").arg(i));
    }
    QCOMPARE(d.a.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_outbox")).toInt(), 0);

    // A write of the other device is still a conflict, and its row wins.
    d.b.use();
    // B edits the row as "Edited 0" and sends it first. A then edits the same version without
    // having pulled B's, which makes exactly one conflict.
    test::await(d.b.repositories.directories().save(
        QStringLiteral("clients"), {{QStringLiteral("name"), QStringLiteral("Theirs")}}, ids.first()));
    d.b.sync();
    d.a.use();
    test::await(d.a.repositories.directories().save(
        QStringLiteral("clients"), {{QStringLiteral("name"), QStringLiteral("Mine")}}, ids.first()));
    QCOMPARE(d.a.sync().conflicts, 1);
    QCOMPARE(d.a.scalar(nameOf, {ids.first()}).toString(), QStringLiteral("Theirs"));
}

// This device's push is held on its way; meanwhile it edits the field again, and the
// other device's edit of the same field reaches the server first. The held push is then
// answered "conflict": the server's row stands on both devices, the conflict is counted,
// and the text this device lost stays in its journal with the row's id.
void TestSyncTwoDevices::aConflictWithAnEditMadeMeanwhileIsToldAndKept()
{
    TwoDevices d;
    d.syncBoth();
    const QString conclusion = QStringLiteral("conclusion");
    const auto edit = [&d, &conclusion](Device &device, const QString &text) {
        device.use();
        test::await(device.repositories.documents().autosave(d.doc, {{conclusion, text}}));
    };
    edit(d.a, QStringLiteral("Mine, sent"));

    auto gate = std::make_shared<devserver::RequestGate>();
    devserver::ScriptedReply held;
    held.gate = gate;
    // Meant for A's push alone: B posts to the same path below, and its sync could not finish
    // behind the closed gate.
    d.server.script("POST", QStringLiteral("/sync/push"), held);
    d.a.use();
    // Not awaited yet, so the test can go on while the run is in flight. The task is kept and
    // awaited once the gate opens.
    QCoro::Task<SyncSummary> running = d.a.service.syncNow();
    // Waits until the server really holds the request. Editing sooner could put the second text
    // into the push itself, and the overlap would not be tested.
    QTRY_VERIFY_WITH_TIMEOUT(gate->holding(), 30'000);

    edit(d.a, QStringLiteral("Mine, edited while on its way"));
    edit(d.b, QStringLiteral("Theirs"));
    d.b.sync();
    // B's sync switched the root; the rest of A's run must continue under A's.
    d.a.use();
    gate->open();
    const SyncSummary summary = test::await(std::move(running));

    QCOMPARE(summary.conflicts, 1);
    const QString conclusionOf = QStringLiteral("SELECT conclusion FROM documents WHERE id = ?");
    QCOMPARE(d.a.scalar(conclusionOf, {d.doc}).toString(), QStringLiteral("Theirs"));
    // Neither the dirty mark nor an outbox entry may survive, or the lost text would be sent again
    // and could overwrite the winning row. The extra round below confirms that it does not return.
    QCOMPARE(d.a.scalar(QStringLiteral("SELECT dirty FROM documents WHERE id = ?"), {d.doc}).toInt(), 0);
    QCOMPARE(d.a.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = ?"), {d.doc}).toInt(), 0);
    d.syncBoth();
    QCOMPARE(d.a.scalar(conclusionOf, {d.doc}).toString(), QStringLiteral("Theirs"));
    QCOMPARE(d.b.scalar(conclusionOf, {d.doc}).toString(), QStringLiteral("Theirs"));

    d.a.use();
    QStringList journalled;
    for (const ErrorLogEntry &entry : test::await(d.a.repositories.errorLog().list()))
        if (entry.category == QLatin1String("sync"))
            journalled.append(entry.technicalMessage.value_or(QString()));
    // One conflict gives one entry, and it must carry the later text, not just the one that was
    // sent.
    QCOMPARE(journalled.size(), 1);
    QVERIFY2(journalled.first().contains(d.doc), qPrintable(journalled.first()));
    QVERIFY2(journalled.first().contains(QStringLiteral("Mine, edited while on its way")),
             qPrintable(journalled.first()));
}

// Both devices edit a document that waits for approval, and the reviewer approves it.
// The first edit to arrive is taken with the approval; the second was made on the
// version the first one superseded and meets it as a conflict, as two devices' edits
// always do. Both devices end with the first edit and the approval.
void TestSyncTwoDevices::editsOfAPendingDocumentOnTwoDevicesStillConflict()
{
    TwoDevices d;
    d.syncBoth();
    d.a.use();
    test::await(d.a.service.sendForApproval(d.doc));
    d.b.sync();
    const QString agreementOf = QStringLiteral("SELECT agreement_status FROM documents WHERE id = ?");
    QCOMPARE(d.b.scalar(agreementOf, {d.doc}).toString(), QStringLiteral("pending"));
    const QString conclusion = QStringLiteral("conclusion");
    d.a.use();
    test::await(d.a.repositories.documents().autosave(d.doc, {{conclusion, QStringLiteral("Mine")}}));
    d.b.use();
    test::await(d.b.repositories.documents().autosave(d.doc, {{conclusion, QStringLiteral("Theirs")}}));
    // The decision goes to the server through a separate client using A's session, not through a
    // device's sync, so both devices edit without having seen the approval.
    const SyncApiClient reviewer = test::await(buildSyncApiClient(d.a.store));
    test::await(reviewer.decideReview(d.doc, true, std::nullopt));

    // The order decides the winner: A's edit arrives first and is accepted despite the approval,
    // so B's, made on the same pending version, is the one in conflict.
    QCOMPARE(d.a.sync().conflicts, 0);
    QCOMPARE(d.b.sync().conflicts, 1);
    d.a.sync();
    const QString conclusionOf = QStringLiteral("SELECT conclusion FROM documents WHERE id = ?");
    // Pointers, because a Device cannot be copied.
    for (Device *device : {&d.a, &d.b}) {
        QCOMPARE(device->scalar(conclusionOf, {d.doc}).toString(), QStringLiteral("Mine"));
        QCOMPARE(device->scalar(agreementOf, {d.doc}).toString(), QStringLiteral("approved"));
    }
}

// Each device numbers its documents by its own yearly counters; its next number passes the
// numbers it holds, those it received too. The clock stands in 2025.
void TestSyncTwoDevices::aReceivedNumberIsNotGivenAgain()
{
    TwoDevices d; // device A already holds the inspection act "IA-7"
    // Returns the number as stored, whether generated or passed in through extra.
    const auto create = [](Device &device, DocumentType type, const ColumnMap &extra = {}) {
        device.use();
        const QString id = test::await(device.repositories.documents().create(type, std::nullopt, extra));
        return device.scalar(QStringLiteral("SELECT document_number FROM documents WHERE id = ?"), {id}).toString();
    };
    QCOMPARE(create(d.a, DocumentType::DefectReport), QStringLiteral("DV-2025-000001"));
    d.a.use();
    // Takes DV-2025-000002 and deletes it. Created directly because the lambda returns the number,
    // and deletion needs the id.
    const QString deleted = test::await(d.a.repositories.documents().create(DocumentType::DefectReport, std::nullopt));
    test::await(d.a.repositories.documents().deleteDocument(deleted));
    // A number of last year, typed in by hand.
    create(d.a, DocumentType::DefectReport, {{QStringLiteral("document_number"), QStringLiteral("DV-2024-000040")}});
    QCOMPARE(create(d.a, DocumentType::WorkOrder), QStringLiteral("WO-2025-000001"));
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(create(d.b, DocumentType::WorkOrder), QStringLiteral("WO-2025-00000%1").arg(i));
    d.syncBoth();

    // B holds DV-2025-000001, the deleted DV-2025-000002, DV-2024-000040, "IA-7" and
    // WO-2025-000001.
    QCOMPARE(create(d.b, DocumentType::DefectReport), QStringLiteral("DV-2025-000003"));
    // B's own 1 to 3 stand; receiving A's WO-2025-000001 does not set the counter back.
    QCOMPARE(create(d.b, DocumentType::WorkOrder), QStringLiteral("WO-2025-000004"));
    // "IA-7" lacks the year pattern, so it does not move the counter.
    QCOMPARE(create(d.b, DocumentType::InspectionAct), QStringLiteral("IA-2025-000001"));
    // The date is passed in to ask for a 2024 number while the clock stands in 2025: 40 is the
    // highest held, so 41 follows.
    const QString lastYears = test::await(d.b.db.transaction([](SqlConnection &c) {
        return takeNextDocumentNumber(c, QStringLiteral("defect_report"), QDateTime(QDate(2024, 12, 1), QTime(12, 0)));
    }));
    QCOMPARE(lastYears, QStringLiteral("DV-2024-000041"));

    // B goes first this time, so that A receives B's numbers in the same round. A then holds work
    // orders up to 4 and defect reports up to 3, and continues with 5 and 4.
    d.b.sync();
    d.a.sync();
    QCOMPARE(create(d.a, DocumentType::WorkOrder), QStringLiteral("WO-2025-000005"));
    QCOMPARE(create(d.a, DocumentType::DefectReport), QStringLiteral("DV-2025-000004"));
}

// The moc include must follow, since the Q_OBJECT class is declared in this source and not in a
// header.
QTEST_MAIN(TestSyncTwoDevices)
#include "test_sync_two_devices.moc"
