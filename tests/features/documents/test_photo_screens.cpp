/*
 * Drives the photo group screen, the single-photo viewer and the annotation editor through the
 * router, against a test database and real files on disk. A test builds its own Fixture, stores a
 * document with photos, opens a route, acts on the widgets and then checks the widgets, the route,
 * the database rows or the files. The screens load and save asynchronously, so the tests poll up
 * to a shared time limit before they read a result. Whatever steers an action, such as the files a
 * pick returns, a hold on the database or a failing trigger, has to be in place before that action
 * starts.
 */
#include "core/storage/app_paths.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "features/documents/presentation/annotation_canvas.h"
#include "features/documents/presentation/document_edit_screen.h"
#include "features/documents/presentation/photo_annotation_screen.h"
#include "features/documents/presentation/photo_group_screen.h"
#include "features/documents/presentation/photo_group_section.h"
#include "features/documents/presentation/photo_tile.h"
#include "features/documents/presentation/photo_viewer_screen.h"
#include "features/documents/presentation/photo_zoom_view.h"
#include "features/documents/presentation/widgets/document_block_nav_bar.h"
#include "photo_screen_fixture.h"
#include "support/detached_work.h"
#include "support/work_cost.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace kelmor;

namespace {

// Upper limit for one wait, not a fixed delay: the polling helpers return as soon as their
// condition holds, so a larger value slows failing runs only.
constexpr int kWaitMs = test::DocumentScreenFixture::kWaitMs;

// Adds route openers and storage shortcuts to the shared fixture. The openers answer null when a
// screen does not get ready in time, and the caller checks that with QVERIFY, which can end a test
// only from the test function itself.
struct Fixture : test::PhotoScreenFixture {
    // Returns once the section's photo list has been read. The list is an optional, so an empty
    // group counts as read too, and callers may dereference photos() afterwards.
    PhotoGroupScreen *openGroup(const QString &location)
    {
        router->go(location);
        auto *screen = shown<PhotoGroupScreen>();
        if (!screen || !QTest::qWaitFor(
                           [screen] { return screen->section() && screen->section()->photos().has_value(); }, kWaitMs))
            return nullptr;
        return screen;
    }

    // Waits for a finished read, not for a found photo: an unknown id also yields a screen, with
    // photo() empty. Tests that need the photo must check photo() as well.
    PhotoViewerScreen *openViewer(const QString &location)
    {
        router->go(location);
        auto *screen = shown<PhotoViewerScreen>();
        if (!screen || !QTest::qWaitFor([screen] { return screen->readCount() > 0; }, kWaitMs))
            return nullptr;
        return screen;
    }

    // Absolute path of the photo's stored original. The id must belong to an existing row with a
    // resolvable path, since the result is dereferenced without a check.
    QString originalOf(const QString &photoId)
    {
        return *AppPaths::resolve(
            scalar("SELECT original_path FROM document_photos WHERE id = ?", {photoId}).toString());
    }

    // Stores a general photograph of the document from these bytes; answers its id.
    QString addPhotoFrom(const QString &documentId, const QByteArray &bytes)
    {
        // Static, so the count runs on across calls: the first file is bytes_1.jpg, the next
        // bytes_2.jpg, and a second photo in one test does not overwrite the source of the first.
        static int serial = 0;
        const QString source = sources.filePath(QStringLiteral("bytes_%1.jpg").arg(++serial));
        phototest::writeBytes(source, bytes);
        return test::await(
            repositories.photos().addFromPath(documentId, source, std::nullopt, std::nullopt, std::nullopt));
    }

    // Whether the group's tile, the viewer and the annotation editor, opened in turn,
    // each showed the picture once it had decoded it (or found it would not).
    struct Shown {
        bool tile = false;
        bool viewer = false;
        QSize viewerPicture;
        bool editor = false;
    };
    // Answers nullopt when a screen did not finish in time, which differs from a Shown whose flags
    // are false: there the screens finished and had no picture. The photo must be the first of the
    // document's general group, because the tile is taken by position.
    std::optional<Shown> showEverywhere(const QString &documentId, const QString &photoId)
    {
        Shown result;
        PhotoGroupScreen *group = openGroup(QStringLiteral("/documents/%1/photos").arg(documentId));
        PhotoTile *tile = group ? group->section()->tiles().value(0) : nullptr;
        // isPictureLoaded() means the attempt is over, whether or not it gave a picture. Whether
        // it worked is asked separately, and only after this wait.
        if (!tile || !QTest::qWaitFor([tile] { return tile->isPictureLoaded(); }, kWaitMs))
            return std::nullopt;
        result.tile = !tile->showsMissingPhoto();

        const QString location = QStringLiteral("/documents/%1/photos/%2").arg(documentId, photoId);
        PhotoViewerScreen *viewer = openViewer(location);
        if (!viewer || !QTest::qWaitFor([viewer] { return viewer->isPictureLoaded(); }, kWaitMs))
            return std::nullopt;
        result.viewer = viewer->zoomView()->hasPicture();
        result.viewerPicture = viewer->zoomView()->picture().size();

        router->go(location + QStringLiteral("/annotate"));
        auto *editor = shown<PhotoAnnotationScreen>();
        // The canvas is tested for null on each poll before it is asked about its picture, because
        // the screen can exist before its canvas does.
        if (!editor ||
            !QTest::qWaitFor([editor] { return editor->canvas() && editor->canvas()->pictureLoaded(); }, kWaitMs))
            return std::nullopt;
        result.editor = !editor->canvas()->picture().isNull();
        return result;
    }
};

// Types into the group comment as the user would: the field reports the edit.
void typeComment(PhotoGroupSection *section, const QString &text)
{
    // setPlainText() replaces the whole text, so the argument is the complete new comment and not
    // an addition to what the field holds.
    section->commentField()->plainTextEdit()->setPlainText(text);
}

// Finds the confirmation button by object name anywhere below the screen. Null means that no such
// dialog is open, so callers verify the result before clicking.
QPushButton *confirm(QWidget *screen)
{
    auto *dialog = screen->findChild<QDialog *>(QStringLiteral("confirmDialog"));
    return dialog ? dialog->findChild<QPushButton *>(QStringLiteral("confirmButton")) : nullptr;
}

} // namespace

// Qt Test runs the private slots as tests. A slot with a matching _data slot runs once per row of
// that table, and as the Fixture is a local of the test, a row does not see what an earlier row
// stored.
class TestPhotoScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. The tests compare titles, button texts and messages with
    // English strings, so the locale has to be set before a screen is built.
    void initTestCase() { AppLocalizations::setCurrentLocale(QStringLiteral("en")); }

    // The group screen's title, comment and add button follow the group and the type.
    void groupScreenFollowsTheGroup_data()
    {
        // The document type travels as an int and is cast back when the document is created.
        // Values in a row must follow the order and types of these columns; string literals go
        // into the QString columns.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("owner"); // "", "defect" or "stage"
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("comment");
        QTest::addColumn<bool>("addAtBottom");
        QTest::addColumn<QString>("photoType");
        QTest::addColumn<bool>("navBar");
        // General groups have a comment field and a navigation bar, in both document types. They
        // differ in the add button, which sits below the comment in the defect report and above it
        // in the inspection act.
        QTest::newRow("defect report, general")
            << int(DocumentType::DefectReport) << "" << "Condition before defect inspection" << true << true
            << "pre_defect_inspection" << true;
        QTest::newRow("inspection act, general")
            << int(DocumentType::InspectionAct) << "" << "Photos" << true << false << "general" << true;
        // Groups owned by a defect or a stage have neither comment nor navigation bar. With no
        // comment field there is nothing to measure the add button against, so for these rows only
        // the option itself is compared.
        QTest::newRow("defect") << int(DocumentType::DefectReport) << "defect" << "Defect photos" << false << false
                                << "defect" << false;
        QTest::newRow("stage") << int(DocumentType::InspectionAct) << "stage" << "Stage photos" << false << false
                               << "inspection_stage" << false;
    }
    void groupScreenFollowsTheGroup()
    {
        QFETCH(int, type);
        QFETCH(QString, owner);
        QFETCH(QString, title);
        QFETCH(bool, comment);
        QFETCH(bool, addAtBottom);
        QFETCH(QString, photoType);
        QFETCH(bool, navBar);
        Fixture f;
        const QString doc = f.create(DocumentType(type));
        QString query;
        std::optional<QString> defectId;
        std::optional<QString> stageId;
        if (owner == "defect") {
            defectId = f.defect(doc);
            query = "?defectId=" + *defectId;
        } else if (owner == "stage") {
            InspectionStageFields stage;
            stage.title = QStringLiteral("Разборка");
            // Saving without an id creates the stage and answers its new id, which then selects
            // the group in the route.
            stageId = test::await(f.repositories.inspectionStages().save(doc, std::nullopt, stage));
            query = "?stageId=" + *stageId;
        }
        // For a general group the query stays empty and the route ends in /photos. An owned group
        // adds ?defectId= or ?stageId= with the id just created.
        PhotoGroupScreen *screen = f.openGroup(QStringLiteral("/documents/%1/photos%2").arg(doc, query));
        QVERIFY(screen);
        QCOMPARE(screen->appBar()->title(), title);
        PhotoGroupSection *section = screen->section();
        QCOMPARE(section->commentField() != nullptr, comment);
        QCOMPARE(section->options().addAtBottom, addAtBottom);
        if (comment) {
            // Above the add button, or under it.
            const int fieldY = section->commentField()->mapTo(section, QPoint()).y();
            const int addY = section->addButton()->mapTo(section, QPoint()).y();
            QCOMPARE(addY > fieldY, addAtBottom);
        }
        QCOMPARE(screen->navBar() != nullptr, navBar);
        QCOMPARE(screen->appBar()->fallbackRoute(), QStringLiteral("/documents/%1/edit").arg(doc));

        // The pick returns whatever answer holds, so it must be filled before chooseFromGallery()
        // is called.
        f.picks->answer = {f.sourceJpeg("a.jpg")};
        section->chooseFromGallery();
        QVERIFY(QTest::qWaitFor([section] { return section->photos()->size() == 1; }, kWaitMs));
        QCOMPARE(f.scalar("SELECT photo_type FROM document_photos").toString(), photoType);
        // A NULL column reads as an empty string, the same as value_or() gives for an absent
        // owner. So a general photo is also checked for having no defect and no stage, and a
        // defect photo for having no stage.
        QCOMPARE(f.scalar("SELECT defect_id FROM document_photos").toString(), defectId.value_or(QString()));
        QCOMPARE(f.scalar("SELECT inspection_stage_id FROM document_photos").toString(), stageId.value_or(QString()));
    }

    // A photograph the route's group does not hold: only the progress indicator, every
    // action disabled.
    void viewerOfAPhotoOutsideTheGroup_data()
    {
        QTest::addColumn<bool>("defectPhoto");
        QTest::addColumn<bool>("withDefectQuery");
        QTest::addColumn<bool>("knownId");
        QTest::addColumn<bool>("found");
        // The photo is found when its own group and the group named by the route agree. A defect's
        // photo opened without the defect id is looked up among the general photos and is
        // therefore not found, although its row exists.
        QTest::newRow("general photo") << false << false << true << true;
        QTest::newRow("defect photo in its group") << true << true << true << true;
        QTest::newRow("defect photo without its defect id") << true << false << true << false;
        QTest::newRow("unknown id") << false << false << false << false;
    }
    void viewerOfAPhotoOutsideTheGroup()
    {
        QFETCH(bool, defectPhoto);
        QFETCH(bool, withDefectQuery);
        QFETCH(bool, knownId);
        QFETCH(bool, found);
        Fixture f;
        const QString doc = f.create(DocumentType::DefectReport);
        const QString defectId = f.defect(doc);
        // A photo is stored even for the unknown id row, so that row tests an id missing from a
        // group that has content, not an empty group.
        const QString photoId = f.addPhoto(doc, defectPhoto ? std::optional<QString>(defectId) : std::nullopt);
        const QString location = QStringLiteral("/documents/%1/photos/%2%3")
                                     .arg(doc, knownId ? photoId : QStringLiteral("nope"),
                                          withDefectQuery ? "?defectId=" + defectId : QString());
        PhotoViewerScreen *screen = f.openViewer(location);
        QVERIFY(screen);
        QCOMPARE(screen->photo().has_value(), found);
        for (QPushButton *button : {screen->annotateButton(), screen->replaceButton(), screen->deleteButton()})
            QCOMPARE(button->isEnabled(), found);
        // The picture is awaited only for a found photo; without one the wait would run to its
        // limit and fail the row.
        if (found) {
            QVERIFY(QTest::qWaitFor([screen] { return screen->isPictureLoaded(); }, kWaitMs));
            QVERIFY(screen->zoomView()->hasPicture());
        }
    }

    // Annotated only while the copy is on the disk: a removed copy shows the original.
    void viewerShowsTheAnnotationState()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::InspectionAct);
        const QString photoId = f.addPhoto(doc);
        test::await(f.repositories.photos().list(doc)); // the row is there
        test::await(f.repositories.photoAnnotationService().save(
            doc, {PhotoAnnotationElement::rectangle("#FF0000", 0.1, 0.1, 0.5, 0.5)}, photoId));
        const QString location = QStringLiteral("/documents/%1/photos/%2").arg(doc, photoId);
        PhotoViewerScreen *screen = f.openViewer(location);
        QVERIFY(screen && screen->isAnnotated());
        QCOMPARE(screen->annotateButton()->text(), QStringLiteral("Edit annotation"));
        // isHidden() tells whether the chip itself was hidden. isVisible() would also depend on
        // whether its parent widgets are on screen.
        QVERIFY(!screen->annotatedChip()->isHidden());

        const QString copy = *AppPaths::resolve(
            f.scalar("SELECT annotated_path FROM document_photos WHERE id = ?", {photoId}).toString());
        // Removes only the file and leaves annotated_path in the row. The viewer can therefore
        // report "not annotated" only by looking at the disk, not by trusting the column.
        QVERIFY(QFile::remove(copy));
        screen = f.openViewer(location);
        QVERIFY(screen && screen->photo());
        QVERIFY(!screen->isAnnotated());
        QCOMPARE(screen->annotateButton()->text(), QStringLiteral("Annotate photo"));
        QVERIFY(screen->annotatedChip()->isHidden());

        // The route is compared right after the click without a wait, so the button has to
        // navigate synchronously.
        QTest::mouseClick(screen->annotateButton(), Qt::LeftButton);
        QCOMPARE(f.router->currentLocation(), location + "/annotate");
    }

    // Delete asks, removes the photograph and returns to its group, keeping the way back
    // to the preview; a second press while it runs starts nothing.
    void deleteReturnsToTheGroup()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::DefectReport);
        const QString defectId = f.defect(doc);
        const QString photoId = f.addPhoto(doc, defectId);
        // A second photo in the same defect shows that the delete removes one photo and not the
        // whole group.
        const QString kept = f.addPhoto(doc, defectId);
        PhotoViewerScreen *screen = f.openViewer(
            QStringLiteral("/documents/%1/photos/%2?from=preview&defectId=%3").arg(doc, photoId, defectId));
        QVERIFY(screen && screen->photo());

        // The click has to return with the dialog still open, because the test presses the confirm
        // button itself. A dialog that blocked in its own event loop would stop the test here.
        QTest::mouseClick(screen->deleteButton(), Qt::LeftButton);
        QPushButton *yes = confirm(screen);
        QVERIFY(yes);
        // The database keeps the delete waiting until the test lets go.
        test::await(f.db.hold());
        QTest::mouseClick(yes, Qt::LeftButton);
        // Called directly because a click on the disabled button would be swallowed by Qt. This
        // way the guard inside deletePhoto() is exercised, not just the button state.
        screen->deletePhoto(); // the second press
        QVERIFY(!screen->deleteButton()->isEnabled());
        // Must come before the wait below: while the database is held the delete cannot finish,
        // and the route would not change.
        f.db.releaseHold();
        // Compared as a whole string, so the order of the query matters: from comes before
        // defectId.
        const QString group = QStringLiteral("/documents/%1/photos?from=preview&defectId=%2").arg(doc, defectId);
        QVERIFY(QTest::qWaitFor([&f, group] { return f.router->currentLocation() == group; }, kWaitMs));
        // The journal entry and the message are how a failed delete shows itself, so both being
        // empty means that neither the first press nor the second one ran into an error.
        QVERIFY(f.journalled("delete_photo").isEmpty());
        QCOMPARE(f.shownMessage(), QString());
        const QList<DocumentPhoto> left = f.photosOf(doc, defectId);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().id, kept);
        PhotoGroupScreen *groupScreen = f.shown<PhotoGroupScreen>();
        QVERIFY(groupScreen);
        // from=preview survived the return: back now leads to the preview. Without it the group's
        // fallback is the edit route.
        QCOMPARE(groupScreen->appBar()->fallbackRoute(), QStringLiteral("/documents/%1/preview").arg(doc));
    }

    // Replace takes a new picture, drops the annotated copy, keeps the marks, and returns
    // to the group; the viewer then offers "Annotate photo".
    void replaceKeepsTheMarks()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::InspectionAct);
        // The size is given so that the replacement can be told apart by width: 64 before, 30
        // after.
        const QString photoId = f.addPhoto(doc, std::nullopt, {64, 48});
        test::await(f.repositories.photoAnnotationService().save(
            doc, {PhotoAnnotationElement::arrow("#FF0000", {0.1, 0.1}, {0.9, 0.9})}, photoId));
        const QString location = QStringLiteral("/documents/%1/photos/%2").arg(doc, photoId);
        PhotoViewerScreen *screen = f.openViewer(location);
        QVERIFY(screen && screen->isAnnotated());

        f.picks->answer = {f.sourceJpeg("new.jpg", {30, 90})};
        screen->openReplaceSheet();
        QVERIFY(screen->replaceSheet());
        // The database keeps the replace waiting until the test lets go.
        test::await(f.db.hold());
        // The action is found by object name and triggered in code. Unlike a user's click,
        // trigger() does not close the menu, so the sheet is closed by hand, and the screen acts
        // on the choice after that.
        screen->replaceSheet()->findChild<QAction *>(QStringLiteral("chooseFromGallery"))->trigger();
        screen->replaceSheet()->close();
        // The choice reaches the screen queued, once the sheet has closed.
        QCoreApplication::processEvents();
        QVERIFY(screen->isActionRunning());
        screen->replaceFrom(false); // a second press while the first runs
        f.db.releaseHold();
        QVERIFY(QTest::qWaitFor([&f, doc] { return f.router->currentLocation() == "/documents/" + doc + "/photos"; },
                                kWaitMs));
        // One pick for two calls: the second replaceFrom() returned before it asked for a file,
        // not merely before it stored one.
        QCOMPARE(f.picks->asked, 1);
        QCOMPARE(f.scalar("SELECT width FROM document_photos WHERE id = ?", {photoId}).toInt(), 30);
        // Empty covers both NULL and an empty path. The copy is gone while the list of marks still
        // holds its one arrow, so marks without a copy do not make a photo annotated.
        QVERIFY(f.scalar("SELECT annotated_path FROM document_photos WHERE id = ?", {photoId}).toString().isEmpty());
        QCOMPARE(test::await(f.repositories.photoAnnotationService().list(photoId)).size(), 1);

        screen = f.openViewer(location);
        QVERIFY(screen && screen->photo());
        QCOMPARE(screen->annotateButton()->text(), QStringLiteral("Annotate photo"));
    }

    void failedDeleteIsReported()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::InspectionAct);
        const QString photoId = f.addPhoto(doc);
        PhotoViewerScreen *screen = f.openViewer(QStringLiteral("/documents/%1/photos/%2").arg(doc, photoId));
        QVERIFY(screen && screen->photo());
        // A trigger on UPDATE is enough to make the delete fail, because deleting a photo updates
        // its row. It is created after the viewer has read the photo, and ABORT undoes the failing
        // statement.
        f.exec("CREATE TRIGGER fail_photos BEFORE UPDATE ON document_photos BEGIN SELECT RAISE(ABORT, 'disk I/O "
               "error'); END");
        // Skips the confirmation, which belongs to the button. The action must already be marked
        // as running when this call returns, or the wait below would end at once and the message
        // would be checked too early.
        screen->deletePhoto();
        QVERIFY(QTest::qWaitFor([screen] { return !screen->isActionRunning(); }, kWaitMs));
        QCOMPARE(f.shownMessage(), QStringLiteral("Could not delete photo"));
        // The same pointer means that the viewer was neither left nor rebuilt after the failure.
        QCOMPARE(f.shown<PhotoViewerScreen>(), screen);
        // The journal entry may arrive later than the message, so it gets a wait of its own.
        QVERIFY(QTest::qWaitFor([&f] { return !f.journalled("delete_photo").isEmpty(); }, kWaitMs));
        QVERIFY(QFileInfo::exists(f.originalOf(photoId)));
    }

    // A file of a few hundred bytes whose header claims 65000 x 65000 shows as missing in
    // the tile, the viewer and the editor, refused before any decode: all three cost less
    // than showing a real 2-megapixel photograph, and no hundreds of megabytes of grey.
    void aHugeClaimShowsAsMissingWithoutDecoding()
    {
        Fixture f;
        const QString photographDoc = f.create(DocumentType::InspectionAct);
        // 1632 x 1224 is 1,997,568 pixels, about 2 megapixels. Its cost through the three screens
        // is the yardstick for the refused file, which takes the same path.
        const QString photograph = f.addPhotoFrom(photographDoc, test::detailedJpeg({1632, 1224}));
        std::optional<Fixture::Shown> real;
        const test::WorkCost floor = test::costOf([&] { real = f.showEverywhere(photographDoc, photograph); });
        QVERIFY(real && real->tile && real->viewer && real->editor);

        const QString claimDoc = f.create(DocumentType::InspectionAct);
        // 65000 x 65000 is 4,225,000,000 pixels; at four bytes each that would be nearly 17 GB.
        // The photo is still stored, so the refusal is tested where it is shown.
        const QString claim = f.addPhotoFrom(claimDoc, test::headerOnlyJpeg({65000, 65000}));
        std::optional<Fixture::Shown> refused;
        const test::WorkCost cost = test::costOf([&] { refused = f.showEverywhere(claimDoc, claim); });
        // Checked first: the three false flags below mean "shown as missing" only if the screens
        // finished in time.
        QVERIFY(refused);
        QVERIFY(!refused->tile);
        QVERIFY(!refused->viewer);
        QVERIFY(!refused->editor);
        // The comparison answers with a text that is empty while the cost stays within the limit.
        // Otherwise the text becomes the failure message.
        const QString overBudget = test::beyondFloor(cost, floor, 50 * 1024);
        QVERIFY2(overBudget.isEmpty(), qPrintable(overBudget));
    }

    // A phone's 50-megapixel photograph shows everywhere, the viewer's decoded reduced.
    void aFiftyMegapixelPhotographShowsEverywhere()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::InspectionAct);
        const QString photoId = f.addPhotoFrom(doc, test::fiftyMegapixelJpeg());
        const std::optional<Fixture::Shown> shown = f.showEverywhere(doc, photoId);
        QVERIFY(shown);
        QVERIFY(shown->tile);
        QVERIFY(shown->viewer);
        // 4096 x 3072 is about 12.6 megapixels, roughly a quarter of the fifty in the file. This
        // is the size of the decoded picture in the viewer, not of the stored original.
        QCOMPARE(shown->viewerPicture, QSize(4096, 3072));
        QVERIFY(shown->editor);
    }

    // Replacing with a file refused as too large says so, naming the limit, without a
    // journal entry; the photograph stays as it was and the viewer stays.
    void replaceWithAHugeClaimIsRefused()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::InspectionAct);
        const QString photoId = f.addPhoto(doc, std::nullopt, {64, 48});
        // Remembered before the attempt, so that a refused replacement which still changed the
        // stored path would be noticed.
        const QString original = f.originalOf(photoId);
        PhotoViewerScreen *screen = f.openViewer(QStringLiteral("/documents/%1/photos/%2").arg(doc, photoId));
        QVERIFY(screen && screen->photo());
        const QString claim = f.sources.filePath(QStringLiteral("claim.jpg"));
        phototest::writeBytes(claim, test::headerOnlyJpeg({65000, 65000}));
        f.picks->answer = {claim};

        screen->replaceFrom(false);
        QVERIFY(QTest::qWaitFor([screen] { return !screen->isActionRunning(); }, kWaitMs));
        // Built from the constant, so the expected text follows a change of the limit.
        QCOMPARE(f.shownMessage(),
                 QStringLiteral("Pictures larger than %1 megapixels cannot be added").arg(kMaxImageMegapixels));
        QCOMPARE(f.shown<PhotoViewerScreen>(), screen);
        QCOMPARE(f.originalOf(photoId), original);
        QCOMPARE(f.scalar("SELECT width FROM document_photos WHERE id = ?", {photoId}).toInt(), 64);
        // Background work has to end before the journal is called empty; an entry written a moment
        // later would otherwise go unnoticed.
        QVERIFY(test::waitForDetachedTasks());
        QVERIFY(f.journalled("replace_photo").isEmpty());
    }

    // The group comment typed a moment ago is stored whichever way the user goes on, and
    // the next screen reads it.
    void commentIsKeptWhicheverWayTheUserLeaves_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("adding photos") << "photos";
        QTest::newRow("Next") << "next";
        QTest::newRow("Back") << "back";
        QTest::newRow("back arrow") << "arrow";
        QTest::newRow("window closed") << "close";
    }
    void commentIsKeptWhicheverWayTheUserLeaves()
    {
        QFETCH(QString, way);
        Fixture f;
        const QString doc = f.create(DocumentType::DefectReport);
        const QString location = QStringLiteral("/documents/%1/photos").arg(doc);
        PhotoGroupScreen *screen = f.openGroup(location);
        QVERIFY(screen);
        PhotoGroupSection *section = screen->section();
        QVERIFY(section->commentField());
        // Typing has to wait until the stored comment is in the field. The bar is awaited as well,
        // because the Next and Back cases click its buttons without a null check.
        QTRY_VERIFY_WITH_TIMEOUT(section->isCommentLoaded() && screen->navBar()->bar(), kWaitMs);
        // Left at once, before the pause in typing has passed.
        typeComment(section, QStringLiteral(" Корпус в масле "));
        // Confirms that the text is not stored yet. If the delayed save had already run, the ways
        // of leaving below would prove nothing.
        QVERIFY(section->isCommentSavePending());

        if (way == QLatin1String("photos")) {
            f.picks->answer = {f.sourceJpeg("a.jpg")};
            section->chooseFromGallery();
            // This way stays on the group screen, so the comment has to be stored without the
            // screen being left.
            QTRY_COMPARE_WITH_TIMEOUT(section->photos()->size(), 1, kWaitMs);
        } else if (way == QLatin1String("next")) {
            screen->navBar()->bar()->nextButton()->click();
        } else if (way == QLatin1String("back")) {
            screen->navBar()->bar()->backButton()->click();
        } else if (way == QLatin1String("arrow")) {
            screen->appBar()->backButton()->click();
            // The overview reads the document as it is built: it must see the comment.
            auto *overview = f.shown<DocumentEditScreen>();
            QVERIFY(overview);
            QTRY_VERIFY_WITH_TIMEOUT(overview->overview(), kWaitMs);
            // Compared once, without a retry: the first version the overview holds must already
            // contain the comment, with the blanks around it trimmed.
            QCOMPARE(overview->overview()->record.generalPhotoComment,
                     std::optional<QString>(QStringLiteral("Корпус в масле")));
        } else {
            // Destroys the router as a closing window would. f.router is null from here on and
            // must not be used in this case.
            f.router.reset();
        }
        // Adding photos stays on the same route and closing leaves no router to ask, so the change
        // of route is checked for the other three ways.
        if (way != QLatin1String("photos") && way != QLatin1String("close"))
            QVERIFY(f.router->currentLocation() != location);
        // The save may outlive the screen that started it, so the column is read only after
        // background work has ended.
        QVERIFY(test::waitForDetachedTasks());
        QCOMPARE(f.documentColumn(doc, QStringLiteral("general_photo_comment")).toString(),
                 QStringLiteral("Корпус в масле"));
    }

    // Looking at the group, or a comment changed and changed back, writes nothing: the
    // generated PDF stays current.
    void lookingAtTheGroupWritesNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("nothing typed") << "";
        QTest::newRow("typed and taken back") << "retyped";
        QTest::newRow("Save pressed") << "save";
    }
    void lookingAtTheGroupWritesNothing()
    {
        QFETCH(QString, action);
        Fixture f;
        const QString doc = f.create(DocumentType::DefectReport);
        // Blanks around the stored text: the field shows them, the comparison ignores them.
        f.exec(QStringLiteral("UPDATE documents SET general_photo_comment = '  Было  ' WHERE id = ?"), {doc});
        // Marks the PDF as generated and current, with its time equal to updated_at. The document
        // has to start in this state for a needless write to become visible.
        f.exec(QStringLiteral("UPDATE documents SET status = 'pdf_generated', pdf_path = 'doc.pdf', "
                              "pdf_generated_at = updated_at, is_pdf_outdated = 0 WHERE id = ?"),
               {doc});
        // Read after both direct updates, so it is the value a screen that writes nothing must
        // leave behind.
        const QVariant updatedAt = f.documentColumn(doc, QStringLiteral("updated_at"));
        PhotoGroupScreen *screen = f.openGroup(QStringLiteral("/documents/%1/photos").arg(doc));
        QVERIFY(screen);
        PhotoGroupSection *section = screen->section();
        QTRY_COMPARE_WITH_TIMEOUT(section->commentField()->text(), QStringLiteral("  Было  "), kWaitMs);
        if (action == QLatin1String("retyped")) {
            // The first text differs from the stored one and the second matches it again: "Было "
            // and "  Было  " both trim to "Было". The pending save must then lapse without
            // writing.
            typeComment(section, QStringLiteral("Было x"));
            typeComment(section, QStringLiteral("Было "));
            QTRY_VERIFY_WITH_TIMEOUT(!section->isCommentSavePending(), kWaitMs);
        } else if (action == QLatin1String("save")) {
            // An explicit save still reports "Saved" when nothing has changed; that no write took
            // place is checked below.
            section->saveComment();
            QTRY_VERIFY_WITH_TIMEOUT(!section->isBusy(), kWaitMs);
            QCOMPARE(f.shownMessage(section), QStringLiteral("Saved"));
        }
        // Leaving is what stores a pending comment, so this path too must notice that nothing
        // changed. The wait that follows lets a late write show up before the columns are read.
        screen->appBar()->backButton()->click();
        QVERIFY(test::waitForDetachedTasks());
        QCOMPARE(f.documentColumn(doc, QStringLiteral("updated_at")), updatedAt);
        QCOMPARE(f.documentColumn(doc, QStringLiteral("is_pdf_outdated")).toInt(), 0);
        // The blanks are still there. A comment save trims the text, so their survival is a second
        // sign that the column was not rewritten.
        QCOMPARE(f.documentColumn(doc, QStringLiteral("general_photo_comment")).toString(), QStringLiteral("  Было  "));
    }

    // A tile whose file is gone shows the stand-in instead of failing.
    void missingFileShowsThePlaceholder()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::InspectionAct);
        const QString photoId = f.addPhoto(doc);
        // Only the file is removed; the row stays, so the group still has a tile. It happens
        // before the screen opens, so the tile has had no chance to load the picture.
        QVERIFY(QFile::remove(f.originalOf(photoId)));
        PhotoGroupScreen *screen = f.openGroup(QStringLiteral("/documents/%1/photos").arg(doc));
        QVERIFY(screen);
        PhotoTile *tile = screen->section()->tiles().value(0);
        QVERIFY(tile);
        QVERIFY(QTest::qWaitFor([tile] { return tile->isPictureLoaded(); }, kWaitMs));
        QVERIFY(tile->showsMissingPhoto());
    }
};

// Supplies main() with the application object that widgets need. The .moc include must follow
// because a Q_OBJECT class defined in a .cpp file gets its meta-object code that way.
QTEST_MAIN(TestPhotoScreens)
#include "test_photo_screens.moc"
