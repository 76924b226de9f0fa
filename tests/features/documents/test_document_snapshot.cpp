// The snapshot the overviews and the preview show: what one read holds (child rows, line
// items, names, photograph counts, PDF rows, the parent), which reads complete the default
// signature slots, a document that is not live, and the block rules of each type that it
// applies for every screen.

#include "app/app_repositories.h"
#include "core/database/app_database.h"
#include "core/l10n/app_localizations.h"
#include "features/documents/application/document_snapshot.h"
#include "features/documents/data/defect_repository.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/inspection_stage_repository.h"
#include "features/documents/data/photo_repository.h"
#include "features/documents/data/signature_repository.h"
#include "features/documents/data/work_order_repository.h"
#include "features/documents/domain/document_type.h"
#include "features/directories/data/directory_repository.h"
#include "photo_test_support.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QTest>

using namespace kelmor;
using namespace kelmor::phototest;

namespace {

// Builds an in-memory signature row that is never saved. The party serves as both id and type, so
// two rows for one party share an id; the status tests only put these rows in a list and count
// them.
Signature signatureRow(const QString &party, const QString &image)
{
    Signature row;
    row.id = party;
    row.signatureType = party;
    // Tests for null, not for empty: QString() leaves the image path unset, while a string of two
    // spaces is stored as it is. The "blank" setup below needs that difference.
    if (!image.isNull())
        row.signatureImagePath = image;
    return row;
}

} // namespace

// Four tests go through a real database, each with its own data root, repositories and reader, so
// they can run in any order. The block status and summary tests fill a bare DocumentSnapshot by
// hand, because those rules work on the loaded values alone. Qt Test pairs a slot with its table
// through the _data suffix, so the two must be renamed together.
class TestDocumentSnapshot : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void holdsWhatTheOverviewsShow();
    void workOrderLinesAndSignatureSlots();
    void signatureSlots_data();
    void signatureSlots();
    void documentThatIsNotLiveIsNotFound();
    void blocksFollowTheRulesOfTheirType_data();
    void blocksFollowTheRulesOfTheirType();
    void workOrderSummaries_data();
    void workOrderSummaries();
};

// Fills one defect report with a row of nearly each kind, reads it once and checks every part of
// the result. The expected numbers differ where a mix-up is possible: one general photograph
// against two on a defect.
void TestDocumentSnapshot::holdsWhatTheOverviewsShow()
{
    // Declared before the database and the repositories so that it is destroyed after them; locals
    // go in reverse order.
    test::TempDataRoot root;
    AppDatabase db;
    AppRepositories repositories(db);
    DocumentSnapshotReader reader(db);

    const QString parent = test::await(repositories.documentCreation().create(DocumentType::InspectionAct));
    const QString id = test::await(repositories.documentCreation().create(DocumentType::DefectReport));
    // The returned id goes into client_id below, and the snapshot has to turn it back into the
    // name.
    const QString client = test::await(repositories.directories().save(
        QStringLiteral("clients"), ColumnMap{{"name", "ООО Альфа"}, {"inn", "7701234567"}}));
    test::await(repositories.documents().autosave(
        id, ColumnMap{{"client_id", client}, {"parent_document_id", parent}, {"conclusion", "Годен"}}));
    // No row id is passed, so a new defect is made. Its id is kept because two of the photographs
    // are attached to it; the second defect gets none.
    const QString defect = test::await(repositories.defects().save(id, std::nullopt, DefectFields{.description = "Течь"}));
    test::await(repositories.defects().save(id, std::nullopt, DefectFields{.description = "Трещина"}));
    const QString photo = root.filePath(QStringLiteral("source.jpg"));
    writeBytes(photo, jpegBytes(QSize(40, 30)));
    // The same source file is added three times: once with no owner and twice for the first
    // defect. That gives generalPhotoCount 1 and a count of 2 under the defect's id; a general
    // count that took in every photograph would be 3.
    test::await(repositories.photos().addFromPath(id, photo, std::nullopt, std::nullopt, std::nullopt));
    test::await(repositories.photos().addFromPath(id, photo, defect, std::nullopt, std::nullopt));
    test::await(repositories.photos().addFromPath(id, photo, defect, std::nullopt, std::nullopt));
    // Inserted with plain SQL so that the creation times are fixed. The older a.pdf goes in first,
    // a day before b.pdf, so finding b.pdf at index 0 shows that the newest comes first and not
    // the first inserted.
    exec(db,
         QStringLiteral("INSERT INTO generated_files (id, document_id, file_type, file_path, created_at) "
                        "VALUES ('f1', ?, 'pdf', 'generated/a.pdf', '2026-01-01T10:00:00.000'), "
                        "('f2', ?, 'pdf', 'generated/b.pdf', '2026-01-02T10:00:00.000')"),
         {id, id});

    const DocumentSnapshot snapshot = test::await(reader.read(id, SignatureSlots::AsStored));
    QCOMPARE(snapshot.record.id, id);
    QCOMPARE(snapshot.record.conclusion, std::optional<QString>(QStringLiteral("Годен")));
    QCOMPARE(snapshot.defects.size(), 2);
    QCOMPARE(snapshot.defects.at(0).description, QStringLiteral("Течь"));
    QCOMPARE(snapshot.generalPhotoCount, 1);
    QCOMPARE(snapshot.defectPhotoCounts.value(defect), 2);
    // No photograph was given a stage, so the map has no entries at all, not entries of zero.
    QVERIFY(snapshot.stagePhotoCounts.isEmpty());
    QCOMPARE(snapshot.displayNames.clientName, std::optional<QString>(QStringLiteral("ООО Альфа")));
    // A name that was found must not also be flagged as missing.
    QVERIFY(!snapshot.displayNames.clientMissing);
    QCOMPARE(snapshot.pdfFiles.size(), 2);
    QCOMPARE(snapshot.pdfFiles.at(0).filePath, QStringLiteral("generated/b.pdf"));
    QVERIFY(snapshot.parentDocument);
    QCOMPARE(snapshot.parentDocument->id, parent);
    // Read as stored: no signature slot was made.
    QVERIFY(snapshot.signatures.isEmpty());
    QCOMPARE(outboxCount(db, QStringLiteral("signatures")), 0);
    // The status comes from the same snapshot: two defects and a filled conclusion are enough for
    // both blocks to be complete.
    QCOMPARE(snapshot.blockStatus(DocumentBlock::Defects), BlockStatus::Completed);
    QCOMPARE(snapshot.blockStatus(DocumentBlock::Conclusion), BlockStatus::Completed);

    // A parent that is gone is left out.
    exec(db, QStringLiteral("UPDATE documents SET deleted_at = updated_at WHERE id = ?"), {parent});
    // The report still holds the parent's id; only deleted_at on the parent has changed. The read
    // must still succeed, with an empty parentDocument instead of an error.
    QVERIFY(!test::await(reader.read(id, SignatureSlots::AsStored)).parentDocument);
}

// Saves an operation and a period but no signature, so the two signature rows found at the end
// come from the read itself. The cost lines are compared with what the repository returns, not
// with a fixed number, so the standard set can change without touching this test.
void TestDocumentSnapshot::workOrderLinesAndSignatureSlots()
{
    test::TempDataRoot root;
    AppDatabase db;
    AppRepositories repositories(db);
    DocumentSnapshotReader reader(db);
    const QString id = test::await(repositories.documentCreation().create(DocumentType::WorkOrder));
    test::await(repositories.documents().autosave(
        id, ColumnMap{{"work_order_service_mechanic_name", "Пётр"}, {"responsible_person_name", "Анна"}}));
    test::await(repositories.workOrders().saveOperation(id, std::nullopt, QStringLiteral("2"), QStringLiteral("Замена")));
    test::await(repositories.workOrders().savePeriod(id, QStringLiteral("2026-03-05"), std::nullopt, std::nullopt,
                                                     std::nullopt));

    const DocumentSnapshot snapshot = test::await(reader.read(id, SignatureSlots::CompleteForWorkOrders));
    QCOMPARE(snapshot.operations.size(), 1);
    QCOMPARE(snapshot.operations.at(0).operationName, QStringLiteral("Замена"));
    QCOMPARE(snapshot.periods.size(), 1);
    // A new work order brings its standard cost lines.
    QCOMPARE(snapshot.costLines.size(), int(test::await(repositories.workOrders().costLines(id)).size()));
    // The counts given to the block rules must agree with the loaded list: one operation saved,
    // one counted.
    QCOMPARE(snapshot.blockCounts().workOrderOperationsCount, 1);
    // The mechanic signs as executor, the responsible person as customer.
    QCOMPARE(snapshot.signatures.size(), 2);
    // Checked by index, so the order is part of the expectation: executor first, then customer.
    QCOMPARE(snapshot.signatures.at(0).signatureType, QStringLiteral("executor"));
    QCOMPARE(snapshot.signatures.at(0).personName, QStringLiteral("Пётр"));
    QCOMPARE(snapshot.signatures.at(1).signatureType, QStringLiteral("customer"));
    QCOMPARE(snapshot.signatures.at(1).personName, QStringLiteral("Анна"));
}

// Each row names a document type, a slot mode and the number of signature rows expected after the
// read. The enums travel as int and are cast back in the test; the value streamed must have the
// type of its column, hence the int() casts.
void TestDocumentSnapshot::signatureSlots_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("slotMode");
    QTest::addColumn<int>("created");
    const int defectReport = int(DocumentType::DefectReport);
    const int act = int(DocumentType::WorkCompletionAct);
    QTest::newRow("as stored") << defectReport << int(SignatureSlots::AsStored) << 0;
    QTest::newRow("only for work orders, a defect report") << defectReport
                                                           << int(SignatureSlots::CompleteForWorkOrders) << 0;
    // A completion act counts as a work order in this mode and gets its two slots, while the
    // defect report in the row above gets none.
    QTest::newRow("only for work orders, a completion act") << act << int(SignatureSlots::CompleteForWorkOrders) << 2;
    QTest::newRow("always, a defect report") << defectReport << int(SignatureSlots::Complete) << 2;
    QTest::newRow("always, a completion act") << act << int(SignatureSlots::Complete) << 2;
}

// Reads the same document twice in one mode. Where slots are due, the first read makes two and the
// second must still find two, not four; where none are due, both reads find none.
void TestDocumentSnapshot::signatureSlots()
{
    QFETCH(int, type);
    QFETCH(int, slotMode);
    QFETCH(int, created);
    test::TempDataRoot root;
    AppDatabase db;
    AppRepositories repositories(db);
    DocumentSnapshotReader reader(db);
    const QString id = test::await(repositories.documentCreation().create(DocumentType(type)));
    test::await(repositories.documents().autosave(id, ColumnMap{{"employee_name", "Иван"}}));
    // Taken after the autosave, which is an edit of its own, so that any later change could only
    // come from the reads.
    const QString before = documentUpdatedAt(db, id);

    const DocumentSnapshot first = test::await(reader.read(id, SignatureSlots(slotMode)));
    QCOMPARE(first.signatures.size(), created);
    // The slots hold nothing of a user's: nothing waits to be sent for them.
    QCOMPARE(outboxCount(db, QStringLiteral("signatures")), 0);
    // Reading again makes no second pair, and a read never marks the document edited.
    const DocumentSnapshot second = test::await(reader.read(id, SignatureSlots(slotMode)));
    QCOMPARE(second.signatures.size(), created);
    QCOMPARE(documentUpdatedAt(db, id), before);
    // Rows that expect no slots have no first element to look at. The name is checked for the
    // defect report alone, whose first slot is filled from employee_name.
    if (created && DocumentType(type) == DocumentType::DefectReport)
        QCOMPARE(first.signatures.at(0).personName, QStringLiteral("Иван"));
}

// A document marked as deleted and an id that never existed must end in the same error, both in a
// mode that only reads and in one that may add slots.
void TestDocumentSnapshot::documentThatIsNotLiveIsNotFound()
{
    test::TempDataRoot root;
    AppDatabase db;
    AppRepositories repositories(db);
    DocumentSnapshotReader reader(db);
    const QString id = test::await(repositories.documentCreation().create(DocumentType::InspectionAct));
    // The row stays in the table with deleted_at set, so the reader has to look at that column and
    // not just at whether the row exists.
    exec(db, QStringLiteral("UPDATE documents SET deleted_at = updated_at WHERE id = ?"), {id});
    for (const SignatureSlots slotMode : {SignatureSlots::AsStored, SignatureSlots::Complete}) {
        // The error is raised inside the awaited task, and the check relies on await passing it on
        // to the caller with its type kept.
        QVERIFY_THROWS_EXCEPTION(DocumentNotFoundError, test::await(reader.read(id, slotMode)));
        QVERIFY_THROWS_EXCEPTION(DocumentNotFoundError,
                                 test::await(reader.read(QStringLiteral("no-such-document"), slotMode)));
    }
    // Nothing was written for the deleted document.
    QCOMPARE(outboxCount(db, QStringLiteral("signatures")), 0);
}

// The setup column is a small comma-separated list of words that the test turns into snapshot
// fields; an empty one leaves the snapshot as the test starts it. The block column holds the
// stored name of a block, and status the expected BlockStatus as int.
void TestDocumentSnapshot::blocksFollowTheRulesOfTheirType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("status");
    const int workOrder = int(DocumentType::WorkOrder);
    const int act = int(DocumentType::WorkCompletionAct);
    const int defectReport = int(DocumentType::DefectReport);
    const int completed = int(BlockStatus::Completed);
    const int partial = int(BlockStatus::Partial);
    const int warning = int(BlockStatus::Warning);
    const int notStarted = int(BlockStatus::NotStarted);
    QTest::newRow("main info: number and date") << workOrder << "workOrderMainInfo" << "number,date" << completed;
    QTest::newRow("main info: date without number") << workOrder << "workOrderMainInfo" << "date" << warning;
    QTest::newRow("main info: number without date") << workOrder << "workOrderMainInfo" << "number" << warning;
    QTest::newRow("one photograph, no comment") << workOrder << "photos" << "photo" << completed;
    // The test sets a general photo comment for every row, so NotStarted here shows that a work
    // order ignores it. The defect report row further down has the same data and is partial.
    QTest::newRow("no photograph") << workOrder << "photos" << "" << notStarted;
    QTest::newRow("two rows, none signed") << workOrder << "signatures" << "unsigned,unsigned" << warning;
    QTest::newRow("one signed, one not") << workOrder << "signatures" << "signed,unsigned" << warning;
    QTest::newRow("act: one signed, one not") << act << "signatures" << "signed,unsigned" << warning;
    // Two signed rows complete the block even with a third unsigned, whereas one signed and one
    // unsigned give a warning. What counts is reaching two signatures, not having every row
    // signed.
    QTest::newRow("two signed and one more") << workOrder << "signatures" << "signed,signed,unsigned" << completed;
    QTest::newRow("a blank image path is no signature") << workOrder << "signatures" << "signed,blank" << warning;
    // An empty list is judged by block: missing operations and periods give a warning, missing
    // cost lines only NotStarted.
    QTest::newRow("no operation") << workOrder << "workOrderOperations" << "" << warning;
    QTest::newRow("one operation") << workOrder << "workOrderOperations" << "operation" << completed;
    QTest::newRow("no cost line") << workOrder << "workOrderCost" << "" << notStarted;
    QTest::newRow("no period") << workOrder << "workOrderPeriods" << "" << warning;
    QTest::newRow("client info") << workOrder << "workOrderClientInfo" << "" << notStarted;
    // The other types keep their rules: the comment counts, and each of the two parties
    // counts once drawn, so one of them signed is partial.
    QTest::newRow("defect report: comment without photograph") << defectReport << "photos" << "" << partial;
    QTest::newRow("defect report: both parties, one signed") << defectReport << "signatures" << "signed,unsigned"
                                                             << partial;
}

// Builds the snapshot in memory and asks for one block's status, with no database involved.
void TestDocumentSnapshot::blocksFollowTheRulesOfTheirType()
{
    QFETCH(int, type);
    QFETCH(QString, block);
    QFETCH(QString, setup);
    QFETCH(int, status);
    DocumentSnapshot data;
    data.record.documentType = DocumentType(type);
    // Only a general photo comment: the general rule would make it partial.
    data.record.generalPhotoComment = QStringLiteral("front");
    // Words add up from left to right: "signed,signed,unsigned" appends three signature rows, two
    // with an image. A new word in the table needs its own branch here, since an unknown one
    // changes nothing.
    for (const QString &part : setup.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("number"))
            data.record.documentNumber = QStringLiteral("WO-1");
        else if (part == QLatin1String("date"))
            data.record.workOrderRequestDate = QStringLiteral("2026-03-05");
        else if (part == QLatin1String("photo"))
            data.generalPhotoCount = 1;
        else if (part == QLatin1String("signed"))
            data.signatures.append(signatureRow(QStringLiteral("executor"), QStringLiteral("sig.png")));
        else if (part == QLatin1String("unsigned"))
            data.signatures.append(signatureRow(QStringLiteral("customer"), QString()));
        else if (part == QLatin1String("blank"))
            data.signatures.append(signatureRow(QStringLiteral("customer"), QStringLiteral("  ")));
        else if (part == QLatin1String("operation"))
            data.operations.append(WorkOrderOperation{});
    }
    QCOMPARE(int(data.blockStatus(documentBlockFromStorage(block))), status);
}

// Each row pairs a block with its exact English summary. All rows share the one snapshot built in
// the test, so a change to its fields can affect several of them.
void TestDocumentSnapshot::workOrderSummaries_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("expected");
    QTest::newRow("main info without a number shows the date") << "workOrderMainInfo" << "2026-03-05";
    // Brand and serial number are set and the type is empty, so the two are joined with a single
    // separator and no gap is left between them.
    QTest::newRow("machine leaves out what is empty") << "workOrderMachine" << "Volvo / VIN 7";
    QTest::newRow("client info not filled") << "workOrderClientInfo" << "Not selected";
    // The outer spaces must survive: the note is shown untrimmed.
    QTest::newRow("note as stored") << "workOrderNote" << " keep spaces ";
    QTest::newRow("operations") << "workOrderOperations" << "Operations: 2";
    QTest::newRow("cost lines") << "workOrderCost" << "Rows: 0";
    QTest::newRow("periods") << "workOrderPeriods" << "Periods: 0";
    QTest::newRow("photographs") << "photos" << "Photos: 0";
    // The one row has no image and still counts, unlike in the status rules, where only signed
    // rows do.
    QTest::newRow("signature rows, signed or not") << "signatures" << "Signers: 1";
}

// Uses a completion act, which shows that the work order summaries hold for that type too.
void TestDocumentSnapshot::workOrderSummaries()
{
    QFETCH(QString, block);
    QFETCH(QString, expected);
    DocumentSnapshot data;
    data.record.documentType = DocumentType::WorkCompletionAct;
    data.record.documentNumber = QString();
    data.record.workOrderRequestDate = QStringLiteral("2026-03-05");
    data.record.workOrderBrand = QStringLiteral("Volvo");
    data.record.workOrderMachineTypeModelArticle = QString();
    data.record.workOrderChassisOrSerialNumber = QStringLiteral("VIN 7");
    data.record.workOrderNote = QStringLiteral(" keep spaces ");
    data.operations = {WorkOrderOperation{}, WorkOrderOperation{}};
    data.signatures = {signatureRow(QStringLiteral("executor"), QString())};
    // Pins the language to English, so the expected texts do not depend on the language the
    // application would choose.
    const Translate english = [](const QString &key) { return AppLocalizations::text(key, QStringLiteral("en")); };
    QCOMPARE(data.blockSummary(english, documentBlockFromStorage(block)), expected);
}

// The class is declared in a .cpp file, so its moc output has to be included by hand below, after
// the class; without it the Q_OBJECT members would have no definitions.
QTEST_MAIN(TestDocumentSnapshot)
#include "test_document_snapshot.moc"
