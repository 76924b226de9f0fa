/*
 * Checks how document photos are named, filed, measured, replaced, deleted and picked, using an
 * actual database and folder tree under a temporary root. Most tests build a Fixture, write source
 * images into a separate folder, hand them to PhotoRepository, and then compare the database row,
 * the file on disk and the sync outbox. The picking tests put PhotoPickerService in front of that,
 * fed with fixed paths and a quality profile, and pass on the path it returns. Coroutines are run
 * to their end by test::await, so a check that follows sees finished work.
 */
#include "core/storage/app_paths.h"
#include "core/sync/content_hash.h"
#include "features/documents/application/photo_file_names.h"
#include "features/documents/application/photo_metadata_service.h"
#include "features/documents/application/photo_picker_service.h"
#include "features/documents/application/photo_storage_service.h"
#include "features/documents/data/defect_repository.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/photo_repository.h"
#include "features/documents/domain/photo_argument_error.h"
#include "photo_test_support.h"
#include "support/temp_data_root.h"
#include "support/work_cost.h"

#include <QTest>

using namespace kelmor;
using namespace kelmor::phototest;

namespace {

// Stands in for the file dialog: answers the paths it was given.
class FixedImagePicker : public ImagePicker {
public:
    explicit FixedImagePicker(QStringList paths) : m_paths(std::move(paths)) {}
    QCoro::Task<QStringList> pickImages(bool allowMultiple) override
    {
        // For a single pick, mid(0, 1) gives at most one path. With no paths at all it gives an
        // empty list rather than failing, like a dialog closed without a choice.
        QStringList paths = allowMultiple ? m_paths : m_paths.mid(0, 1);
        co_return paths;
    }

private:
    QStringList m_paths;
};

// The profile is a by-value parameter, so it is copied into the coroutine frame. A lambda that was
// itself a coroutine would read its capture through the lambda object, which would then have to
// outlive every suspension.
QCoro::Task<PhotoQualityProfile> readProfile(PhotoQualityProfile profile)
{
    co_return profile;
}

// The profile is handed over as a callable that captures it by value, so it stays valid after this
// function has returned. The service is built straight into the caller's variable.
PhotoPickerService pickerFor(const QStringList &paths, PhotoQualityProfile profile)
{
    return PhotoPickerService(std::make_unique<FixedImagePicker>(paths), [profile] { return readProfile(profile); });
}

// The content is JPEG whatever the name says: "new.png" made here still holds JPEG bytes. Tests on
// the extension are therefore tests on the name, while sizes come from the content.
QString sourceJpeg(const QTemporaryDir &dir, const QString &name, const QSize &size)
{
    const QString path = dir.filePath(name);
    writeBytes(path, jpegBytes(size));
    return path;
}

// The order of the members matters. The root exists before the database that lives in it, and the
// database before the repositories that refer to it; destruction runs the other way round.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents{db};
    DefectRepository defects{db, documents};
    PhotoRepository photos{db, documents};
    // Sources lie in a directory of their own, away from the root, so what appears under the root
    // was put there by the code under test and not by the preparation.
    QTemporaryDir sources;
    QString doc;

    // Runs once the members are built, so the repositories are ready and every test starts with
    // one defect report.
    Fixture() { doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt)); }
    // Saves without an id, which makes a new defect on each call. Calling it twice gives two
    // owners to tell apart.
    QString defect()
    {
        DefectFields fields;
        fields.description = "crack";
        return test::await(defects.save(doc, std::nullopt, fields));
    }
};

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which QTest then runs once
// per row. The Fixture is local to the test body, so rows share no database and no files.
class TestPhotos : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Tests compare times written moments apart with a strict greater-than, which needs a clock
    // that moves on between two writes.
    void init() { test::startSteppingClock(); }
    // QTest calls this after a failed test as well, so a test that returned early does not leave
    // its clock to the next one.
    void cleanup() { clearClockOverride(); }

    void safeExtension_data();
    void safeExtension();
    void ownerFolderIsOneSafeSegmentPerId_data();
    void ownerFolderIsOneSafeSegmentPerId();
    void defectPhotoIsStoredInItsFolder();
    void missingSourceFails();
    void undecodableFileIsStoredWithoutSize();
    void sortOrdersCountLiveRowsAndTiesGoOldestFirst();
    void countsPerOwner();
    void replaceSwapsTheFileAndKeepsTheMarks();
    void deleteRemovesRowsAndFiles();
    void deleteForDefectWithoutPhotosWritesNothing();
    void deleteLeavesFilesOutsideOurFolders_data();
    void deleteLeavesFilesOutsideOurFolders();
    void pickingReducesByTheProfile_data();
    void pickingReducesByTheProfile();
    void pickingStoresExifRotatedPhotosUpright();
    void pickingRefusesAHugeClaimFromItsHeader_data();
    void pickingRefusesAHugeClaimFromItsHeader();
    void pickingLeavesOutWhatItRefused();
};

// The rule behind the rows: the extension is lower-cased and kept with its dot if it has at most
// seven characters, otherwise ".jpg" takes its place.
void TestPhotos::safeExtension_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("extension");
    QTest::newRow("upper case") << "IMG_0042.JPG"
                                << ".jpg";
    QTest::newRow("four letters") << "scan.TIFF"
                                  << ".tiff";
    QTest::newRow("none") << "photo"
                          << ".jpg";
    // Eight characters after the dot are one too many. Together with the next row, which has seven
    // and is kept, this pins the limit from both sides.
    QTest::newRow("too long") << "x.abcdefgh"
                              << ".jpg";
    QTest::newRow("longest allowed") << "x.abcdefg"
                                     << ".abcdefg";
    // Six letters would pass the length limit, but a dot at the very start marks a hidden file and
    // not an extension.
    QTest::newRow("only a leading dot") << ".hidden"
                                        << ".jpg";
    QTest::newRow("dot only") << "name."
                              << ".jpg";
}

void TestPhotos::safeExtension()
{
    QFETCH(QString, source);
    QFETCH(QString, extension);
    // A whole path goes in, so the folders must not count: "/some/folder/.hidden" still has its
    // dot at the start of the name.
    QCOMPARE(photo_file_names::safeExtension("/some/folder/" + source), extension);
}

// The id becomes a single folder name, so characters that would split or trouble it are replaced,
// while ids that cannot name a folder of their own are refused.
void TestPhotos::ownerFolderIsOneSafeSegmentPerId_data()
{
    QTest::addColumn<QString>("documentId");
    QTest::addColumn<QString>("expected"); // relative to the root; empty means refused
    QTest::newRow("plain") << "doc-1"
                           << "kelmor/documents/doc-1/photos/general";
    // The slash and the blank each turn into an underscore, "a/b c" into "a_b_c". With the slash
    // kept, the photos would land one level deeper, in a folder "b c" below "a".
    QTest::newRow("slash and blank") << "a/b c"
                                     << "kelmor/documents/a_b_c/photos/general";
    // As a path segment ".." means the parent, which would lift the photos out of the documents
    // folder. It is refused, not rewritten.
    QTest::newRow("dot dot") << ".."
                             << "";
    QTest::newRow("dot") << "."
                         << "";
    // An empty id would leave out its segment and put the photos into a folder shared by no
    // document in particular.
    QTest::newRow("empty") << ""
                           << "";
}

void TestPhotos::ownerFolderIsOneSafeSegmentPerId()
{
    QFETCH(QString, documentId);
    QFETCH(QString, expected);
    // A root is enough here. The folder is worked out from the ids alone, so the documents named
    // in the rows need not exist in a database.
    test::TempDataRoot root;
    const auto folder = PhotoStorageService::ownerFolder(documentId, std::nullopt, std::nullopt);
    if (expected.isEmpty()) {
        // A refusal shows in two ways: ownerFolder returns an empty optional, and saveOriginal,
        // which has to put the file somewhere, throws.
        QVERIFY(!folder);
        QTemporaryDir sources;
        // The source is a valid picture that exists, so a missing file cannot be the reason for
        // the exception.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 test::await(PhotoStorageService().saveOriginal(std::nullopt, documentId, std::nullopt,
                                                                                sourceJpeg(sources, "a.jpg", {8, 8}))));
        // The checks below dereference the folder, which is empty for a refused id.
        return;
    }
    QVERIFY(folder);
    // AppPaths::store turns the absolute folder into the form kept in the database, relative to
    // the root. Separators are made uniform so that the comparison holds on Windows too.
    QCOMPARE(QDir::fromNativeSeparators(AppPaths::store(*folder)), expected);
    // A defect id wins over a stage id and is made safe too.
    const auto defectFolder = PhotoStorageService::ownerFolder(documentId, QStringLiteral("d/1"), QStringLiteral("s"));
    QCOMPARE(QFileInfo(*defectFolder).fileName(), QStringLiteral("d_1"));
    // Taking the parent of the last segment shows the whole tail, "defects/d_1". The stage id "s"
    // was given as well and appears nowhere in it.
    QCOMPARE(QFileInfo(QFileInfo(*defectFolder).absolutePath()).fileName(), QStringLiteral("defects"));
}

// Follows one photo through everything an add has to leave behind: the measured row, the copied
// file, its hash, the outbox entry, the document's new update time and its place in the lists.
void TestPhotos::defectPhotoIsStoredInItsFolder()
{
    Fixture f;
    const QString defect = f.defect();
    const QString source = sourceJpeg(f.sources, "IMG_0042.JPG", {64, 48});
    // Read after the defect is saved and just before the add, so a later time at the end comes
    // from the photo and not from the defect.
    const QString touchedBefore = documentUpdatedAt(f.db, f.doc);

    // The last three arguments are the defect id, the stage id and the type. With no type given it
    // follows from the owner: "defect" here, "inspection_stage" for a stage and "general" without
    // either.
    const QString id = test::await(f.photos.addFromPath(f.doc, source, defect, std::nullopt, std::nullopt));

    const DocumentPhoto photo = *test::await(f.photos.byId(id));
    QCOMPARE(photo.photoType, std::optional<QString>("defect"));
    QCOMPARE(photo.sortOrder, 1);
    QCOMPARE(photo.width, std::optional<qint64>(64));
    QCOMPARE(photo.height, std::optional<qint64>(48));
    QCOMPARE(photo.fileSize, std::optional<qint64>(QFileInfo(source).size()));
    // Asked from the table directly because the repository hands out a path that can be opened,
    // while the row holds one relative to the root.
    const QString stored = QDir::fromNativeSeparators(
        scalar(f.db, "SELECT original_path FROM document_photos WHERE id = ?", {id}).toString());
    QVERIFY2(stored.startsWith("kelmor/documents/" + f.doc + "/photos/defects/" + defect + "/photo_"),
             qPrintable(stored));
    // The name is built from digits, eight hex digits and the safe extension. The source ended in
    // ".JPG", so the lower-casing is checked here as well.
    QVERIFY(QRegularExpression("photo_\\d+_[0-9a-f]{8}\\.jpg$").match(stored).hasMatch());
    // An add copies the file byte for byte, which is why the hash checked next may be compared
    // with the hash of the source.
    QCOMPARE(readBytes(*photo.originalPath), readBytes(source));
    QCOMPARE(scalar(f.db, "SELECT content_hash FROM document_photos WHERE id = ?", {id}).toString(),
             *sha256OfFileNow(source));
    QCOMPARE(scalar(f.db, "SELECT operation FROM sync_outbox WHERE entity_id = ?", {id}).toString(),
             QStringLiteral("upsert"));
    // The times are compared as text. Written year first and with fixed width, as in
    // 2025-01-01T00:00:00.000, they sort in the order of time.
    QVERIFY(documentUpdatedAt(f.db, f.doc) > touchedBefore);
    // Listed under its defect only.
    QCOMPARE(test::await(f.photos.list(f.doc, defect)).size(), 1);
    // Without a defect or stage id the list gives the photos that belong to the document itself,
    // not those of its defects.
    QVERIFY(test::await(f.photos.list(f.doc)).isEmpty());
}

// A failed add must leave nothing behind, neither a row nor a folder.
void TestPhotos::missingSourceFails()
{
    Fixture f;
    const QString missing = f.sources.filePath("missing.jpg");
    // Caught by hand because the parts of the error are checked, not just its type: which argument
    // was wrong, why, and the path that was given.
    try {
        test::await(f.photos.addFromPath(f.doc, missing, std::nullopt, std::nullopt, std::nullopt));
        QFAIL("expected a failure");
    } catch (const PhotoArgumentError &error) {
        QCOMPARE(error.argument(), QStringLiteral("sourcePath"));
        QCOMPARE(error.message(), QStringLiteral("File not found"));
        QCOMPARE(error.value(), missing);
    }
    QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM document_photos").toInt(), 0);
    // Not even the folder for photos was made, so the source has to be checked before any folder
    // is created.
    QVERIFY(!QDir(f.root.filePath("kelmor")).exists());
}

// A file that is no image is still accepted as a photo. Its width and height stay empty instead of
// becoming zero, and it keeps its own extension.
void TestPhotos::undecodableFileIsStoredWithoutSize()
{
    Fixture f;
    const QString source = f.sources.filePath("notes.txt");
    writeBytes(source, "not an image");
    const QString id = test::await(f.photos.addFromPath(f.doc, source, std::nullopt, std::nullopt, std::nullopt));
    const DocumentPhoto photo = *test::await(f.photos.byId(id));
    QVERIFY(!photo.width);
    QVERIFY(!photo.height);
    // "not an image" is twelve characters long, one byte each.
    QCOMPARE(photo.fileSize, std::optional<qint64>(12));
    QCOMPARE(photo.photoType, std::optional<QString>("general"));
    QVERIFY(photo.originalPath->endsWith(".txt"));
}

// A new photo gets the number of live rows plus one. Three adds give 1, 2 and 3; removing the
// first leaves two rows, so the next add gets 3 again and the list reads 2, 3, 3.
void TestPhotos::sortOrdersCountLiveRowsAndTiesGoOldestFirst()
{
    Fixture f;
    const QString source = sourceJpeg(f.sources, "a.jpg", {8, 8});
    QStringList ids;
    for (int i = 0; i < 3; ++i)
        ids.append(test::await(f.photos.addFromPath(f.doc, source, std::nullopt, std::nullopt, std::nullopt)));
    // Has to come before the last add: it is the removed row, no longer counted, that brings about
    // the tie.
    test::await(f.photos.remove(f.doc, ids.at(0)));
    const QString latest = test::await(f.photos.addFromPath(f.doc, source, std::nullopt, std::nullopt, std::nullopt));

    const QList<DocumentPhoto> list = test::await(f.photos.list(f.doc));
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).sortOrder, 2);
    QCOMPARE(list.at(1).sortOrder, 3);
    QCOMPARE(list.at(2).sortOrder, 3);
    // Both have sort order 3. The third photo was added before the latest one and so stands first.
    QCOMPARE(list.at(1).id, ids.at(2));
    QCOMPARE(list.at(2).id, latest);
}

void TestPhotos::countsPerOwner()
{
    Fixture f;
    const QString source = sourceJpeg(f.sources, "a.jpg", {8, 8});
    // A photo with a type of its own but no defect must not show up in the counts by defect, not
    // even under an empty key.
    test::await(f.photos.addFromPath(f.doc, source, std::nullopt, std::nullopt, "pre_defect_inspection"));
    QVERIFY(test::await(f.photos.countsByDefect(f.doc)).isEmpty());

    const QString d1 = f.defect();
    const QString d2 = f.defect();
    // Two photos for the first defect and one for the second, so mixed-up keys would show in the
    // numbers.
    for (const QString &d : {d1, d1, d2})
        test::await(f.photos.addFromPath(f.doc, source, d, std::nullopt, std::nullopt));
    // No stage with this id is created here; the photo is counted under the id it was given.
    test::await(f.photos.addFromPath(f.doc, source, std::nullopt, QStringLiteral("stage-1"), std::nullopt));

    const QHash<QString, int> byDefect = test::await(f.photos.countsByDefect(f.doc));
    QCOMPARE(byDefect.value(d1), 2);
    QCOMPARE(byDefect.value(d2), 1);
    // value() answers 0 for a missing key and says nothing of surplus ones. The size shows that
    // neither the general photo nor the stage photo added a key.
    QCOMPARE(byDefect.size(), 2);
    // The parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(test::await(f.photos.countsByStage(f.doc)), (QHash<QString, int>{{"stage-1", 1}}));
    QCOMPARE(test::await(f.photos.list(f.doc, std::nullopt, QStringLiteral("stage-1"))).at(0).photoType,
             std::optional<QString>("inspection_stage"));
}

// Replacing swaps the picture under the same photo id. What describes the old file goes or is
// measured anew; what places the photo in its list stays.
void TestPhotos::replaceSwapsTheFileAndKeepsTheMarks()
{
    Fixture f;
    const QString defect = f.defect();
    const QString id = test::await(
        f.photos.addFromPath(f.doc, sourceJpeg(f.sources, "old.jpg", {30, 20}), defect, std::nullopt, std::nullopt));
    const DocumentPhoto old = *test::await(f.photos.byId(id));
    // An annotation on the old picture: its copy and a row.
    const QString annotated =
        QFileInfo(*old.originalPath).absolutePath() + "/annotations/photo_" + id + "_annotated.jpg";
    writeBytes(annotated, jpegBytes({30, 20}));
    test::await(f.photos.updateAnnotatedPath(f.doc, id, annotated));
    // Inserted with plain SQL, past the repositories, so it leaves no outbox entry of its own. The
    // count of zero further down relies on that.
    exec(f.db,
         "INSERT INTO photo_annotations (id, photo_id, annotation_type, json_data, created_at, updated_at) "
         "VALUES ('a1', ?, 'arrow', '{}', '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')",
         {id});

    // The size differs from the old 30 x 20, so a width left over from the old picture would be
    // noticed.
    const QString replacement = sourceJpeg(f.sources, "new.png", {50, 40});
    test::await(f.photos.replace(f.doc, id, replacement));

    const DocumentPhoto now = *test::await(f.photos.byId(id));
    QVERIFY(now.originalPath != old.originalPath);
    // The new file has another name but lies in the same folder, because the owner of the photo
    // has not changed.
    QCOMPARE(QFileInfo(*now.originalPath).absolutePath(), QFileInfo(*old.originalPath).absolutePath());
    QVERIFY(now.originalPath->endsWith(".png"));
    QVERIFY(!QFile::exists(*old.originalPath));
    // The annotated copy was drawn over the old picture, so it goes with it, and the path to it is
    // emptied.
    QVERIFY(!QFile::exists(annotated));
    QVERIFY(!now.annotatedPath);
    QCOMPARE(now.width, std::optional<qint64>(50));
    // Sort order and creation time decide the place in the list. Keeping both keeps the photo
    // where it was.
    QCOMPARE(now.sortOrder, old.sortOrder);
    QCOMPARE(now.createdAt, old.createdAt);
    QCOMPARE(scalar(f.db, "SELECT content_hash FROM document_photos WHERE id = ?", {id}).toString(),
             *sha256OfFileNow(replacement));
    // The marks stay, to be adjusted on the new picture; peers get no delete for them.
    QVERIFY(!scalar(f.db, "SELECT deleted_at FROM photo_annotations WHERE id = 'a1'").isValid());
    // Anything counted here would come from the replace, since the row itself was inserted past
    // the outbox.
    QCOMPARE(outboxCount(f.db, "photo_annotations"), 0);

    try {
        // The replacement file exists, so the unknown id alone is at fault and must be the
        // argument the error names.
        test::await(f.photos.replace(f.doc, "missing", replacement));
        QFAIL("expected a failure");
    } catch (const PhotoArgumentError &error) {
        QCOMPARE(error.argument(), QStringLiteral("id"));
        QCOMPARE(error.message(), QStringLiteral("Photo not found"));
    }
}

void TestPhotos::deleteRemovesRowsAndFiles()
{
    Fixture f;
    const QString defect = f.defect();
    const QString source = sourceJpeg(f.sources, "a.jpg", {8, 8});
    const QString first = test::await(f.photos.addFromPath(f.doc, source, defect, std::nullopt, std::nullopt));
    const QString second = test::await(f.photos.addFromPath(f.doc, source, defect, std::nullopt, std::nullopt));
    // A mark on the first photo shows that deleting a photo takes its annotations along.
    exec(f.db,
         "INSERT INTO photo_annotations (id, photo_id, annotation_type, json_data, created_at, updated_at) "
         "VALUES ('a1', ?, 'arrow', '{}', '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')",
         {first});
    // The paths must be read now: once a photo is deleted, byId no longer finds it.
    const QString firstPath = *test::await(f.photos.byId(first))->originalPath;
    const QString secondPath = *test::await(f.photos.byId(second))->originalPath;

    test::await(f.photos.deleteForDefect(f.doc, defect));

    QVERIFY(test::await(f.photos.list(f.doc, defect)).isEmpty());
    QVERIFY(!QFile::exists(firstPath));
    QVERIFY(!QFile::exists(secondPath));
    QVERIFY(QDir(QFileInfo(firstPath).absolutePath()).exists()); // folders stay
    // The mark is deleted softly. Its row stays with deleted_at set, and the outbox tells the
    // other devices of the delete.
    QVERIFY(scalar(f.db, "SELECT deleted_at FROM photo_annotations WHERE id = 'a1'").isValid());
    QCOMPARE(scalar(f.db, "SELECT operation FROM sync_outbox WHERE entity_id = 'a1'").toString(),
             QStringLiteral("delete"));

    // A row whose stored path lies outside the root keeps that file.
    QTemporaryDir outside;
    const QString foreign = outside.filePath("foreign.jpg");
    writeBytes(foreign, "x");
    const QString third = test::await(f.photos.addFromPath(f.doc, source, std::nullopt, std::nullopt, std::nullopt));
    // Set by SQL, in the way a path can end up in a row without any file having been copied for
    // it.
    exec(f.db, "UPDATE document_photos SET annotated_path = ? WHERE id = ?", {foreign, third});
    test::await(f.photos.remove(f.doc, third));
    QVERIFY(QFile::exists(foreign));
}

// Deleting nothing must not look like a change: the document keeps its update time and nothing is
// queued for the other devices.
void TestPhotos::deleteForDefectWithoutPhotosWritesNothing()
{
    Fixture f;
    const QString defect = f.defect();
    // Both starting values are taken after the defect is saved, so whatever that wrote is already
    // in them.
    const QString touchedBefore = documentUpdatedAt(f.db, f.doc);
    const qint64 outboxBefore = scalar(f.db, "SELECT COUNT(*) FROM sync_outbox").toLongLong();
    test::await(f.photos.deleteForDefect(f.doc, defect));
    QCOMPARE(documentUpdatedAt(f.db, f.doc), touchedBefore);
    QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM sync_outbox").toLongLong(), outboxBefore);
}

void TestPhotos::deleteLeavesFilesOutsideOurFolders_data()
{
    // Stored paths arrive from other devices; the root is the user's documents folder.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    // Three path columns with two files each make six rows, because each column names a file that
    // a delete would remove.
    for (const char *column : {"original_path", "optimized_path", "annotated_path"}) {
        // Both names lie directly inside the root. Being under the root is therefore not enough
        // for a file to be deleted; it has to lie in the folders kept for photos.
        QTest::addRow("%s, database", column) << column << "kelmor_v0_001.sqlite";
        QTest::addRow("%s, user's file", column) << column << "Thesis.docx";
    }
}

void TestPhotos::deleteLeavesFilesOutsideOurFolders()
{
    QFETCH(QString, column);
    QFETCH(QString, stored);
    Fixture f;
    const QString id = test::await(
        f.photos.addFromPath(f.doc, sourceJpeg(f.sources, "a.jpg", {8, 8}), std::nullopt, std::nullopt, std::nullopt));
    // The database named is the fixture's own, open beside the test.
    const QString target = f.root.filePath(stored);
    // The document has to be made first. The database is already there and open, and writing
    // "keep" over it would break the fixture.
    if (!QFile::exists(target))
        writeBytes(target, "keep");
    // A column name cannot be bound as a parameter, so it is put into the text; it comes from the
    // fixed list in the table. The path is bound in its relative form, as rows hold it.
    exec(f.db, QString("UPDATE document_photos SET %1 = ? WHERE id = ?").arg(column), {stored, id});

    test::await(f.photos.remove(f.doc, id));

    QVERIFY(QFile::exists(target));
    // Keeping the file does not stop the delete: the photo itself is gone.
    QVERIFY(!test::await(f.photos.byId(id)));
}

// The longer side is brought down to 1600 for economy and 2048 for standard, and the shorter one
// follows. For 3000 x 4000 under standard the factor is 2048 / 4000 = 0.512, which gives 1536 x
// 2048.
void TestPhotos::pickingReducesByTheProfile_data()
{
    QTest::addColumn<int>("profile");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("stored");
    // True when the picker hands back the user's own path instead of a prepared copy.
    QTest::addColumn<bool>("untouched");
    QTest::newRow("economy") << int(PhotoQualityProfile::Economy) << QSize(4000, 3000) << QSize(1600, 1200) << false;
    QTest::newRow("standard") << int(PhotoQualityProfile::Standard) << QSize(3000, 4000) << QSize(1536, 2048) << false;
    // A small picture is not enlarged, yet it is not untouched either: standard still writes a
    // copy of its own.
    QTest::newRow("standard, small stays")
        << int(PhotoQualityProfile::Standard) << QSize(800, 600) << QSize(800, 600) << false;
    QTest::newRow("original") << int(PhotoQualityProfile::Original) << QSize(4000, 3000) << QSize(4000, 3000) << true;
    // A phone's 48-megapixel photograph: 192 MB of pixels, above what Qt decodes by default.
    QTest::newRow("economy, 48 MP") << int(PhotoQualityProfile::Economy) << QSize(8000, 6000) << QSize(1600, 1200)
                                    << false;
    QTest::newRow("standard, 48 MP") << int(PhotoQualityProfile::Standard) << QSize(8000, 6000) << QSize(2048, 1536)
                                     << false;
    QTest::newRow("original, 48 MP") << int(PhotoQualityProfile::Original) << QSize(8000, 6000) << QSize(8000, 6000)
                                     << true;
    // A phone's 50-megapixel photograph stays well below the declared-pixel limit.
    QTest::newRow("economy, 50 MP") << int(PhotoQualityProfile::Economy) << test::kFiftyMegapixels << QSize(1600, 1200)
                                    << false;
    QTest::newRow("original, 50 MP") << int(PhotoQualityProfile::Original) << test::kFiftyMegapixels
                                     << test::kFiftyMegapixels << true;
}

// Takes a picture the whole way: picked, prepared by the profile, stored under a defect, and the
// prepared copy cleared away at the end.
void TestPhotos::pickingReducesByTheProfile()
{
    QFETCH(int, profile);
    QFETCH(QSize, source);
    QFETCH(QSize, stored);
    QFETCH(bool, untouched);
    Fixture f;
    const QString picked = sourceJpeg(f.sources, "big.jpg", source);
    PhotoPickerService picker = pickerFor({picked}, PhotoQualityProfile(profile));

    const std::optional<QString> path = test::await(picker.chooseSingleFromGallery());
    QVERIFY(path);
    QCOMPARE(*path == picked, untouched);
    const QString defect = f.defect();
    const QString id = test::await(f.photos.addFromPath(f.doc, *path, defect, std::nullopt, std::nullopt));
    const DocumentPhoto photo = *test::await(f.photos.byId(id));
    // Guards the dereferencing below, since a file that could not be measured has neither value.
    QVERIFY(photo.width && photo.height);
    QCOMPARE(QSize(int(*photo.width), int(*photo.height)), stored);
    // Decodes the stored file as well, so the size in the row is held against the actual pixels.
    QCOMPARE(decodeUpright(*photo.originalPath).size(), stored);

    // Once stored, the reduced copy goes; the user's own file never does.
    QCOMPARE(picker.discardPrepared(*path), !untouched);
    // Under "original" this path is the user's own file, which must still be there; otherwise it
    // is the prepared copy, which must be gone.
    QCOMPARE(QFile::exists(*path), untouched);
    QVERIFY(QFile::exists(picked));
    // The stored photo is a copy in its own right and does not depend on the prepared one.
    QVERIFY(QFile::exists(*photo.originalPath));
}

void TestPhotos::pickingStoresExifRotatedPhotosUpright()
{
    Fixture f;
    // Stored sideways (400 x 200) with "rotate 90 clockwise to view": upright it is 200 x 400.
    const QString sideways = f.sources.filePath("sideways.jpg");
    writeBytes(sideways, withExifOrientation(jpegBytes({400, 200}), 6));
    // The metadata already answers with the upright width, 200, although the pixels are stored 400
    // wide.
    QCOMPARE(PhotoMetadataService::readNow(sideways).width, std::optional<qint64>(200));

    // The same file twice sends it through the multiple pick, and both picks must come back as
    // separate paths.
    PhotoPickerService picker = pickerFor({sideways, sideways}, PhotoQualityProfile::Standard);
    const QStringList paths = test::await(picker.chooseFromGallery()).paths;
    QCOMPARE(paths.size(), 2);
    const QString id = test::await(f.photos.addFromPath(f.doc, paths.at(0), std::nullopt, std::nullopt, std::nullopt));
    const DocumentPhoto photo = *test::await(f.photos.byId(id));
    QCOMPARE(photo.width, std::optional<qint64>(200));
    QCOMPARE(photo.height, std::optional<qint64>(400));
    // The pixels themselves stand upright: no orientation mark is left to apply.
    QImageReader plain(*photo.originalPath);
    // With the transform off the reader gives the pixels as they lie in the file. Had the picture
    // merely kept its orientation mark, this would read 400 x 200.
    plain.setAutoTransform(false);
    QCOMPARE(plain.read().size(), QSize(200, 400));
}

void TestPhotos::pickingRefusesAHugeClaimFromItsHeader_data()
{
    QTest::addColumn<int>("profile");
    QTest::addColumn<QByteArray>("bytes");
    // 65000 still fits the 16-bit size fields of a JPEG header. The claim comes to 4.2 billion
    // pixels, about 17 GB at four bytes each.
    const QByteArray jpeg = headerOnlyJpeg({65000, 65000});
    QTest::newRow("economy") << int(PhotoQualityProfile::Economy) << jpeg;
    QTest::newRow("standard") << int(PhotoQualityProfile::Standard) << jpeg;
    // Not decoded under "original", but stored it would be shown, annotated and printed.
    QTest::newRow("original") << int(PhotoQualityProfile::Original) << jpeg;
    // The test writes these bytes to a file named claim.jpg, so the refusal has to go by the
    // content and not by the extension.
    QTest::newRow("standard, png") << int(PhotoQualityProfile::Standard) << test::headerOnlyPng({65000, 65000});
}

// A file of a few hundred bytes whose header claims 65000 x 65000 is refused before any
// decode: it costs less than preparing a real 2-megapixel photograph, and no hundreds of
// megabytes of grey.
void TestPhotos::pickingRefusesAHugeClaimFromItsHeader()
{
    QFETCH(int, profile);
    QFETCH(QByteArray, bytes);
    QTemporaryDir sources;
    // Prepared files get a folder to themselves, so that anything left over from a refusal can be
    // seen.
    QTemporaryDir prepared;
    const QString photograph = sources.filePath("photo.jpg");
    writeBytes(photograph, test::detailedJpeg({1632, 1224}));
    const QString claim = sources.filePath("claim.jpg");
    writeBytes(claim, bytes);

    QString reduced;
    // Measured first, as the yardstick: the cost of actually preparing a picture of 1632 x 1224,
    // close to two million pixels.
    const test::WorkCost floor = test::costOf(
        [&] { reduced = PhotoPickerService::prepareNow(photograph, PhotoQualityProfile::Standard, prepared.path()); });
    QVERIFY(reduced != photograph);
    // Shows that a copy was really written and empties the folder for the check after the refusal.
    QVERIFY(QFile::remove(reduced));

    // Stays empty if nothing is thrown, which is different from an error that carries an empty
    // path.
    std::optional<QString> refused;
    // The exception is caught inside the measured call, so its cost counts too and the measurement
    // comes to its end.
    const test::WorkCost cost = test::costOf([&] {
        try {
            PhotoPickerService::prepareNow(claim, PhotoQualityProfile(profile), prepared.path());
        } catch (const ImageTooLargeError &error) {
            refused = error.path();
        }
    });
    QCOMPARE(refused, std::optional<QString>(claim));
    QCOMPARE(QDir(prepared.path()).entryList(QDir::Files), QStringList());
    // Answers with a text that is empty while the cost keeps to the allowance, so a failure prints
    // by how much it was exceeded.
    const QString overBudget = test::beyondFloor(cost, floor, 50 * 1024);
    QVERIFY2(overBudget.isEmpty(), qPrintable(overBudget));
}

// Several files picked at once: the one refused is left out and named, the others are
// prepared as usual. Picked alone, it is refused with ImageTooLargeError.
void TestPhotos::pickingLeavesOutWhatItRefused()
{
    QTemporaryDir sources;
    const QString first = sourceJpeg(sources, "a.jpg", {40, 30});
    const QString claim = sources.filePath("claim.jpg");
    // The refused file stands between two good ones, so stopping at it would lose the last
    // picture.
    writeBytes(claim, headerOnlyJpeg({65000, 65000}));
    const QString last = sourceJpeg(sources, "c.jpg", {50, 30});

    PhotoPickerService picker = pickerFor({first, claim, last}, PhotoQualityProfile::Standard);
    const PhotoPickerService::Picked picked = test::await(picker.chooseFromGallery());
    QCOMPARE(picked.tooLarge, QStringList{claim});
    QCOMPARE(picked.paths.size(), 2);
    // The two widths differ, 40 and 50, so the order of the remaining paths is checked along with
    // their number.
    QCOMPARE(decodeUpright(picked.paths.at(0)).size(), QSize(40, 30));
    QCOMPARE(decodeUpright(picked.paths.at(1)).size(), QSize(50, 30));

    // Under "original" a file is handed back without being decoded, and even so the claim is
    // refused.
    PhotoPickerService single = pickerFor({claim}, PhotoQualityProfile::Original);
    QVERIFY_THROWS_EXCEPTION(ImageTooLargeError, test::await(single.chooseSingleFromGallery()));
}

// Supplies main() with the application object. The moc file is included below because the class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestPhotos)
#include "test_photos.moc"
