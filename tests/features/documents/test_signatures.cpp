/*
 * Exercises signature storage from end to end: default slots, saved images, renames, deletes and
 * the file paths behind them. Most tests build the same stack, in which a temporary data root
 * comes first, then the database, the document repository and a signature repository that uses
 * both. Asynchronous calls go through test::await, and results are then checked through the
 * repository, through direct SQL on the signatures and sync_outbox tables, and on disk. A stepping
 * clock runs during each test, so a change to a document shows up as a later update time.
 */
#include "core/database/record_deleted_error.h"
#include "core/storage/app_paths.h"
#include "core/sync/content_hash.h"
#include "core/sync/untouched_rows.h"
#include "features/documents/application/signature_storage_service.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/signature_repository.h"
#include "photo_test_support.h"
#include "support/temp_data_root.h"

#include <QTest>

using namespace kelmor;
using namespace kelmor::phototest;

namespace {

// Encodes a solid 40 by 20 image as PNG in memory, with the QBuffer writing straight into the
// returned array. Different colours give different bytes, which the test with two images relies on
// to tell the files apart.
QByteArray pngBytes(const QColor &color)
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Leaves the request's id unset, so save creates a new row and returns its id. Calling it twice
// with one document and type therefore gives two separate signatures.
QString addSlot(SignatureRepository &signatures, const QString &doc, const QString &type)
{
    SignatureSaveRequest request;
    request.documentId = doc;
    request.personName = type + " person";
    request.signatureType = type;
    return test::await(signatures.save(request));
}

} // namespace

class TestSignatures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before every test function and data row, and cleanup after it, even when
    // a check failed. The clock override thus never carries over into the next test.
    void init() { test::startSteppingClock(); }
    void cleanup() { clearClockOverride(); }

    void defaultsCreateExecutorThenCustomerOnce();
    void overlappingDefaultsCreateOnePair();
    void defaultsRespectPartyAliases();
    void workOrderDefaultsComeFromTheDocument();
    void saveImageAndClearImage();
    void imagesOfTwoSignaturesOfOnePartyStaySeparate();
    void saveKeepsImageFieldsNotGiven();
    void deleteRemovesRowAndFile();
    void saveImageOfMissingSignatureFails();
    void unsafeIdsNeverLeaveTheSignatureFolder();
    void clearingLeavesFilesOutsideOurFolders_data();
    void clearingLeavesFilesOutsideOurFolders();
    void savingUnderADeletedSignatureWritesNothing();
};

void TestSignatures::defaultsCreateExecutorThenCustomerOnce()
{
    // The root is declared before the database here and in the other tests. Locals are destroyed
    // in reverse order, so the database goes away before the root it was used with.
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    SignatureRepository signatures(db, documents);
    const QString doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt));
    // Taken after creation, so the later comparison measures only what ensureDefaultSignatures
    // does to the document.
    const QString touchedBefore = documentUpdatedAt(db, doc);

    const QList<Signature> first = test::await(
        signatures.ensureDefaultSignatures(doc, SignatureDefaults{QStringLiteral("Ivan"), QStringLiteral("Engineer"),
                                                                  QStringLiteral("Olga"), QStringLiteral("Manager")}));
    QCOMPARE(first.size(), 2);
    QCOMPARE(first.at(0).signatureType, QStringLiteral("executor"));
    QCOMPARE(first.at(0).personName, QStringLiteral("Ivan"));
    QCOMPARE(first.at(0).personPosition, std::optional<QString>("Engineer"));
    QCOMPARE(first.at(1).signatureType, QStringLiteral("customer"));
    QCOMPARE(first.at(1).personName, QStringLiteral("Olga"));
    // Adding default slots must not count as an edit of the document, so its update time stays
    // exactly the same.
    QCOMPARE(documentUpdatedAt(db, doc), touchedBefore);
    // Made on opening, the same on every device: nothing of them is sent until edited.
    QCOMPARE(first.at(0).id, defaultSignatureSlotId(doc, QStringLiteral("executor")));
    // The ids are derived from the document id and the party type, so two devices that open the
    // same document arrive at the same row ids.
    QCOMPARE(first.at(1).id, defaultSignatureSlotId(doc, QStringLiteral("customer")));
    QCOMPARE(outboxCount(db, "signatures"), 0);

    // The second call passes empty defaults and must find the existing pair: still two rows, with
    // the same ids in the same order.
    const QList<Signature> second = test::await(signatures.ensureDefaultSignatures(doc, {}));
    QCOMPARE(second.size(), 2);
    QCOMPARE(second.at(0).id, first.at(0).id);
    QCOMPARE(second.at(1).id, first.at(1).id);
    QCOMPARE(documentUpdatedAt(db, doc), touchedBefore);
}

void TestSignatures::overlappingDefaultsCreateOnePair()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    SignatureRepository signatures(db, documents);
    const QString doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt));
    // Both are started before either is awaited.
    auto a = signatures.ensureDefaultSignatures(doc, {});
    auto b = signatures.ensureDefaultSignatures(doc, {});
    test::await(std::move(a));
    test::await(std::move(b));
    // Counted in the table itself, because the returned lists could each hold two entries even if
    // the calls had inserted separate pairs. One shared pair gives 2, two pairs would give 4.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM signatures WHERE document_id = ?", {doc}).toInt(), 2);
}

void TestSignatures::defaultsRespectPartyAliases()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    SignatureRepository signatures(db, documents);
    const QString doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt));
    // A "contractor" row fills the executor's place. Only the customer is then added, which makes
    // two rows; without the alias there would be three.
    addSlot(signatures, doc, "contractor");
    const QList<Signature> list = test::await(signatures.ensureDefaultSignatures(doc, {}));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(1).signatureType, QStringLiteral("customer"));
    // With no defaults given, the new slot gets a blank name and no position at all.
    QCOMPARE(list.at(1).personName, QString(""));
    QVERIFY(!list.at(1).personPosition);
}

void TestSignatures::workOrderDefaultsComeFromTheDocument()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    SignatureRepository signatures(db, documents);
    // These columns are set on the document at creation. ensureWorkOrderSignatures receives only
    // the document id, so the names it returns must have been read from that document: Petr for
    // the first slot and Anna for the second.
    ColumnMap extra{{"work_order_service_mechanic_name", "Petr"},
                    {"work_order_service_mechanic_position", "Mechanic"},
                    {"responsible_person_name", "Anna"}};
    const QString doc = test::await(documents.create(DocumentType::WorkOrder, std::nullopt, extra));
    const QList<Signature> list = test::await(signatures.ensureWorkOrderSignatures(doc));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).personName, QStringLiteral("Petr"));
    QCOMPARE(list.at(0).personPosition, std::optional<QString>("Mechanic"));
    QCOMPARE(list.at(1).personName, QStringLiteral("Anna"));
}

void TestSignatures::saveImageAndClearImage()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    SignatureRepository signatures(db, documents);
    const QString doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt));
    const QString id = test::await(signatures.ensureDefaultSignatures(doc, {})).at(0).id;
    const QString touchedBefore = documentUpdatedAt(db, doc);
    const QByteArray png = pngBytes(Qt::black);

    test::await(signatures.saveImage(id, png));

    const Signature signed_ = *test::await(signatures.byId(id));
    QVERIFY(signed_.signatureImagePath);
    // Both sides are made absolute so that only the location is compared. The file name carries
    // the signature id, which keeps the images of one document apart.
    QCOMPARE(QFileInfo(*signed_.signatureImagePath).absoluteFilePath(),
             QFileInfo(QDir(root.path()).filePath("documents/" + doc + "/signatures/" + id + "_signature.png"))
                 .absoluteFilePath());
    QCOMPARE(readBytes(*signed_.signatureImagePath), png);
    QVERIFY(signed_.signedAt);
    // The hash covers the PNG bytes as they were passed in, the same bytes that are read back from
    // the file.
    QCOMPARE(signed_.contentHash, std::optional<QString>(sha256OfBytes(png)));
    // Stored relative to the data root.
    QVERIFY(
        QDir::isRelativePath(scalar(db, "SELECT signature_image_path FROM signatures WHERE id = ?", {id}).toString()));
    // Unlike the creation of default slots, saving an image counts as an edit of the document. The
    // strict comparison needs the clock to have advanced since touchedBefore was read.
    QVERIFY(documentUpdatedAt(db, doc) > touchedBefore);

    test::await(signatures.clearImage(id));
    const Signature cleared = *test::await(signatures.byId(id));
    // The path comes from the copy read before clearing, since the cleared signature no longer has
    // one.
    QVERIFY(!QFile::exists(*signed_.signatureImagePath));
    QVERIFY(!cleared.signatureImagePath);
    QVERIFY(!cleared.signedAt);
    QVERIFY(!cleared.contentHash);

    // Clearing a signature that has no live row does nothing.
    test::await(signatures.clearImage(QStringLiteral("missing")));
}

void TestSignatures::imagesOfTwoSignaturesOfOnePartyStaySeparate()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    SignatureRepository signatures(db, documents);
    const QString doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt));
    // Both slots have the same document and type, so only their ids differ. A file name built from
    // the type would make the second image overwrite the first.
    const QString first = addSlot(signatures, doc, "executor");
    const QString second = addSlot(signatures, doc, "executor");
    const QByteArray firstPng = pngBytes(Qt::red);
    const QByteArray secondPng = pngBytes(Qt::blue);
    test::await(signatures.saveImage(first, firstPng));
    test::await(signatures.saveImage(second, secondPng));

    const QString firstPath = *test::await(signatures.byId(first))->signatureImagePath;
    QVERIFY(firstPath != *test::await(signatures.byId(second))->signatureImagePath);
    QCOMPARE(readBytes(firstPath), firstPng);

    // Clearing one signature must delete only its own file, even though the other image lies in
    // the same folder.
    test::await(signatures.clearImage(second));
    QCOMPARE(readBytes(firstPath), firstPng);
}

void TestSignatures::saveKeepsImageFieldsNotGiven()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    SignatureRepository signatures(db, documents);
    const QString doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt));
    const QString id = addSlot(signatures, doc, "customer");
    test::await(signatures.saveImage(id, pngBytes(Qt::black)));
    const Signature before = *test::await(signatures.byId(id));

    // Only the id, document, name and type are set. The image path, signing time and hash are
    // absent from the request, and save must read that as "leave unchanged", not as "clear".
    SignatureSaveRequest rename;
    rename.id = id;
    rename.documentId = doc;
    rename.personName = "New name";
    rename.signatureType = "customer";
    test::await(signatures.save(rename));

    const Signature after = *test::await(signatures.byId(id));
    QCOMPARE(after.personName, QStringLiteral("New name"));
    QCOMPARE(after.signatureImagePath, before.signatureImagePath);
    QCOMPARE(after.signedAt, before.signedAt);
    QCOMPARE(after.contentHash, before.contentHash);
    // A save with an existing id updates that row. If it were inserted afresh, the creation time
    // would move with the clock.
    QCOMPARE(after.createdAt, before.createdAt);
}

void TestSignatures::deleteRemovesRowAndFile()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    SignatureRepository signatures(db, documents);
    const QString doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt));
    const QString id = addSlot(signatures, doc, "executor");
    test::await(signatures.saveImage(id, pngBytes(Qt::black)));
    // The path has to be read before the removal, because afterwards the signature is no longer
    // listed.
    const QString path = *test::await(signatures.byId(id))->signatureImagePath;

    test::await(signatures.remove(doc, id));
    QVERIFY(test::await(signatures.list(doc)).isEmpty());
    QVERIFY(!QFile::exists(path));
    // The outbox entry for this id must end up as a delete, although the signature was created and
    // given an image earlier in the test.
    QCOMPARE(scalar(db, "SELECT operation FROM sync_outbox WHERE entity_id = ?", {id}).toString(),
             QStringLiteral("delete"));
}

void TestSignatures::saveImageOfMissingSignatureFails()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    SignatureRepository signatures(db, documents);
    // Caught by hand because the message is checked as well as the exception type.
    try {
        test::await(signatures.saveImage(QStringLiteral("missing"), pngBytes(Qt::black)));
        QFAIL("expected a failure");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Signature not found"));
    }
    // The folder must not exist, which shows that the missing row is noticed before anything is
    // written to disk.
    QVERIFY(!QDir(root.filePath("documents")).exists());
}

void TestSignatures::unsafeIdsNeverLeaveTheSignatureFolder()
{
    test::TempDataRoot root;
    SignatureStorageService storage;
    // The document id becomes a folder name under documents, so ids that would climb out, add a
    // level or name no folder are refused with an exception instead of being rewritten.
    for (const QString &badDocument :
         {QStringLiteral(".."), QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("")}) {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 test::await(storage.savePng("png", badDocument, QStringLiteral("s"))));
    }
    // A signature id from another device with separators and ".." stays one file name.
    const QString path = test::await(storage.savePng("png", QStringLiteral("doc"), QStringLiteral("../../evil")));
    // Signature ids are rewritten instead of refused. In "../../evil" each slash becomes an
    // underscore, giving ".._.._evil", and the suffix "_signature.png" follows; the dots do no
    // harm once no separator is left.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(root.filePath("documents/doc/signatures")).absoluteFilePath());
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral(".._.._evil_signature.png"));
    QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).filter("evil"), QStringList());

    // Deleting through a stored path outside the root leaves the file alone.
    QTemporaryDir outside;
    const QString foreign = outside.filePath("keep.png");
    writeBytes(foreign, "x");
    test::await(storage.deleteIfExists(foreign));
    QVERIFY(QFile::exists(foreign));
}


// Supplies the rows for the test of the same name, which runs once per row. Each stored name is
// relative to the data root, in the form the repository itself stores, but lies outside the
// documents folder.
void TestSignatures::clearingLeavesFilesOutsideOurFolders_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("removeRow"); // else the image alone is cleared
    QTest::newRow("clear, database") << "kelmor_v0_001.sqlite" << false;
    QTest::newRow("clear, user's file") << "Thesis.docx" << false;
    QTest::newRow("delete, database") << "kelmor_v0_001.sqlite" << true;
    QTest::newRow("delete, user's file") << "Thesis.docx" << true;
}

void TestSignatures::clearingLeavesFilesOutsideOurFolders()
{
    QFETCH(QString, stored);
    QFETCH(bool, removeRow);
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    SignatureRepository signatures(db, documents);
    const QString doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt));
    const QString id = test::await(signatures.ensureWorkOrderSignatures(doc)).at(0).id;
    const QString target = root.filePath(stored);
    // A file already present under this name is kept as it is, because writing "keep" over a
    // database in use would destroy it.
    if (!QFile::exists(target))
        writeBytes(target, "keep");
    // Written by SQL because saveImage chooses the path itself and could not produce a row that
    // points at such a file.
    exec(db, "UPDATE signatures SET signature_image_path = ? WHERE id = ?", {stored, id});

    if (removeRow)
        test::await(signatures.remove(doc, id));
    else
        test::await(signatures.clearImage(id));

    QVERIFY(QFile::exists(target));
}

void TestSignatures::savingUnderADeletedSignatureWritesNothing()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    SignatureRepository signatures(db, documents);
    const QString doc = test::await(documents.create(DocumentType::WorkOrder, std::nullopt));
    // The whole signature is copied, so its id, type and original name remain at hand after the
    // removal.
    const Signature slot = test::await(signatures.ensureWorkOrderSignatures(doc)).at(0);
    test::await(signatures.remove(doc, slot.id));
    // Read after the removal, so that any change the removal makes to the document is not mistaken
    // for an effect of the refused save.
    const QString touchedBefore = documentUpdatedAt(db, doc);

    SignatureSaveRequest request;
    request.documentId = doc;
    request.id = slot.id;
    request.signatureType = slot.signatureType;
    request.personName = QStringLiteral("Late Name");
    QVERIFY_THROWS_EXCEPTION(RecordDeletedError, test::await(signatures.save(request)));
    // The removed signature still has a row in the table, and it must keep its old name. Together
    // with the next two checks this shows that the refused save changed neither the row, the
    // pending delete nor the document.
    QCOMPARE(scalar(db, "SELECT person_name FROM signatures WHERE id = ?", {slot.id}).toString(), slot.personName);
    QCOMPARE(scalar(db, "SELECT operation FROM sync_outbox WHERE entity_id = ?", {slot.id}).toString(),
             QStringLiteral("delete"));
    QCOMPARE(documentUpdatedAt(db, doc), touchedBefore);
}

// Generates main, which runs the test slots. The moc file has to be included at the end because
// the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestSignatures)
#include "test_signatures.moc"
