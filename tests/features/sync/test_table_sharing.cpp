// What each synchronised table shares holds on every road a row takes, the development
// server and the direct exchange on the local network: built-in rows and default
// signature slots are no edits until a user edits them, a document and its rows settle as
// one, demonstration rows never leave their device, and a device's own columns never
// travel.

#include "core/common/local_time.h"
#include "core/sync/untouched_rows.h"
#include "features/data_maintenance/application/demo_data_service.h"
#include "features/directories/data/directory_repository.h"
#include "features/documents/application/document_snapshot.h"
#include "features/documents/data/defect_repository.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/signature_repository.h"
#include "features/excel/data/excel_import_service.h"
#include "features/excel/data/import_apply_service.h"
#include "features/excel/data/xlsx_writer.h"
#include "support/company_devices.h"
#include "support/test_sync_server.h"

#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace kelmor;
using test::CompanyDevice;
using test::Organisation;

namespace {

// Ids of two built-in categories. Both devices hold them under the same id, so a rename made on
// one device is looked up on the other by the same constant.
const QString kCorrosion = QStringLiteral("seed_defect_category_8");
const QString kEngine = QStringLiteral("seed_defect_category_3");

// Runs one statement on the device's own database and waits for the answer. The lambda copies the
// statement and its parameters, so the job owns what it reads no matter when the database runs it.
QVariant valueOn(CompanyDevice &device, const QString &sql, const SqlParams &params = {})
{
    // Both devices live in this one process. Without this call the following work would be done as
    // whichever device was used last.
    device.use();
    return test::await(device.app.db.run([sql, params](SqlConnection &c) { return c.scalar(sql, params); }));
}

// A NULL reads as an empty string, so callers that check isEmpty() accept NULL and empty text
// alike.
QString textOn(CompanyDevice &device, const QString &sql, const SqlParams &params = {})
{
    return valueOn(device, sql, params).toString();
}

// Meant for COUNT queries: a value that is not a number reads as 0.
qint64 countOn(CompanyDevice &device, const QString &sql, const SqlParams &params = {})
{
    return valueOn(device, sql, params).toLongLong();
}

// The newest version of every row of `table` the server holds for the company of `token`,
// deleted ones included, by id.
QHash<QString, SyncJson> serverRowsOf(const QString &baseUrl, const QString &token, const QString &table)
{
    // Reads the pages from cursor 0, the start of the change log, so the result does not depend on
    // what a device has already pulled.
    QHash<QString, SyncJson> rows;
    const SyncApiClient client(baseUrl, token);
    for (qint64 cursor = 0;;) {
        const PullResponse page = test::await(client.pull(cursor));
        for (const PullChange &change : page.changes) {
            // insert() replaces the entry already under an id, so of a row that comes twice the
            // one pulled last stays.
            if (change.table == table)
                rows.insert(QString::fromStdString(change.data["id"].get<std::string>()), change.data);
        }
        // The cursor moves on before the end is checked. If it stood still, a server with more
        // than one page would answer with the first page forever.
        cursor = page.nextCursor;
        if (!page.hasMore)
            return rows;
    }
}

// Deletion is a mark on the row, not its absence. A missing field and a JSON null both mean not
// deleted, and so does the empty value QHash::value() returns for an id the server does not hold.
bool deletedOnServer(const SyncJson &row)
{
    return row.contains("deleted_at") && !row["deleted_at"].is_null();
}

// Every row of `table` that the device's runs pushed since the `from`-th request.
QList<nlohmann::json> pushedRows(const test::TestSyncServer &server, qsizetype from, const QString &table)
{
    // `from` is the number of requests recorded before the run under test. With 12 recorded
    // before, the scan starts at index 12, the first request after them.
    QList<nlohmann::json> rows;
    for (qsizetype r = from; r < server.requests().size(); ++r) {
        const test::RecordedRequest &request = server.requests().at(r);
        if (request.path != QLatin1String("/sync/push"))
            continue;
        // With exceptions off, a body that is not JSON parses to a discarded value. That value is
        // not an object, so the request is skipped and the test goes on.
        const nlohmann::json body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
        if (!body.is_object() || !body.contains("events"))
            continue;
        for (const nlohmann::json &event : body["events"]) {
            // An event without a table name reads as the empty string and matches no table asked
            // for.
            if (event.value("table", std::string()) == table.toStdString())
                rows.append(event["data"]);
        }
    }
    return rows;
}

// Goes through the directory repository, as a user's edit does, so the change is recorded for
// sending. A plain UPDATE would not exercise that path.
void renameCategory(CompanyDevice &device, const QString &id, const QString &name)
{
    device.use();
    test::await(device.app.repositories.directories().saveChanges(QStringLiteral("defect_categories"), id,
                                                                  ColumnMap{{QStringLiteral("name"), name}}));
}

QString categoryName(CompanyDevice &device, const QString &id)
{
    return textOn(device, QStringLiteral("SELECT name FROM defect_categories WHERE id = ?"), {id});
}

// Returns once the local clock reads past `stamp`, so that a later change is later.
void waitForClockPast(const QString &stamp)
{
    // The comparison is strict, so an equal stamp keeps waiting: two changes with the same time
    // would have no later one. The timeout is 20 seconds, and the macro needs a function that
    // returns void.
    QTRY_VERIFY_WITH_TIMEOUT(localIsoNow() > stamp, 20000);
}

// Encodes a small real picture in memory, so the signature test needs no image file on disk.
QByteArray pngBytes()
{
    QImage image(QSize(40, 20), QImage::Format_RGB32);
    // A QImage made from a size starts with undefined pixels, so it is filled before it is
    // encoded.
    image.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A defect report of the administrator with two defects, on both devices.
struct SharedReport {
    // The defect ids are kept in the order they were added. Tests that edit one defect take the
    // first and leave the second untouched.
    QString id;
    QStringList defects;
};

// Creates the report and its defects on the administrator's device, then carries them over through
// the server, so both devices start from the same settled rows.
SharedReport reportOnBothDevices(Organisation &o)
{
    SharedReport report;
    report.id = o.admin.newDocument(DocumentType::DefectReport);
    o.admin.use();
    for (const QString &description : {QStringLiteral("Трещина рамы"), QStringLiteral("Течь масла")}) {
        DefectFields defect;
        defect.description = description;
        // No id is passed, so save() adds a new defect and returns its id.
        report.defects.append(test::await(o.admin.app.repositories.defects().save(report.id, std::nullopt, defect)));
    }
    // The order matters: the administrator's run uploads the report, and the engineer's run after
    // it can then fetch it.
    o.admin.sync();
    o.engineer.sync();
    return report;
}

// Writes a single column through autosave, so the edit touches the document row and none of its
// defects.
void writeConclusion(CompanyDevice &device, const QString &document, const QString &text)
{
    device.use();
    test::await(device.app.repositories.documents().autosave(document, ColumnMap{{QStringLiteral("conclusion"), text}}));
}

void deleteDocument(CompanyDevice &device, const QString &document)
{
    device.use();
    test::await(device.app.repositories.documents().deleteDocument(document));
}

// A row marked as deleted and a row that does not exist both count 0, so either reads as not live.
bool documentLive(CompanyDevice &device, const QString &document)
{
    return countOn(device, QStringLiteral("SELECT COUNT(*) FROM documents WHERE id = ? AND deleted_at IS NULL"),
                   {document}) == 1;
}

// Counts defects by their own deletion mark, whatever the state of the document. This is how a
// half-deleted report would show.
qint64 liveDefects(CompanyDevice &device, const QString &document)
{
    return countOn(device, QStringLiteral("SELECT COUNT(*) FROM defects WHERE document_id = ? AND deleted_at IS NULL"),
                   {document});
}

// Reads the document as the preview does, asking for the complete set of signature slots. The ids
// it returns can be passed to the signature repository to sign a slot.
QList<Signature> openInPreview(CompanyDevice &device, const QString &document)
{
    device.use();
    DocumentSnapshotReader reader(device.app.db);
    return test::await(reader.read(document, SignatureSlots::Complete)).signatures;
}

} // namespace

// Every test builds its own Organisation, so no test or data row sees what another left on a
// device or on the server. Most tests change rows on one or both devices, let them sync or
// exchange directly, and then compare the devices with what the server holds.
class TestTableSharing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls the function ending in _data first and then runs the test once for each row it
    // added.
    void builtInRenameReachesEveryDevice_data();
    void builtInRenameReachesEveryDevice();
    void documentStaysOrGoesWhole_data();
    void documentStaysOrGoesWhole();
    void documentOpenedOnTwoDevicesHasOneSignaturePair_data();
    void documentOpenedOnTwoDevicesHasOneSignaturePair();
    void demoRowsNeverLeaveTheDevice();
    void deviceColumnsNeverTravel();
};

void TestTableSharing::builtInRenameReachesEveryDevice_data()
{
    QTest::addColumn<bool>("exchangedFirst");
    QTest::newRow("over the server") << false;
    // An exchange between the devices before: neither device's untouched rows become edits.
    QTest::newRow("after a local exchange") << true;
}

// Renames one category from each side, so a built-in row is seen to travel in both directions, and
// then checks that these two renames are all the server received.
void TestTableSharing::builtInRenameReachesEveryDevice()
{
    QFETCH(bool, exchangedFirst);
    Organisation o;
    o.bothOnTheCompany();
    if (exchangedFirst) {
        // The exchange result carries an error only on failure. The two runs after it would upload
        // any untouched row the exchange had turned into an edit, and the last check would find
        // it.
        QVERIFY(!test::exchangeOnLan(o.admin, o.engineer).error);
        o.admin.sync();
        o.engineer.sync();
    }

    renameCategory(o.admin, kCorrosion, QStringLiteral("Ржавчина"));
    o.admin.sync();
    o.engineer.sync();
    QCOMPARE(categoryName(o.engineer, kCorrosion), QStringLiteral("Ржавчина"));

    // The engineer renames a different category, so nobody competes for this row and the run has
    // to report no conflict.
    renameCategory(o.engineer, kEngine, QStringLiteral("Мотор"));
    o.engineer.sync();
    QCOMPARE(o.engineer.lastSummary().conflicts, 0);
    o.admin.sync();
    QCOMPARE(categoryName(o.admin, kEngine), QStringLiteral("Мотор"));
    // Neither device may have anything journalled or left to send once both renames have settled.
    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        device->use();
        QCOMPARE(device->syncJournal(), QStringList());
        QCOMPARE(device->waiting(), 0);
    }
    // The server holds the two renamed rows, nothing of the untouched ones.
    const QHash<QString, SyncJson> onServer =
        serverRowsOf(o.server.baseUrl(), o.adminToken, QStringLiteral("defect_categories"));
    // The ids are compared as sets because a hash has no order. The parentheses keep the
    // preprocessor from splitting the braces at the comma.
    QCOMPARE(QSet<QString>(onServer.keyBegin(), onServer.keyEnd()), (QSet<QString>{kCorrosion, kEngine}));
}

// Over the server `editIsLater` means that the edit reaches the server first, because that is the
// change that stands there. `adminHosts` matters on the local network alone and is false in the
// server rows.
void TestTableSharing::documentStaysOrGoesWhole_data()
{
    QTest::addColumn<bool>("overTheServer");
    QTest::addColumn<bool>("editIsLater");
    QTest::addColumn<bool>("adminHosts");
    QTest::addColumn<bool>("defectOnly");
    QTest::newRow("server, edit first") << true << true << false << false;
    // The engineer edits a defect alone: the report changes by its time only.
    QTest::newRow("server, defect edited first") << true << true << false << true;
    QTest::newRow("server, deletion first") << true << false << false << false;
    QTest::newRow("local network, edit later, administrator hosts") << false << true << true << false;
    QTest::newRow("local network, edit later, engineer hosts") << false << true << false << false;
    QTest::newRow("local network, defect edited later") << false << true << false << true;
    QTest::newRow("local network, deletion later, administrator hosts") << false << false << true << false;
    QTest::newRow("local network, deletion later, engineer hosts") << false << false << false << false;
}

// Lets an edit and a deletion of the same report meet, and checks on both devices and on the
// server that the report and its defects share one fate.
void TestTableSharing::documentStaysOrGoesWhole()
{
    QFETCH(bool, overTheServer);
    QFETCH(bool, editIsLater);
    QFETCH(bool, adminHosts);
    QFETCH(bool, defectOnly);
    Organisation o;
    o.bothOnTheCompany();
    const SharedReport report = reportOnBothDevices(o);
    const QString conclusion = QStringLiteral("Машина исправна");
    // Both kinds of edit write the same text, so the later checks can search for `conclusion`
    // whichever row was changed.
    const auto edit = [&] {
        if (!defectOnly) {
            writeConclusion(o.engineer, report.id, conclusion);
            return;
        }
        // Saving with an existing id changes that defect and adds none, so the report still has
        // two defects.
        o.engineer.use();
        DefectFields defect;
        defect.description = conclusion;
        test::await(o.engineer.app.repositories.defects().save(report.id, report.defects.first(), defect));
    };

    // The engineer writes a conclusion while the administrator, not yet updated, deletes
    // the report: the one that comes later (over the server: reaches it first) stands.
    CompanyDevice &later = editIsLater ? o.engineer : o.admin;
    // `later` is the device whose change has to stand. With `editIsLater` true that is the
    // engineer and `earlier` is the administrator; otherwise they swap.
    CompanyDevice &earlier = editIsLater ? o.admin : o.engineer;
    if (overTheServer) {
        // Both changes are made before either device syncs, so neither knows of the other's.
        edit();
        deleteDocument(o.admin, report.id);
        // The winner syncs first. In "server, deletion first" the administrator's deletion
        // arrives, and the engineer's edit then meets it as the one conflict counted below.
        later.sync();
        earlier.sync();
        // Whose work went is told.
        earlier.use();
        QCOMPARE(earlier.lastSummary().conflicts, 1);
        QVERIFY(!earlier.syncJournal().isEmpty());
        // One more run lets the first device pick up whatever the second one's run left on the
        // server.
        later.sync();
    } else {
        // Comparing addresses tells which device was passed: the engineer always edits and the
        // administrator always deletes, so only their order varies.
        const auto act = [&](CompanyDevice &device) {
            if (&device == &o.engineer)
                edit();
            else
                deleteDocument(o.admin, report.id);
        };
        act(earlier);
        // Reads the time of the first change, which is the deletion time if the report was deleted
        // and the update time if not. The second change then gets a later stamp.
        waitForClockPast(textOn(earlier, QStringLiteral("SELECT MAX(COALESCE(deleted_at, updated_at)) FROM documents "
                                                        "WHERE id = ?"),
                                {report.id}));
        act(later);
        // The first argument is the host. The outcome must depend on the times of the changes and
        // not on who hosts.
        const PeerLinkState exchanged =
            adminHosts ? test::exchangeOnLan(o.admin, o.engineer) : test::exchangeOnLan(o.engineer, o.admin);
        QVERIFY2(!exchanged.error, qPrintable(exchanged.error.value_or(QString())));
        // When the deletion wins, the engineer's lost text must still be readable in his own
        // journal.
        if (!editIsLater) {
            o.engineer.use();
            const QString journal = o.engineer.syncJournal().join(QLatin1Char('\n'));
            QVERIFY2(journal.contains(conclusion), qPrintable(journal));
        }
        // The result now goes to the server. The administrator runs twice, so that he also
        // receives what the engineer's run uploaded in between.
        o.admin.sync();
        o.engineer.sync();
        o.admin.sync();
    }

    const QHash<QString, SyncJson> documents = serverRowsOf(o.server.baseUrl(), o.adminToken, QStringLiteral("documents"));
    QCOMPARE(deletedOnServer(documents.value(report.id)), !editIsLater);
    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        QCOMPARE(documentLive(*device, report.id), editIsLater);
        // A document stays with every row it had, or goes with them.
        QVERIFY2(liveDefects(*device, report.id) == (editIsLater ? 2 : 0),
                 qPrintable(QStringLiteral("%1: %2 live defects").arg(device == &o.admin ? "admin" : "engineer")
                                .arg(liveDefects(*device, report.id))));
        // The text is looked up in the row that was edited, which is the first defect or the
        // report itself.
        if (editIsLater) {
            const QString edited = defectOnly ? QStringLiteral("SELECT description FROM defects WHERE id = ?")
                                              : QStringLiteral("SELECT conclusion FROM documents WHERE id = ?");
            QCOMPARE(textOn(*device, edited, {defectOnly ? report.defects.first() : report.id}), conclusion);
        }
        device->use();
        QCOMPARE(device->waiting(), 0);
    }
    if (editIsLater) {
        // The server's copies of the defects must be free of a deletion mark too, not just the
        // report's.
        const QHash<QString, SyncJson> defects =
            serverRowsOf(o.server.baseUrl(), o.adminToken, QStringLiteral("defects"));
        for (const QString &defect : report.defects)
            QVERIFY(!deletedOnServer(defects.value(defect)));
    }
}

void TestTableSharing::documentOpenedOnTwoDevicesHasOneSignaturePair_data()
{
    QTest::addColumn<bool>("overTheServer");
    QTest::newRow("over the server") << true;
    QTest::newRow("local network") << false;
}

// Both devices open the report before they hear of each other's signature slots. After one is
// signed and shared, each device must still hold one executor and one customer slot.
void TestTableSharing::documentOpenedOnTwoDevicesHasOneSignaturePair()
{
    QFETCH(bool, overTheServer);
    Organisation o;
    o.bothOnTheCompany();
    // The report is shared before anyone opens it, so each device comes to its slots on its own.
    const QString report = o.admin.newDocument(DocumentType::DefectReport);
    o.admin.sync();
    o.engineer.sync();
    QCOMPARE(openInPreview(o.admin, report).size(), 2);
    const QList<Signature> engineers = openInPreview(o.engineer, report);
    QCOMPARE(engineers.size(), 2);
    // The engineer signs as executor.
    o.engineer.use();
    // The first slot is the executor's, which the check by type below confirms. The customer slot
    // stays unsigned.
    test::await(o.engineer.app.repositories.signatures().saveImage(engineers.at(0).id, pngBytes()));
    if (overTheServer) {
        o.engineer.sync();
        o.admin.sync();
    } else {
        QVERIFY(!test::exchangeOnLan(o.admin, o.engineer).error);
    }

    // Opening the report again must not add slots either.
    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        QHash<QString, bool> signedByType;
        for (const Signature &slot : openInPreview(*device, report))
            signedByType.insert(slot.signatureType, slot.contentHash.has_value());
        QCOMPARE(signedByType, (QHash<QString, bool>{{QStringLiteral("executor"), true},
                                                     {QStringLiteral("customer"), false}}));
        // The hash above would hide two slots of one type, since the second replaces the first.
        // This count finds them, and it includes rows marked as deleted.
        QCOMPARE(countOn(*device, QStringLiteral("SELECT COUNT(*) FROM signatures WHERE document_id = ?"), {report}), 2);
    }
    if (overTheServer) {
        // Only the slot someone signed went to the server.
        const QHash<QString, SyncJson> onServer =
            serverRowsOf(o.server.baseUrl(), o.adminToken, QStringLiteral("signatures"));
        QCOMPARE(onServer.keys(), QStringList{engineers.at(0).id});
    }
}

// Edits demonstration data as a user would, tries the server and then the local exchange in both
// directions, and finally removes the set.
void TestTableSharing::demoRowsNeverLeaveTheDevice()
{
    Organisation o;
    o.bothOnTheCompany();
    o.admin.use();
    DemoDataService &demo = o.admin.app.repositories.demoData();
    test::await(demo.createDemoData());
    // The administrator edits the demo client and adds a defect to the demo report.
    const QString demoClient = textOn(o.admin, QStringLiteral("SELECT id FROM clients WHERE is_demo = 1 LIMIT 1"));
    const QString demoReport =
        textOn(o.admin, QStringLiteral("SELECT id FROM documents WHERE is_demo = 1 AND document_type = 'defect_report'"));
    // With an empty id the checks that a row is absent would pass without testing anything.
    QVERIFY(!demoClient.isEmpty() && !demoReport.isEmpty());
    test::await(o.admin.app.repositories.directories().saveChanges(
        QStringLiteral("clients"), demoClient, ColumnMap{{QStringLiteral("phone"), QStringLiteral("+7 999 000-11-22")}}));
    DefectFields defect;
    defect.description = QStringLiteral("Скол на ковше");
    // The id of the added defect is kept because the defect is searched for by it, and not just by
    // the demo prefix.
    const QString added = test::await(o.admin.app.repositories.defects().save(demoReport, std::nullopt, defect));
    // Nothing of it waits to be sent.
    QCOMPARE(o.admin.waiting(), 0);

    const qsizetype requestsBefore = o.server.requests().size();
    o.admin.sync();
    for (const QString &table : {QStringLiteral("clients"), QStringLiteral("documents"), QStringLiteral("defects"),
                                 QStringLiteral("companies"), QStringLiteral("equipment")}) {
        // The requests are checked as well as the server's rows, so a row that was sent but not
        // stored would be noticed too.
        for (const nlohmann::json &row : pushedRows(o.server, requestsBefore, table)) {
            const QString id = QString::fromStdString(row.value("id", std::string()));
            QVERIFY2(!id.startsWith(QLatin1String("demo-")) && id != added, qPrintable(table + QLatin1Char(' ') + id));
        }
        const QHash<QString, SyncJson> onServer = serverRowsOf(o.server.baseUrl(), o.adminToken, table);
        QVERIFY(!onServer.contains(demoClient) && !onServer.contains(demoReport) && !onServer.contains(added));
    }
    // Each device hosts once, so both directions of the exchange are tried.
    QVERIFY(!test::exchangeOnLan(o.admin, o.engineer).error);
    QVERIFY(!test::exchangeOnLan(o.engineer, o.admin).error);
    QCOMPARE(countOn(o.engineer, QStringLiteral("SELECT COUNT(*) FROM clients WHERE id = ?"), {demoClient}), 0);
    QCOMPARE(countOn(o.engineer, QStringLiteral("SELECT COUNT(*) FROM defects WHERE id = ?"), {added}), 0);

    // Removing the demo set removes every one of its rows, what the user added too.
    o.admin.use();
    test::await(demo.deleteDemoData());
    // The counts have no condition on deletion marks, so the rows must be gone and not merely
    // marked. The removal must not leave anything to send either.
    QCOMPARE(countOn(o.admin, QStringLiteral("SELECT COUNT(*) FROM defects WHERE id = ?"), {added}), 0);
    QCOMPARE(countOn(o.admin, QStringLiteral("SELECT COUNT(*) FROM clients WHERE is_demo = 1")), 0);
    QCOMPARE(o.admin.waiting(), 0);
}

void TestTableSharing::deviceColumnsNeverTravel()
{
    Organisation o;
    o.bothOnTheCompany();
    // A company edited here and a document with a PDF of this device's.
    o.admin.editPhone(o.orgRow, QStringLiteral("+7 111 000-00-00"));
    const QString report = o.admin.newDocument(DocumentType::DefectReport);
    o.admin.use();
    // Plain SQL sets the device's own columns. The conclusion written after it is an ordinary
    // edit, so the row has to be pushed while it carries these values.
    test::await(o.admin.app.db.run([report](SqlConnection &c) {
        c.execute(QStringLiteral("UPDATE documents SET pdf_path = 'generated/x.pdf', is_pdf_outdated = 1 WHERE id = ?"),
                  {report});
    }));
    writeConclusion(o.admin, report, QStringLiteral("Годен"));
    // A defect template the administrator's workbook marks inactive.
    const QString workbook = o.admin.app.root.filePath(QStringLiteral("templates.xlsx"));
    // The sheet has a header row and one template whose answer "нет" has to arrive as is_active =
    // 0.
    writeXlsxWorkbook(workbook, {XlsxSheet{excelDataTypeStorage(ExcelDataType::DefectTemplates),
                                           {{"defect_name", "is_active"}, {"Течь масла", "нет"}}}});
    const ExcelImportPreview preview = test::await(o.admin.app.repositories.excelImport().preview(
        workbook, ExcelDataType::DefectTemplates, DuplicateMode::SkipDuplicates));
    test::await(o.admin.app.repositories.importApply().apply(preview));
    const qsizetype requestsBefore = o.server.requests().size();
    o.admin.sync();
    o.engineer.sync();

    const QList<std::pair<QString, QStringList>> ownColumns{
        {QStringLiteral("companies"),
         {"is_active", "logo_path", "logo_original_path", "logo_optimized_path", "last_synced_at"}},
        {QStringLiteral("documents"), {"pdf_path", "is_pdf_outdated", "last_synced_at"}},
    };
    for (const auto &[table, columns] : ownColumns) {
        const QList<nlohmann::json> pushed = pushedRows(o.server, requestsBefore, table);
        // Without a pushed row the loop below would check nothing and still pass.
        QVERIFY(!pushed.isEmpty());
        for (const nlohmann::json &row : pushed) {
            // The key itself must be missing. A null value would also fail here, because
            // contains() finds it.
            for (const QString &column : columns)
                QVERIFY2(!row.contains(column.toStdString()), qPrintable(table + QLatin1Char('.') + column));
        }
    }
    // A template's active flag is shared: it reaches the other device.
    QCOMPARE(countOn(o.engineer, QStringLiteral("SELECT COUNT(*) FROM defect_templates WHERE defect_name = ? AND "
                                                "is_active = 0"),
                     {QStringLiteral("Течь масла")}),
             1);
    // The engineer has the report, but his path is empty or NULL although the administrator's is
    // set.
    QVERIFY(textOn(o.engineer, QStringLiteral("SELECT pdf_path FROM documents WHERE id = ?"), {report}).isEmpty());
}

// The class with Q_OBJECT is declared in this source file, so its moc output is included below;
// without it the test would not link.
QTEST_MAIN(TestTableSharing)
#include "test_table_sharing.moc"
