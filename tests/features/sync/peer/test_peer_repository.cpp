/*
 * Exercises a peer repository against a real SQLite database in a temporary data root: rows built
 * in memory or inserted by SQL go in, and the stored columns, the outbox and the exported text are
 * read back. The builders at the top make received rows, and apply() waits for the repository to
 * write a list and returns how many rows it took. Data functions hold the cases as stamps,
 * revisions and expected counts, and the test of the same name runs once per case. A new directory
 * and device are made before each run and dropped afterwards, device first, so no run sees rows of
 * another.
 */
#include "core/database/document_numbers.h"
#include "core/storage/app_paths.h"
#include "core/sync/content_hash.h"
#include "peer_fixture.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace kelmor;
using test::await;

namespace {

// The four stamps ascend by half an hour and share one fixed-width format, so their text order is
// also their time order. The expected winners below depend on that order.
const QString kTen = QStringLiteral("2025-03-01T10:00:00.000");
const QString kTenThirty = QStringLiteral("2025-03-01T10:30:00.000");
const QString kEleven = QStringLiteral("2025-03-01T11:00:00.000");
const QString kElevenThirty = QStringLiteral("2025-03-01T11:30:00.000");

// Builds a received row whose id stands both in the row and in its JSON, replacing an id already
// in data. The stamp goes into updatedAt alone, so callers put updated_at into the JSON
// themselves. Revisions and the dirty flag keep their defaults until a test sets them.
PeerRow peerRow(const QString &table, const QString &id, const QString &stamp, SyncJson data)
{
    PeerRow row;
    row.table = table;
    row.id = id;
    row.updatedAt = stamp;
    // The id has to be written before the move below, which leaves data in an unspecified state.
    data["id"] = id.toStdString();
    row.data = std::move(data);
    return row;
}

// The stamp fills updatedAt, created_at and updated_at alike. deleted_at is sent as an explicit
// null, not left out, so a client row that wins over a deleted one also clears the deletion.
PeerRow clientRow(const QString &id, const QString &stamp, const char *name = "Клиент")
{
    return peerRow(QStringLiteral("clients"), id, stamp,
                   SyncJson{{"name", name}, {"created_at", stamp.toStdString()}, {"updated_at", stamp.toStdString()},
                            {"deleted_at", nullptr}});
}

// Gives the same document number whatever the id. A test that depends on numbers overwrites
// document_number in the returned row.
PeerRow documentRow(const QString &id, const QString &stamp = kTen)
{
    return peerRow(QStringLiteral("documents"), id, stamp,
                   SyncJson{{"document_type", "defect_report"},
                            {"document_number", "D-7"},
                            {"status", "draft"},
                            {"language", "ru"},
                            {"created_at", stamp.toStdString()},
                            {"updated_at", stamp.toStdString()}});
}

// Carries the content hash but no path and no blob status, since those belong to the receiving
// device. The document has to be stored already or come in the same list, or the photo is an
// orphan.
PeerRow photoRow(const QString &id, const QString &documentId, const QString &hash)
{
    return peerRow(QStringLiteral("document_photos"), id, kTen,
                   SyncJson{{"document_id", documentId.toStdString()},
                            {"content_hash", hash.toStdString()},
                            {"created_at", kTen.toStdString()},
                            {"updated_at", kTen.toStdString()}});
}

// Leaves file_path out although the table requires it; receivedFilesLinkRowsByHash checks what is
// stored in its place. The JSON also has no updated_at, so the stamp travels in the row alone.
PeerRow pdfRow(const QString &id, const QString &documentId, const QString &hash)
{
    return peerRow(QStringLiteral("generated_files"), id, kTen,
                   SyncJson{{"document_id", documentId.toStdString()},
                            {"file_type", "pdf"},
                            {"content_hash", hash.toStdString()},
                            {"created_at", kTen.toStdString()}});
}

} // namespace

// Qt Test calls init() and cleanup() around each data row too, not just around each test function,
// so a case may reuse ids such as c-1 freely.
class PeerRepositoryTest : public QObject {
    Q_OBJECT

private:
    // Declared before the device because members are destroyed in reverse order: the device has to
    // go before the directory that holds its database file.
    std::unique_ptr<test::TempDataRoot> m_root;
    std::unique_ptr<test::PeerDevice> m_here;

    test::PeerDevice &here() { return *m_here; }
    // Blocks until the write is done. The result counts rows written, so a row that loses on its
    // stamp or is skipped adds nothing, while a refused value comes out as an exception.
    int apply(QList<PeerRow> rows) { return await(here().repository.applyRows(std::move(rows))); }

private Q_SLOTS:
    void init()
    {
        // Drops a device that may still be set before its directory is replaced on the next line.
        m_here.reset();
        m_root = std::make_unique<test::TempDataRoot>();
        m_here = std::make_unique<test::PeerDevice>(m_root->filePath(QStringLiteral("here.sqlite")));
    }

    void cleanup()
    {
        // Same order as in init(): the device first, then the directory with its database.
        m_here.reset();
        m_root.reset();
    }

    // A row replaces the local one when its stamp is strictly later. Equal stamps write nothing,
    // so two devices that already agree do not rewrite each other's rows.
    void newerRowsReplaceOlderOnes_data()
    {
        QTest::addColumn<QString>("localStamp");
        QTest::addColumn<QString>("incomingStamp");
        QTest::addColumn<int>("applied");
        QTest::newRow("later") << kTen << kTenThirty << 1;
        QTest::newRow("same text") << kTen << kTen << 0;
        QTest::newRow("earlier") << kTenThirty << kTen << 0;
        // An empty stamp loses against a row that is here, although it is good enough to insert a
        // row that is not, as emptyStampInsertsANewRow checks.
        QTest::newRow("empty incoming stamp") << kTen << QString() << 0;
    }

    void newerRowsReplaceOlderOnes()
    {
        QFETCH(QString, localStamp);
        QFETCH(QString, incomingStamp);
        // The first apply meets an empty table and must insert, whatever the stamp. Just the
        // second one tests the comparison.
        QCOMPARE(apply({clientRow(QStringLiteral("c-1"), localStamp, "Старое")}), 1);
        QFETCH(int, applied);
        QCOMPARE(apply({clientRow(QStringLiteral("c-1"), incomingStamp, "Новое")}), applied);
        // The name shows which copy was kept, so a wrong count and a wrong write are caught
        // separately. For "later", 10:30 beats 10:00: the count is 1 and the second name is
        // stored.
        QCOMPARE(here().row(QStringLiteral("clients"), QStringLiteral("c-1"))->text(QStringLiteral("name")),
                 applied ? QStringLiteral("Новое") : QStringLiteral("Старое"));
    }

    void emptyStampInsertsANewRow()
    {
        // With no local row there is no stamp to compare with, so a missing time does not stop the
        // insert.
        QCOMPARE(apply({clientRow(QStringLiteral("c-1"), QString())}), 1);
        QVERIFY(here().row(QStringLiteral("clients"), QStringLiteral("c-1")));
    }

    // The local row was edited at 10:00 and deleted at 11:00. An edit of 10:30 is later than
    // updated_at but earlier than the deletion and must lose; one of 11:30 must win.
    void aDeleteAfterTheEditCarriesTheRowsStamp_data()
    {
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<int>("applied");
        QTest::newRow("between edit and delete") << kTenThirty << 0;
        QTest::newRow("after the delete") << kElevenThirty << 1;
    }

    void aDeleteAfterTheEditCarriesTheRowsStamp()
    {
        // Inserted by SQL to get a row whose deleted_at is later than its updated_at; clientRow
        // gives both times one stamp and no deletion.
        here().exec(QStringLiteral("INSERT INTO clients (id, name, created_at, updated_at, deleted_at) "
                                   "VALUES ('c-1', 'Удалённый', ?, ?, ?)"),
                    {kTen, kTen, kEleven});
        // Peers decide from the manifest what to ask for, so it has to show the 11:00 of the
        // deletion, not the 10:00 of the last edit.
        QCOMPARE(await(here().repository.manifest()).rows.value(QStringLiteral("clients|c-1")).stamp, kEleven);

        QFETCH(QString, incoming);
        QFETCH(int, applied);
        QCOMPARE(apply({clientRow(QStringLiteral("c-1"), incoming, "Правка")}), applied);
        const SqlRow row = *here().row(QStringLiteral("clients"), QStringLiteral("c-1"));
        if (applied) {
            // The winning edit brings a null deleted_at, which brings the row back to life.
            QVERIFY(row.isNull(QStringLiteral("deleted_at")));
            QCOMPARE(row.text(QStringLiteral("name")), QStringLiteral("Правка"));
        } else {
            QCOMPARE(row.text(QStringLiteral("deleted_at")), kEleven);
        }
    }

    // The local stamps are read for the whole list first: a second copy of a row in the
    // same list must meet the row its first copy wrote.
    void twoCopiesOfARowInOneListMeetInOrder_data()
    {
        // An empty localStamp means that no row is here beforehand. The applied column counts the
        // copies of c-1 alone.
        QTest::addColumn<QString>("localStamp");
        QTest::addColumn<QString>("firstStamp");
        QTest::addColumn<QString>("secondStamp");
        QTest::addColumn<int>("applied");
        QTest::addColumn<QString>("name");
        // Both copies count here: the first is inserted at 10:00 and the second updates it at
        // 10:30.
        QTest::newRow("new row, later copy second") << QString() << kTen << kTenThirty << 2 << "Вторая";
        QTest::newRow("new row, earlier copy second") << QString() << kTenThirty << kTen << 1 << "Первая";
        // The case that catches a stale comparison: 10:30 is later than the 10:00 that was here at
        // the start, but earlier than the 11:00 the first copy has just written, so the second
        // copy must lose.
        QTest::newRow("older row, earlier copy second") << kTen << kEleven << kTenThirty << 1 << "Первая";
        QTest::newRow("newer row, both earlier") << kElevenThirty << kEleven << kTenThirty << 0 << "Своя";
    }

    void twoCopiesOfARowInOneListMeetInOrder()
    {
        QFETCH(QString, localStamp);
        QFETCH(QString, firstStamp);
        QFETCH(QString, secondStamp);
        if (!localStamp.isEmpty())
            QCOMPARE(apply({clientRow(QStringLiteral("c-1"), localStamp, "Своя")}), 1);
        QFETCH(int, applied);
        // A row of another id stands between the two copies, so they are not neighbours in the
        // list. It is new in each case, which accounts for the extra one in the expected count.
        QCOMPARE(apply({clientRow(QStringLiteral("c-1"), firstStamp, "Первая"),
                        clientRow(QStringLiteral("c-2"), kTen, "Другая"),
                        clientRow(QStringLiteral("c-1"), secondStamp, "Вторая")}),
                 applied + 1);
        QFETCH(QString, name);
        QCOMPARE(here().row(QStringLiteral("clients"), QStringLiteral("c-1"))->text(QStringLiteral("name")), name);
        // The second copy must update or be dropped, not add a row: c-1 and c-2 are what remains.
        QCOMPARE(here().count(QStringLiteral("clients")), 2);
    }

    // Deleted rows stay in the manifest, since a peer could not learn of a deletion from a row
    // that is simply absent. Keys have the form table|id.
    void manifestListsDeletedRowsWithTheirStampsAndServerRevisions()
    {
        // The five values fill the created and updated times of both rows, then deleted_at of
        // 'gone'. 'live' has no server revision, 'gone' has 12.
        here().exec(QStringLiteral("INSERT INTO clients (id, name, created_at, updated_at, deleted_at, server_rev) "
                                   "VALUES ('live', 'a', ?, ?, NULL, NULL), ('gone', 'b', ?, ?, ?, 12)"),
                    {kTen, kTen, kTen, kTen, kEleven});
        here().exec(QStringLiteral("INSERT INTO app_settings (key, value, updated_at) VALUES ('k', 'v', ?)"), {kTen});
        const PeerManifest manifest = await(here().repository.manifest());
        QCOMPARE(manifest.rows.value(QStringLiteral("clients|live")).stamp, kTen);
        QCOMPARE(manifest.rows.value(QStringLiteral("clients|gone")).stamp, kEleven);
        QVERIFY(manifest.tellsServerRevs);
        // Collecting the keys that carry a revision shows that a NULL server_rev arrives as no
        // value and not as zero: 'live' must not be in the list.
        QStringList withRevision;
        for (auto it = manifest.rows.cbegin(); it != manifest.rows.cend(); ++it) {
            if (it.value().serverRev)
                withRevision.append(it.key());
        }
        QCOMPARE(withRevision, QStringList{QStringLiteral("clients|gone")});
        QCOMPARE(manifest.rows.value(QStringLiteral("clients|gone")).serverRev, std::optional<qint64>(12));
        // The setting inserted above has a stamp like any synced row, so its absence comes from
        // its table being left out.
        for (const QString &key : manifest.rows.keys())
            QVERIFY2(!key.startsWith(QStringLiteral("app_settings|")), qPrintable(key));
    }

    // The revisions and the dirty flag travel beside the JSON, as members of the row, while
    // columns that describe this device's own files are dropped from the JSON.
    void exportedRowsKeepRevisionsAndLeaveLocalColumnsOut()
    {
        here().addDocument(QStringLiteral("doc-1"));
        // Every column that must not leave the device gets a value here except last_synced_at, so
        // a leaked path or blob status would be seen in the JSON below.
        here().exec(QStringLiteral("INSERT INTO document_photos (id, document_id, original_path, annotated_path, "
                                   "optimized_path, content_hash, blob_status, blob_key, created_at, updated_at, rev, "
                                   "server_rev, dirty) VALUES ('p-1', 'doc-1', 'a.jpg', 'b.jpg', 'c.jpg', ?, "
                                   "'uploaded', 'k', ?, ?, 5, 3, 1)"),
                    {QString(64, QLatin1Char('a')), kTen, kTen});
        // Three keys, one answer: an id that is not here and a table that is not exported are
        // skipped without an error.
        const QList<PeerRow> rows = await(here().repository.rowsFor(
            {PeerKey{QStringLiteral("document_photos"), QStringLiteral("p-1")},
             PeerKey{QStringLiteral("document_photos"), QStringLiteral("missing")},
             PeerKey{QStringLiteral("app_settings"), QStringLiteral("sync_org_id")}}));
        QCOMPARE(rows.size(), 1);
        const PeerRow &row = rows.first();
        QCOMPARE(row.rev, qint64(5));
        QCOMPARE(row.serverRev, std::optional<qint64>(3));
        QVERIFY(row.dirty);
        QCOMPARE(row.updatedAt, kTen);
        QCOMPARE(QString::fromStdString(row.data["document_id"].get<std::string>()), QStringLiteral("doc-1"));
        for (const char *column : {"original_path", "annotated_path", "optimized_path", "blob_status", "blob_key",
                                   "last_synced_at"})
            QVERIFY2(!row.data.contains(column), column);
        // The hash has to go along, because the receiver finds the file's bytes by it.
        QVERIFY(row.data.contains("content_hash"));
    }

    void exportsReadAtMostTwoHundredIdsAStatement()
    {
        QStringList values;
        // Steps by two, so the ids are c-0, c-2 up to c-448: 225 rows, while the keys below ask
        // for all 450 numbers. The second placeholder occurs twice and fills both times.
        for (int i = 0; i < 450; i += 2)
            values.append(QStringLiteral("('c-%1', 'n', '%2', '%2')").arg(i).arg(kTen));
        here().exec(QStringLiteral("INSERT INTO clients (id, name, created_at, updated_at) VALUES ") +
                    values.join(QLatin1Char(',')));
        QList<PeerKey> keys;
        for (int i = 0; i < 450; ++i)
            keys.append(PeerKey{QStringLiteral("clients"), QStringLiteral("c-%1").arg(i)});
        // The column set is read once; after that only the organisation the device works
        // for and the exports count.
        await(here().repository.rowsFor({keys.first()}));
        here().faults->countOnly();
        const QList<PeerRow> rows = await(here().repository.rowsFor(keys));
        // One statement reads the organisation and three read the rows: 450 ids in groups of 200,
        // 200 and 50. Missing ids count towards a group as well.
        QCOMPARE(here().faults->statementsRun(), 1 + 3);
        QCOMPARE(rows.size(), 225);
    }

    // An apply keeps the columns and the statement of the last row of a table for the
    // next one: rows with as many members but other ones must still write their own.
    void rowsOfOneListWithOtherMembersWriteTheirOwn()
    {
        // The first and third rows carry comment, the second carries inn instead. The number of
        // members is the same in all three, so comparing counts would not notice the change.
        PeerRow first = clientRow(QStringLiteral("c-1"), kTen);
        first.data["comment"] = "первый";
        PeerRow second = clientRow(QStringLiteral("c-2"), kTen);
        second.data["inn"] = "7700000002";
        // Returns to the members of the first row, so the columns have to be switched a second
        // time.
        PeerRow third = clientRow(QStringLiteral("c-3"), kTen);
        third.data["comment"] = "третий";
        QCOMPARE(apply({first, second, third}), 3);
        const auto one = here().row(QStringLiteral("clients"), QStringLiteral("c-1"));
        const auto two = here().row(QStringLiteral("clients"), QStringLiteral("c-2"));
        const auto three = here().row(QStringLiteral("clients"), QStringLiteral("c-3"));
        QCOMPARE(one->text(QStringLiteral("comment")), QStringLiteral("первый"));
        // The null checks catch a value written under the column of the row before it; the text
        // checks catch one that was lost.
        QVERIFY(one->isNull(QStringLiteral("inn")));
        QCOMPARE(two->text(QStringLiteral("inn")), QStringLiteral("7700000002"));
        QVERIFY(two->isNull(QStringLiteral("comment")));
        QCOMPARE(three->text(QStringLiteral("comment")), QStringLiteral("третий"));
        QVERIFY(three->isNull(QStringLiteral("inn")));
    }

    // An orphan is skipped and not treated as a failure: the call returns 0 without throwing,
    // unlike a value that the table refuses. The peer may send the parent later.
    void childrenWithoutTheirParentAreNotApplied()
    {
        const PeerRow defect = peerRow(QStringLiteral("defects"), QStringLiteral("d-1"), kTen,
                                       SyncJson{{"document_id", "nowhere"}, {"number", 1}, {"description", "x"},
                                                {"created_at", kTen.toStdString()}, {"updated_at", kTen.toStdString()}});
        const PeerRow annotation =
            peerRow(QStringLiteral("photo_annotations"), QStringLiteral("a-1"), kTen,
                    SyncJson{{"photo_id", "nowhere"}, {"created_at", kTen.toStdString()},
                             {"updated_at", kTen.toStdString()}});
        QCOMPARE(apply({defect, annotation}), 0);
        QCOMPARE(here().count(QStringLiteral("defects")), 0);
        QCOMPARE(here().count(QStringLiteral("photo_annotations")), 0);

        // Parents first, whatever order they came in.
        QCOMPARE(apply({defect, documentRow(QStringLiteral("nowhere"))}), 2);
        // The defect stood before its document in the list and was still written, so the order of
        // tables comes from the repository and not from the sender.
        QCOMPARE(here().count(QStringLiteral("defects")), 1);
    }

    // A received row is inserted first and compared with the local one only when its id
    // is taken: a row here whose newer copy lacks its parent stays as it is.
    void aNewerCopyWithoutItsParentLeavesTheRowHere()
    {
        // The stamp goes into updatedAt and updated_at while created_at stays at 10:00, as for a
        // later edit of one and the same defect.
        const auto defect = [](const QString &stamp, const char *document, const char *description) {
            return peerRow(QStringLiteral("defects"), QStringLiteral("d-1"), stamp,
                           SyncJson{{"document_id", document}, {"number", 1}, {"description", description},
                                    {"created_at", kTen.toStdString()}, {"updated_at", stamp.toStdString()}});
        };
        QCOMPARE(apply({documentRow(QStringLiteral("doc-1")), defect(kTen, "doc-1", "своя")}), 2);
        // By its stamp the copy would win, 11:00 against 10:00. The missing document 'nowhere' is
        // what keeps it out, and no part of it may reach the stored row.
        QCOMPARE(apply({defect(kEleven, "nowhere", "чужая")}), 0);
        const std::optional<SqlRow> kept = here().row(QStringLiteral("defects"), QStringLiteral("d-1"));
        QCOMPARE(kept->text(QStringLiteral("description")), QStringLiteral("своя"));
        QCOMPARE(kept->text(QStringLiteral("document_id")), QStringLiteral("doc-1"));
    }

    // Only a taken id is left alone by the insert: a value the table refuses still fails
    // the whole list, for a new row as for one that is here.
    void aRefusedValueFailsTheListWhetherTheRowIsHereOrNot_data()
    {
        QTest::addColumn<bool>("rowIsHere");
        QTest::newRow("new row") << false;
        QTest::newRow("row here") << true;
    }

    void aRefusedValueFailsTheListWhetherTheRowIsHereOrNot()
    {
        QFETCH(bool, rowIsHere);
        if (rowIsHere)
            QCOMPARE(apply({clientRow(QStringLiteral("c-1"), kTen, "Своя")}), 1);
        // Stamped 11:00, later than the 10:00 of the stored row, so in the "row here" case it
        // passes the comparison and its null name really reaches the table.
        PeerRow nameless = clientRow(QStringLiteral("c-1"), kEleven);
        nameless.data["name"] = nullptr;
        // c-2 is a good row placed ahead of the bad one, so its absence afterwards shows that the
        // list was undone as a whole.
        QVERIFY_THROWS_EXCEPTION(std::exception, apply({clientRow(QStringLiteral("c-2"), kTen), nameless}));
        // One row if c-1 was here before, none otherwise. A c-2 left behind by the failed list
        // would make the count one too high.
        QCOMPARE(here().count(QStringLiteral("clients")), rowIsHere ? 1 : 0);
        if (rowIsHere)
            QCOMPARE(here().row(QStringLiteral("clients"), QStringLiteral("c-1"))->text(QStringLiteral("name")),
                     QStringLiteral("Своя"));
    }

    // Revisions and the dirty flag are taken from the row's members, and JSON members that name no
    // column or a column of this device's own are ignored without failing the row.
    void receivedValuesAreWrittenAsSent()
    {
        PeerRow row = documentRow(QStringLiteral("doc-1"));
        row.rev = 7;
        row.serverRev = 4;
        row.dirty = false;
        row.data["is_pdf_outdated"] = true;
        row.data["conclusion"] = "Годен";
        row.data["no_such_column"] = "ignored";
        row.data["pdf_path"] = "C:\\elsewhere\\x.pdf";
        // Conflicts with row.rev on purpose: the 7 of the member must be stored, not this 99.
        row.data["rev"] = 99;
        QCOMPARE(apply({row}), 1);
        const SqlRow stored = *here().row(QStringLiteral("documents"), QStringLiteral("doc-1"));
        QCOMPARE(stored.text(QStringLiteral("conclusion")), QStringLiteral("Годен"));
        // Whether this device's own PDF is outdated is this device's to say, as on the pull.
        QCOMPARE(stored.integer(QStringLiteral("is_pdf_outdated")), qint64(0));
        QCOMPARE(stored.integer(QStringLiteral("rev")), qint64(7));
        QCOMPARE(stored.integer(QStringLiteral("server_rev")), qint64(4));
        QCOMPARE(stored.integer(QStringLiteral("dirty")), qint64(0));
        QVERIFY(stored.isNull(QStringLiteral("pdf_path")));
        // The row came clean, so there is nothing to send to the server and no outbox entry may
        // appear.
        QCOMPARE(here().count(QStringLiteral("sync_outbox")), 0);
    }

    // A new row is bound straight from its JSON, an update through QVariants: both must
    // store what binding the value's QVariant stores.
    void newAndUpdatedRowsStoreTheValueOfTheirJson_data()
    {
        QTest::addColumn<QString>("id");
        // Holds the source text of one JSON value, so a string case includes its own quotes. With
        // rawText set, the bytes are taken as the string itself.
        QTest::addColumn<QByteArray>("json");
        // Text given as its bytes, not parsed: the parser refuses what is not UTF-8.
        QTest::addColumn<bool>("rawText");
        QTest::newRow("ASCII text") << QStringLiteral("c-9") << QByteArray("\"oil change\"") << false;
        QTest::newRow("empty text") << QStringLiteral("c-9") << QByteArray("\"\"") << false;
        QTest::newRow("Cyrillic text and id") << QStringLiteral("клиент-9") << QByteArray("\"ООО «Клиент»\"") << false;
        // The literal is split before the letter a because a hex escape in C++ takes in as many
        // hex digits as follow, and a is one. The bad sequence case splits before b for the same
        // reason.
        QTest::newRow("byte order mark, noncharacter")
            << QStringLiteral("c-9") << QByteArray("\"\xEF\xBB\xBF" "a\xEF\xBF\xBE\xF4\x8F\xBF\xBF\"") << false;
        QTest::newRow("escapes") << QStringLiteral("c-9") << QByteArray("\"a\\u0000b\\n\\\"\"") << false;
        QTest::newRow("null") << QStringLiteral("c-9") << QByteArray("null") << false;
        QTest::newRow("true") << QStringLiteral("c-9") << QByteArray("true") << false;
        QTest::newRow("false") << QStringLiteral("c-9") << QByteArray("false") << false;
        // This case and the next are the two ends of the signed 64-bit range, which SQLite
        // integers cover as well.
        QTest::newRow("negative") << QStringLiteral("c-9") << QByteArray("-9223372036854775808") << false;
        QTest::newRow("largest integer") << QStringLiteral("c-9") << QByteArray("9223372036854775807") << false;
        // Greater than the largest SQLite integer. The test fixes no stored form for it; it
        // demands that both ways of writing give what the reference row holds.
        QTest::newRow("past the integers") << QStringLiteral("c-9") << QByteArray("18446744073709551615") << false;
        QTest::newRow("real") << QStringLiteral("c-9") << QByteArray("2.5") << false;
        QTest::newRow("byte order mark inside") << QStringLiteral("c-9") << QByteArray("\"a\xEF\xBB\xBF\"") << false;
        QTest::newRow("bad sequence") << QStringLiteral("c-9") << QByteArray("a\xC3\x28" "b\xFF") << true;
        QTest::newRow("overlong, surrogate")
            << QStringLiteral("c-9") << QByteArray("\xC0\xAF\xED\xA0\x80\xD0\x96") << true;
        QTest::newRow("cut short") << QStringLiteral("c-9") << QByteArray("\xD0\x96\xE2\x82") << true;
    }

    void newAndUpdatedRowsStoreTheValueOfTheirJson()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, json);
        QFETCH(bool, rawText);
        // Raw bytes become a JSON string without the parser, so malformed text can reach the
        // binding code.
        const SyncJson value = rawText ? SyncJson(json.toStdString()) : SyncJson::parse(json.toStdString());
        // Two rows are prepared: 'reference' stores the value through its QVariant and sets the
        // expectation, while 'old' has no comment and a stamp of 10:00, so the copy of 11:00 below
        // takes the update path.
        here().exec(QStringLiteral("INSERT INTO clients (id, name, comment, created_at, updated_at) VALUES "
                                   "('reference', 'n', ?, ?, ?), ('old', 'n', NULL, ?, ?)"),
                    {sqlValueFromJson(value, QStringLiteral("comment")), kTen, kTen, kTen, kTen});
        PeerRow inserted = clientRow(id, kEleven);
        inserted.data["comment"] = value;
        PeerRow updated = clientRow(QStringLiteral("old"), kEleven);
        updated.data["comment"] = value;
        // One list covers both paths: the new id is inserted and 'old' is updated.
        QCOMPARE(apply({inserted, updated}), 2);
        // Compares storage class together with value. Without the type, text and a number that
        // read alike would pass as equal; null and empty text come out as "null NULL" and "text
        // ''".
        const auto stored = [this](const QString &rowId) {
            return here().scalar(QStringLiteral("SELECT typeof(comment) || ' ' || quote(comment) FROM clients WHERE id = ?"),
                                 {rowId}).toString();
        };
        const QString expected = stored(QStringLiteral("reference"));
        QCOMPARE(stored(id), expected);
        QCOMPARE(stored(QStringLiteral("old")), expected);
        // Looks the row up by its id and reads a column bound next to the tested one, so a wrongly
        // bound id or a shifted value is noticed as well.
        QCOMPARE(here().scalar(QStringLiteral("SELECT name FROM clients WHERE id = ?"), {id}).toString(),
                 QStringLiteral("Клиент"));
    }

    // An empty operation means that no outbox row is expected. A deletion alone queues nothing: it
    // is the dirty flag that says the server has not seen the change.
    void dirtyRowsAreQueuedForTheServer_data()
    {
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("operation");
        QTest::newRow("clean") << false << false << QString();
        QTest::newRow("clean delete") << false << true << QString();
        QTest::newRow("dirty edit") << true << false << "upsert";
        QTest::newRow("dirty delete") << true << true << "delete";
    }

    void dirtyRowsAreQueuedForTheServer()
    {
        QFETCH(bool, dirty);
        QFETCH(bool, deleted);
        PeerRow row = clientRow(QStringLiteral("c-1"), kTen);
        row.dirty = dirty;
        // Becomes base_rev of the outbox row, the server revision on which the change was made.
        row.serverRev = 12;
        // The sender marks a deletion just by this time. The operation in the outbox has to be
        // derived from it.
        if (deleted)
            row.data["deleted_at"] = kTen.toStdString();
        QCOMPARE(apply({row}), 1);
        QFETCH(QString, operation);
        QCOMPARE(here().count(QStringLiteral("sync_outbox")), operation.isEmpty() ? 0 : 1);
        if (!operation.isEmpty()) {
            QCOMPARE(here().scalar(QStringLiteral("SELECT operation FROM sync_outbox WHERE entity_table = 'clients' "
                                                  "AND entity_id = 'c-1'")).toString(),
                     operation);
            QCOMPARE(here().scalar(QStringLiteral("SELECT base_rev FROM sync_outbox")).toInt(), 12);
        }
        // The flag is stored as received, so a change that one device had not sent remains unsent
        // here too.
        QCOMPARE(here().row(QStringLiteral("clients"), QStringLiteral("c-1"))->integer(QStringLiteral("dirty")),
                 qint64(dirty ? 1 : 0));
    }

    // A row of the local row's very stamp brings only a later server revision: the other
    // device sent that version. Where it holds the local values and was sent, the local
    // change is the server's already; else the local values stay, queued on the later
    // revision. Revision 0 stands for none, base -1 for no outbox row.
    void aRowOfTheSameStampBringsItsServerRevision_data()
    {
        QTest::addColumn<int>("localServerRev");
        QTest::addColumn<QString>("incomingStamp");
        QTest::addColumn<QString>("incomingName");
        QTest::addColumn<bool>("incomingDirty");
        QTest::addColumn<int>("incomingServerRev");
        QTest::addColumn<int>("applied");
        QTest::addColumn<int>("serverRev");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<int>("baseRev");
        // The instant of kTen without its milliseconds. The texts differ, so a plain comparison of
        // text would not see these two stamps as the same.
        const QString sameInstant = QStringLiteral("2025-03-01T10:00:00");
        // Traced: the row here is dirty and has no revision. The peer holds the same values,
        // clean, at revision 5, so revision 5 is taken, the dirty flag is cleared and the outbox
        // row is gone.
        QTest::newRow("the version sent there") << 0 << kTen << "Клиент" << false << 5 << 1 << 5 << false << -1;
        QTest::newRow("the version sent there, stamp written another way")
            << 0 << sameInstant << "Клиент" << false << 5 << 1 << 5 << false << -1;
        QTest::newRow("the version sent there over an older revision")
            << 3 << kTen << "Клиент" << false << 5 << 1 << 5 << false << -1;
        // Same values, but the peer has not sent them either. Revision 5 is taken over, yet the
        // change still has to go out, so the row stays dirty and its outbox entry moves to base 5.
        QTest::newRow("the same values, unsent there too") << 0 << kTen << "Клиент" << true << 5 << 1 << 5 << true << 5;
        // Revision 5 belongs to a version with another name. The local name is kept and queued
        // against 5, so one row counts as applied although no visible value changes.
        QTest::newRow("other values") << 0 << kTen << "Другой" << false << 5 << 1 << 5 << true << 5;
        QTest::newRow("other values over an older revision")
            << 3 << kTen << "Другой" << false << 5 << 1 << 5 << true << 5;
        // Revision 5 is behind the 7 that is here, so nothing is taken: 0 applied, and revision
        // and base stay at 7. The next case shows that an equal revision is not a later one.
        QTest::newRow("a later revision here") << 7 << kTen << "Клиент" << false << 5 << 0 << 7 << true << 7;
        QTest::newRow("the same revision") << 5 << kTen << "Клиент" << false << 5 << 0 << 5 << true << 5;
        QTest::newRow("no revision there") << 0 << kTen << "Клиент" << false << 0 << 0 << 0 << true << 0;
    }

    void aRowOfTheSameStampBringsItsServerRevision()
    {
        QFETCH(int, localServerRev);
        PeerRow local = clientRow(QStringLiteral("c-1"), kTen, "Клиент");
        // Dirty from the start, so an outbox row exists before the second apply and its removal or
        // new base can be observed.
        local.dirty = true;
        // A zero in the table leaves the member unset; it must not be stored as revision 0.
        if (localServerRev)
            local.serverRev = localServerRev;
        QCOMPARE(apply({local}), 1);

        QFETCH(QString, incomingStamp);
        QFETCH(QString, incomingName);
        QFETCH(int, incomingServerRev);
        PeerRow incoming = clientRow(QStringLiteral("c-1"), incomingStamp, qPrintable(incomingName));
        QFETCH(bool, incomingDirty);
        incoming.dirty = incomingDirty;
        if (incomingServerRev)
            incoming.serverRev = incomingServerRev;
        QTEST(apply({incoming}), "applied");

        const std::optional<SqlRow> row = here().row(QStringLiteral("clients"), QStringLiteral("c-1"));
        // Holds in each case, since at equal stamps the incoming values are not written, even
        // where they differ.
        QCOMPARE(row->text(QStringLiteral("name")), QStringLiteral("Клиент"));
        QTEST(int(row->integer(QStringLiteral("server_rev"), 0)), "serverRev");
        QTEST(row->integer(QStringLiteral("dirty")) == 1, "dirty");
        // Tells three states apart: no outbox row gives an invalid variant and becomes -1, a row
        // without a base gives 0 through COALESCE, and otherwise the base itself comes back.
        const QVariant base = here().scalar(QStringLiteral("SELECT COALESCE(base_rev, 0) FROM sync_outbox WHERE "
                                                           "entity_table = 'clients' AND entity_id = 'c-1'"));
        QTEST(base.isValid() ? base.toInt() : -1, "baseRev");
        QCOMPARE(here().count(QStringLiteral("sync_outbox")), base.isValid() ? 1 : 0);
    }

    void oneBadRowWritesNoneOfTheList()
    {
        PeerRow bad = clientRow(QStringLiteral("c-2"), kTen);
        // A nested object has no form that fits a column, so this row fails the write.
        bad.data["comment"] = SyncJson{{"nested", 1}};
        bad.dirty = true;
        PeerRow good = clientRow(QStringLiteral("c-1"), kTen);
        good.dirty = true;
        // The good rows belong to two tables and one of them is dirty, so the undo has to reach
        // across tables and into the outbox.
        QVERIFY_THROWS_EXCEPTION(std::exception, apply({good, documentRow(QStringLiteral("doc-1")), bad}));
        QCOMPARE(here().count(QStringLiteral("clients")), 0);
        QCOMPARE(here().count(QStringLiteral("documents")), 0);
        QCOMPARE(here().count(QStringLiteral("sync_outbox")), 0);
    }

    // The lists a pull writes together share a transaction: a list that fails leaves those
    // before it written, once each (also their outbox rows), and none after it; a write
    // queued behind the failure writes nothing.
    void listsOfOneWriteKeepThoseBeforeAFailedOne_data()
    {
        QTest::addColumn<int>("failing");
        QTest::newRow("none fails") << -1;
        QTest::newRow("first fails") << 0;
        QTest::newRow("middle fails") << 1;
        QTest::newRow("last fails") << 2;
    }

    void listsOfOneWriteKeepThoseBeforeAFailedOne()
    {
        QFETCH(int, failing);
        QList<QList<PeerRow>> lists;
        for (int list = 0; list < 3; ++list) {
            QList<PeerRow> rows{clientRow(QStringLiteral("c-%1-a").arg(list), kTen),
                                clientRow(QStringLiteral("c-%1-b").arg(list), kTen)};
            // Makes each written row leave an outbox row too, which lets the count below find
            // entries that were written twice or left behind.
            for (PeerRow &row : rows)
                row.dirty = true;
            // The other row of the failing list is valid, so finding neither of them shows that
            // the list was undone as a whole.
            if (list == failing)
                rows.last().data["name"] = nullptr;
            lists.append(rows);
        }
        // Shared by the two calls of this test: the first records its failure in it, and the
        // second reads it to see whether it may still write.
        auto turns = std::make_shared<PeerRepository::WritesInTurn>();
        const PeerRepository::ListsWritten written =
            await(here().repository.applyListsInTurn(lists, turns, true));
        // The index of the failing list is also the number of lists before it. With failing = 1,
        // list 0 is kept and lists 1 and 2 are not: two clients and two outbox rows remain.
        const int kept = failing < 0 ? 3 : failing;
        // In parentheses this is a list of kept entries, each with the value 2, for the two rows
        // of a written list. Braces would make a list of the two numbers.
        QCOMPARE(written.rows, QList<int>(kept, 2));
        QCOMPARE(bool(written.failure), failing >= 0);
        QCOMPARE(turns->failed, failing >= 0);
        for (int list = 0; list < 3; ++list)
            QCOMPARE(here().count(QStringLiteral("clients"), QStringLiteral("id LIKE ?"),
                                  {QStringLiteral("c-%1-%").arg(list)}),
                     list < kept ? 2 : 0);
        QCOMPARE(here().count(QStringLiteral("sync_outbox")), 2 * kept);

        // A valid row, so the earlier failure is the one thing that can stop it. After a failure
        // the call reports no written list at all.
        const PeerRepository::ListsWritten later =
            await(here().repository.applyListsInTurn({{clientRow(QStringLiteral("later"), kTen)}}, turns, true));
        QCOMPARE(later.rows.size(), failing < 0 ? 1 : 0);
        QCOMPARE(bool(here().row(QStringLiteral("clients"), QStringLiteral("later"))), failing < 0);
    }

    // A new number passes the numbers of documents received in a write of several lists,
    // not those of a list that failed and was not written.
    void aNewNumberPassesTheNumbersOfTheListsWritten()
    {
        // Replaces the fixed number of documentRow, since this test is about the numbers received.
        const auto document = [](const QString &id, const char *number) {
            PeerRow row = documentRow(id);
            row.data["document_number"] = number;
            return row;
        };
        // Makes the third list fail after it has brought in the highest number, 12.
        PeerRow refused = clientRow(QStringLiteral("c-refused"), kTen);
        refused.data["name"] = nullptr;
        const QList<QList<PeerRow>> lists{{document(QStringLiteral("d-1"), "DV-2025-000005")},
                                          {document(QStringLiteral("d-2"), "DV-2025-000009")},
                                          {document(QStringLiteral("d-3"), "DV-2025-000012"), refused}};
        const PeerRepository::ListsWritten written = await(
            here().repository.applyListsInTurn(lists, std::make_shared<PeerRepository::WritesInTurn>(), true));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(written.rows, (QList<int>{1, 1}));
        QVERIFY(written.failure);
        // The date lies in 2025, the year that stands in the received numbers, so the new number
        // continues their sequence.
        const QString next = await(here().database.run([](SqlConnection &c) {
            return takeNextDocumentNumber(c, QStringLiteral("defect_report"),
                                          QDateTime(QDate(2025, 6, 1), QTime(12, 0)));
        }));
        // One past the 9 of the second list. A result of 13 would mean that the undone third list
        // had still moved the counter.
        QCOMPARE(next, QStringLiteral("DV-2025-000010"));
    }

    // The host answers a rows request with text it writes itself: byte for byte what the
    // JSON writer writes of the rows rowsFor reads, for values of every kind.
    void rowsAnswersAreTheJsonWritersTextOfTheirRows()
    {
        const QString insert =
            QStringLiteral("INSERT INTO clients (id, name, comment, inn, server_rev, rev, dirty, created_at, "
                           "updated_at, deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Quotes, a backslash, line break, tab and control characters test the escaping, where a
        // writer made by hand most easily differs. The unset inn tests null.
        here().exec(insert, {QStringLiteral("c-1"), QStringLiteral("ООО «Кавычки \"и\" \\ слэш»"),
                             QStringLiteral("строка\nвторая\tтаб\u0001\u001f/\u007f"), QVariant(), 3, 4, 1, kTen,
                             kTenThirty, QVariant()});
        // A real, the smallest 64-bit integer and a deleted row. That integer is written as a
        // subtraction because its positive part alone does not fit a signed 64-bit literal.
        here().exec(insert, {QStringLiteral("c-2"), QStringLiteral("удалён"), 2.5, qint64(-9223372036854775807LL - 1),
                             QVariant(), 0, 0, kTen, kTen, kEleven});
        // The length is given because the bytes begin with a zero, at which a plain C string would
        // end. The two stamps are empty texts, not nulls.
        here().exec(insert, {QStringLiteral("c-3"), QStringLiteral("без времени"), QByteArray("\x00\xff", 2),
                             QVariant(), QVariant(), 0, 0, QStringLiteral(""), QStringLiteral(""), QVariant()});
        // The casts put the bytes into the text columns as they are; passing them through a
        // QString could change malformed ones beforehand.
        here().exec(QStringLiteral("INSERT INTO clients (id, name, comment, created_at, updated_at) VALUES "
                                   "('c-4', CAST(x'efbbbf41' AS TEXT), CAST(x'41c328fe' AS TEXT), ?, ?)"),
                    {kTen, kTen});
        here().exec(QStringLiteral("INSERT INTO companies (id, name, created_at, updated_at) VALUES "
                                   "('co-1', 'Фирма', ?, ?)"),
                    {kTen, kTen});
        here().addDocument(QStringLiteral("doc-1"));
        QList<PeerKey> keys;
        // Asks for whatever the manifest lists, so further tables take part and the answer has to
        // cross from one table to the next.
        for (const QString &key : await(here().repository.manifest()).rows.keys())
            keys.append(PeerKey::parse(key));
        // Neither this key nor the next has a row to give, and both ways of answering have to
        // leave them out without a gap or an extra comma.
        keys.append(PeerKey{QStringLiteral("clients"), QStringLiteral("missing")});
        keys.append(PeerKey{QStringLiteral("app_settings"), QStringLiteral("sync_org_id")});

        const QList<PeerRow> rows = await(here().repository.rowsFor(keys));
        // Four clients, a company and a document. The bound guards against a comparison of two
        // nearly empty answers.
        QVERIFY(rows.size() >= 6);
        SyncJson list = SyncJson::array();
        for (const PeerRow &row : rows)
            list.push_back(row.toJson());
        SyncJson answer = SyncJson::object();
        appendNewMember(answer, "rows", std::move(list));
        // Compares bytes and not parsed JSON, so the order of rows and members and the choice of
        // escapes have to agree as well.
        QCOMPARE(await(here().repository.rowsAnswer(keys)), QByteArray::fromStdString(answer.dump()));
        // With nothing found, the answer still has its rows member, as an empty array.
        QCOMPARE(await(here().repository.rowsAnswer({PeerKey{QStringLiteral("clients"), QStringLiteral("missing")}})),
                 QByteArray("{\"rows\":[]}"));
    }

    // Settings are local to a device. A row for that table is skipped without an error, so a peer
    // cannot change a setting by sending it as a row.
    void rowsOfOtherTablesAreNotApplied()
    {
        const PeerRow setting =
            peerRow(QStringLiteral("app_settings"), QStringLiteral("sync_org_id"), kTen,
                    SyncJson{{"key", "sync_org_id"}, {"value", "evil"}, {"updated_at", kTen.toStdString()}});
        QCOMPARE(apply({setting}), 0);
        QCOMPARE(here().count(QStringLiteral("app_settings"), QStringLiteral("key = 'sync_org_id'")), 0);
    }

    // An empty ownOrg means that no company was chosen here, and an invalid rowOrg is sent as
    // null. Rows without a company or of the local default are taken; those of another company are
    // refused, even while none is chosen here.
    void rowsOfAnotherCompanyAreNotApplied_data()
    {
        QTest::addColumn<QString>("ownOrg");
        QTest::addColumn<QVariant>("rowOrg");
        QTest::addColumn<int>("applied");
        QTest::newRow("other company") << "org-a" << QVariant("org-b") << 0;
        QTest::newRow("other company, none chosen here") << QString() << QVariant("org-b") << 0;
        QTest::newRow("own company") << "org-a" << QVariant("org-a") << 1;
        QTest::newRow("local default") << "org-a" << QVariant("local-default") << 1;
        QTest::newRow("no company") << "org-a" << QVariant() << 1;
    }

    void rowsOfAnotherCompanyAreNotApplied()
    {
        QFETCH(QString, ownOrg);
        QFETCH(QVariant, rowOrg);
        if (!ownOrg.isEmpty())
            here().setOrg(ownOrg);
        PeerRow row = clientRow(QStringLiteral("c-1"), kTen);
        // The member is present in each case, with null for no company, so it is the value that is
        // tested and not its absence.
        row.data["org_id"] = rowOrg.isValid() ? SyncJson(rowOrg.toString().toStdString()) : SyncJson(nullptr);
        QTEST(apply({row}), "applied");
        // In a table that starts empty the number stored equals the number applied, so a refused
        // row must not be in the table either.
        QTEST(here().count(QStringLiteral("clients")), "applied");
    }

    void pathsOfAnotherMachineAreNeverStored()
    {
        QCOMPARE(apply({documentRow(QStringLiteral("doc-1"))}), 1);
        PeerRow photo = photoRow(QStringLiteral("p-1"), QStringLiteral("doc-1"), QString(64, QLatin1Char('b')));
        photo.data["annotated_path"] = "../../x";
        photo.data["original_path"] = "C:\\Users\\other\\photo.jpg";
        // True on the sending device, not here: the bytes have not arrived, so "remote" must be
        // stored in place of the sent value.
        photo.data["blob_status"] = "local";
        QCOMPARE(apply({photo}), 1);
        const SqlRow stored = *here().row(QStringLiteral("document_photos"), QStringLiteral("p-1"));
        QVERIFY(stored.isNull(QStringLiteral("annotated_path")));
        QVERIFY(stored.isNull(QStringLiteral("original_path")));
        QCOMPARE(stored.text(QStringLiteral("blob_status")), QStringLiteral("remote"));
    }

    // Follows a file from row to disk: the rows arrive first with hashes and no files, then the
    // bytes are stored under their hash and the rows that name it get a path, and at last the
    // document is linked to its PDF.
    void receivedFilesLinkRowsByHash()
    {
        const QByteArray photoBytes("photo bytes");
        const QByteArray pdfBytes("%PDF-1.4 bytes");
        const QString photoHash = sha256OfBytes(photoBytes);
        const QString pdfHash = sha256OfBytes(pdfBytes);
        QCOMPARE(apply({documentRow(QStringLiteral("doc-1")), photoRow(QStringLiteral("p-1"), QStringLiteral("doc-1"), photoHash),
                        pdfRow(QStringLiteral("g-1"), QStringLiteral("doc-1"), pdfHash)}),
                 3);
        // A required path column gets an empty text until the file is here.
        QCOMPARE(here().row(QStringLiteral("generated_files"), QStringLiteral("g-1"))->text(QStringLiteral("file_path")),
                 QString(""));
        QCOMPARE(await(here().repository.missingBlobs()), (QStringList{photoHash, pdfHash}));
        // The answer keeps the order in which the hashes were asked for and names a repeated one
        // once: pdf, photo, pdf gives pdf, photo.
        QCOMPARE(await(here().repository.blobsNotHere({pdfHash, photoHash, pdfHash})), (QStringList{pdfHash, photoHash}));

        // Bytes under another hash are refused: nothing is stored and no row moves.
        QVERIFY(!await(here().repository.storeBlob(photoHash, pdfBytes)));
        QVERIFY(!QFile::exists(m_root->filePath(QStringLiteral("sync_blobs/") + photoHash)));
        QVERIFY(here().row(QStringLiteral("document_photos"), QStringLiteral("p-1"))->isNull(QStringLiteral("original_path")));
        // The name is not a hash at all. Joined to the blob directory it would lead out of it, so
        // it must be refused before a path is made from it.
        QVERIFY(!await(here().repository.storeBlob(QStringLiteral("../escape"), photoBytes)));

        QVERIFY(await(here().repository.storeBlob(photoHash, photoBytes)));
        QVERIFY(await(here().repository.storeBlob(pdfHash, pdfBytes)));
        const QString photoPath = *AppPaths::resolve(
            here().row(QStringLiteral("document_photos"), QStringLiteral("p-1"))->text(QStringLiteral("original_path")));
        // Compares canonical paths, because a temporary directory may be reached through a
        // symbolic link and the same file then has two spellings.
        QCOMPARE(QFileInfo(photoPath).canonicalFilePath(),
                 QFileInfo(m_root->filePath(QStringLiteral("sync_blobs/") + photoHash)).canonicalFilePath());
        QCOMPARE(await(here().repository.blobBytes(photoHash)), std::optional<QByteArray>(photoBytes));
        // Both rows now have their files, so nothing is left to ask a peer for.
        QCOMPARE(await(here().repository.missingBlobs()), QStringList());
        QStringList served = await(here().repository.localBlobs()).keys();
        QStringList expected{photoHash, pdfHash};
        // The order in which local blobs are listed is not part of what is tested, so both lists
        // are sorted before they are compared.
        served.sort();
        expected.sort();
        QCOMPARE(served, expected);

        // The document now points at its PDF.
        QCOMPARE(await(here().repository.linkDocumentPdfs()), 1);
        QVERIFY(!here().row(QStringLiteral("documents"), QStringLiteral("doc-1"))->text(QStringLiteral("pdf_path")).isEmpty());
    }

    // The path of a photo row is not enough to have a file read: a file that lies outside the data
    // root is neither listed nor returned, and its hash counts as missing.
    void filesOutsideTheDataRootAreNotServed()
    {
        QTemporaryDir outside;
        const QString secret = outside.filePath(QStringLiteral("secret.txt"));
        QFile file(secret);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("secret");
        file.close();
        // The hash really matches the file's content, so the location is what remains as a reason
        // for not serving it.
        const QString hash = sha256OfBytes("secret");
        here().addDocument(QStringLiteral("doc-1"));
        here().exec(QStringLiteral("INSERT INTO document_photos (id, document_id, original_path, content_hash, "
                                   "created_at, updated_at) VALUES ('p-1', 'doc-1', ?, ?, ?, ?)"),
                    {secret, hash, kTen, kTen});
        QVERIFY(await(here().repository.localBlobs()).isEmpty());
        QVERIFY(!await(here().repository.blobBytes(hash)));
        QCOMPARE(await(here().repository.missingBlobs()), QStringList{hash});
    }

    void demoRowsStayOnTheirDevice()
    {
        // A second device in the same temporary directory. It is local to the test and so is gone
        // before cleanup() removes the directory.
        test::PeerDevice demo(m_root->filePath(QStringLiteral("demo.sqlite")));
        demo.exec(QStringLiteral("INSERT INTO companies (id, name, is_demo, created_at, updated_at) VALUES "
                                 "('demo-company', 'Демо', 1, ?, ?)"),
                  {kTen, kTen});
        // One demo client and one real one, so the export has to choose by row and not by table.
        demo.exec(QStringLiteral("INSERT INTO clients (id, name, is_demo, created_at, updated_at) VALUES "
                                 "('demo-client', 'Демо', 1, ?, ?), ('real-client', 'Настоящий', 0, ?, ?)"),
                  {kTen, kTen, kTen, kTen});
        demo.addDocument(QStringLiteral("demo-document"), kTen, 1);

        const QList<PeerRow> rows = demo.everyRow();
        for (const PeerRow &row : rows)
            QVERIFY2(!row.id.startsWith(QStringLiteral("demo-")), qPrintable(row.id));
        // Without this check, an export that returned nothing would pass the loop above.
        QVERIFY(std::any_of(rows.cbegin(), rows.cend(),
                            [](const PeerRow &row) { return row.id == QStringLiteral("real-client"); }));
        // Even a demo row that reaches this device is not taken.
        PeerRow demoRow = clientRow(QStringLiteral("demo-client-2"), kTen);
        // Tests the receiving side by itself: the export never gives out such a row, so one is
        // added by hand. It is dirty, so taking it would also leave an outbox entry.
        demoRow.data["is_demo"] = true;
        demoRow.dirty = true;
        QList<PeerRow> received = rows;
        received.append(demoRow);
        apply(received);
        // The real client has to arrive although a refused row is in the same list: a demo row is
        // skipped and does not fail the others.
        QVERIFY(here().row(QStringLiteral("clients"), QStringLiteral("real-client")));
        for (const QString &table : {QStringLiteral("companies"), QStringLiteral("clients"), QStringLiteral("documents")})
            QCOMPARE(here().count(table, QStringLiteral("id LIKE 'demo-%'")), 0);
        QCOMPARE(here().count(QStringLiteral("sync_outbox"), QStringLiteral("entity_id LIKE 'demo-%'")), 0);
    }
};

// Runs with a core application and without a GUI, so no display is needed. The moc include below
// has to stay because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(PeerRepositoryTest)
#include "test_peer_repository.moc"
