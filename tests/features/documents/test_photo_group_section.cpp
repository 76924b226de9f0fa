/*
 * Drives a PhotoGroupSection through its sheet, buttons, fields and tiles, then checks both what
 * it shows and what the database holds. A typical test creates a document in a Fixture, opens a
 * section on it, acts, waits for the work to end and compares tiles, messages, journal entries and
 * stored rows. The file chooser is replaced by one that gives a prepared answer and counts how
 * often it was asked. The section works asynchronously, so a check that follows an action first
 * has to wait for the state it depends on.
 */
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/widgets/labeled_text_field.h"
#include "features/documents/presentation/photo_group_section.h"
#include "features/documents/presentation/photo_tile.h"
#include "photo_screen_fixture.h"
#include "support/detached_work.h"
#include "support/enabled_state.h"
#include "support/shown_messages.h"
#include "support/state_recorder.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>

using namespace kelmor;

// Lets a test table hold an id that may be absent. In savesTheOwnerFirst, no id and a blank id are
// separate cases, so an empty QString could not stand for both.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Upper limit for one wait, in milliseconds, taken from the document fixture so that both use the
// same. A wait ends as soon as its condition holds, so a larger limit only makes failures slower.
constexpr int kWaitMs = test::DocumentScreenFixture::kWaitMs;

// Adds the section under test to the shared photo fixture. As a member of the derived struct, the
// section is destroyed before the base part, whose router and providers it was built on.
struct Fixture : test::PhotoScreenFixture {
    std::unique_ptr<PhotoGroupSection> section;

    // Builds and shows the section and waits for its first load. The fixture keeps ownership: the
    // returned pointer lasts until the next open() or until section is reset. Showing it matters,
    // since isVisible() is false for each child of a window that is not shown.
    PhotoGroupSection *open(PhotoGroupSectionOptions options)
    {
        section = std::make_unique<PhotoGroupSection>(std::move(options), providers.core, providers.documents, *router);
        section->resize(700, 900);
        section->show();
        waitLoaded();
        return section.get();
    }

    // Loaded means that photos() has a value, be it an empty list, and that nothing is running.
    // The comment is not part of this, so tests that need it wait for it themselves. On a timeout
    // QVERIFY records the failure and leaves this helper, not the test that called it.
    void waitLoaded()
    {
        PhotoGroupSection *s = section.get();
        QVERIFY(QTest::qWaitFor([s] { return s->photos().has_value() && !s->isBusy(); }, kWaitMs));
    }

    // Presses "Choose files" in the add sheet and waits for the run to end.
    void chooseFiles()
    {
        // picks->answer has to be set before this call, because the trigger below leads to the
        // chooser being asked.
        section->openAddSheet();
        QMenu *sheet = section->addSheet();
        QVERIFY(sheet);
        // trigger() runs the action without closing the menu as a click would, so the sheet is
        // closed by hand.
        sheet->findChild<QAction *>(QStringLiteral("chooseFiles"))->trigger();
        sheet->close();
        // The choice reaches the section queued, once the sheet has closed.
        QCoreApplication::processEvents();
        PhotoGroupSection *s = section.get();
        // This wait relies on the events processed above: before the queued choice arrives,
        // isBusy() is still false and the wait would end before the run had begun.
        QVERIFY(QTest::qWaitFor([s] { return !s->isBusy(); }, kWaitMs));
    }

    void waitForPhotos(qsizetype count)
    {
        PhotoGroupSection *s = section.get();
        // The optional is tested before it is read. A count of 0 therefore means a list that was
        // loaded and is empty, not one that is still absent.
        QVERIFY(QTest::qWaitFor([s, count] { return s->photos() && s->photos()->size() == count; }, kWaitMs));
    }

    // Returns sizes, not names: one text such as "30x20" for each stored photo of the owner, in
    // the order photosOf gives them. The callers give each picture its own size, so the list shows
    // both the order and what was left out. An absent width or height is written as 0.
    QStringList storedNames(const QString &doc, std::optional<QString> defectId = std::nullopt)
    {
        QStringList sizes;
        for (const DocumentPhoto &photo : photosOf(doc, std::move(defectId)))
            sizes.append(QStringLiteral("%1x%2").arg(photo.width.value_or(0)).arg(photo.height.value_or(0)));
        return sizes;
    }
};

// Answers what the data row gave: an id, none, or a failure.
QCoro::Task<std::optional<QString>> answerOwner(std::optional<QString> id, bool fail)
{
    // In a coroutine the exception is kept in the task and comes out where the task is awaited,
    // which is how a failing save reaches the section. The co_return below makes this a coroutine
    // on the throwing path too.
    if (fail)
        throw std::runtime_error("disk I/O error");
    co_return id;
}

} // namespace

// Each test makes its own Fixture. What could reach beyond a test, the applied theme and a held
// database, is put back by a scope guard, which also runs when a failed check returns early.
class TestPhotoGroupSection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Messages and titles are compared with their English texts, so the locale is set before the
    // first test.
    void initTestCase() { AppLocalizations::setCurrentLocale(QStringLiteral("en")); }

    // Files picked at once become rows in the order picked, at the end of the owner's
    // list, and the grid shows them in that order.
    void addsPickedFilesInPickOrder()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::DefectReport);
        const QString defectId = f.defect(doc);
        // One photo is there before the pick, so that adding at the end can be told from adding at
        // the front.
        f.addPhoto(doc, defectId, {10, 10});
        PhotoGroupSection *section =
            f.open({.documentId = doc, .defectId = defectId, .ownerKind = PhotoOwnerType::Defect});
        QCOMPARE(section->tiles().size(), 1);

        // Sizes tell the rows apart: the order of the picks must survive.
        f.picks->answer = {f.sourceJpeg("a.jpg", {30, 20}), f.sourceJpeg("b.jpg", {40, 20}),
                           f.sourceJpeg("c.jpg", {50, 20})};
        f.chooseFiles();
        f.waitForPhotos(4);
        QCOMPARE(f.storedNames(doc, defectId), QStringList({"10x10", "30x20", "40x20", "50x20"}));
        QCOMPARE(section->tiles().size(), 4);
        QCOMPARE(section->tiles().at(3)->photo().width, 50);
        QCOMPARE(section->countLabel()->text(), QStringLiteral("Photos: 4"));
        const QList<DocumentPhoto> stored = f.photosOf(doc, defectId);
        // The owner kind given to open() must reach the stored row as its type.
        QCOMPARE(stored.at(1).photoType, QStringLiteral("defect"));
        // The first check compares a new row with the one that was there, the second compares two
        // new rows. Only the order of the numbers counts, not their values.
        QVERIFY(stored.at(1).sortOrder > stored.at(0).sortOrder);
        QVERIFY(stored.at(3).sortOrder > stored.at(2).sortOrder);
        // Nothing went wrong, so nothing was said.
        QCOMPARE(f.shownMessage(section), QString());
    }

    // A source that vanished before it was copied ends the run with "File not found",
    // without a journal entry; what was added before stays.
    void vanishedSourceShowsFileNotFound()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::InspectionAct);
        PhotoGroupSection *section = f.open({.documentId = doc});
        QCOMPARE(section->emptyLabel()->text(), QStringLiteral("No photos added"));
        QVERIFY(section->emptyLabel()->isVisible());

        // No file is written at the second path, so the run stops there: a.jpg is stored, c.jpg is
        // not reached, and 1 row is expected instead of 2.
        f.picks->answer = {f.sourceJpeg("a.jpg"), f.sources.filePath("gone.jpg"), f.sourceJpeg("c.jpg")};
        f.chooseFiles();
        QCOMPARE(f.shownMessage(section), QStringLiteral("File not found"));
        QCOMPARE(f.photosOf(doc).size(), 1);
        QVERIFY(f.journalled("add_photo").isEmpty());
        // The list is not read again after a failure; the next load shows the stored one.
        section->reload();
        f.waitForPhotos(1);
        QVERIFY(!section->emptyLabel()->isVisible());
    }

    // A file whose header claims too many pixels is left out: the others are stored in
    // pick order, and one message names the limit, without a journal entry.
    void aHugeClaimIsLeftOutAndNamed()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::InspectionAct);
        PhotoGroupSection *section = f.open({.documentId = doc});
        const QString claim = f.sources.filePath(QStringLiteral("claim.jpg"));
        // The header claims 65000 x 65000 pixels, which is 4225 megapixels. The claim sits between
        // two ordinary files to show that the run goes on past it, unlike a vanished source, which
        // ends the run.
        phototest::writeBytes(claim, test::headerOnlyJpeg({65000, 65000}));
        f.picks->answer = {f.sourceJpeg("a.jpg", {30, 20}), claim, f.sourceJpeg("c.jpg", {50, 20})};
        // Set up before the run, because the whole list of messages is compared below: a second
        // message would fail the test as much as a missing one.
        test::ShownMessages messages;

        f.chooseFiles();
        f.waitForPhotos(2);
        QCOMPARE(f.storedNames(doc), QStringList({"30x20", "50x20"}));
        QCOMPARE(section->tiles().size(), 2);
        QCOMPARE(
            messages.messages(),
            QStringList{QStringLiteral("Pictures larger than %1 megapixels cannot be added").arg(kMaxImageMegapixels)});
        // An empty journal proves something only after the detached tasks have ended; an entry
        // written late would otherwise go unseen.
        QVERIFY(test::waitForDetachedTasks());
        QVERIFY(f.journalled("add_photo").isEmpty());
    }

    // Both themes are tried because ink is found by comparing pixels with the fill colour of the
    // theme in use.
    void addSheetShowsItsTitle_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // The add sheet opens under its title, drawn as text and not as a blank row; the
    // arrows pass over it.
    void addSheetShowsItsTitle()
    {
        QFETCH(bool, dark);
        // The theme applies to the whole application, so the light one is put back for the tests
        // that follow, also when a check fails halfway.
        const auto restoreLight = qScopeGuard([] { ThemeApplier::apply(AppTheme::light()); });
        const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
        ThemeApplier::apply(theme);
        Fixture f;
        const QString doc = f.create(DocumentType::InspectionAct);
        PhotoGroupSection *section = f.open({.documentId = doc});
        section->openAddSheet();
        QMenu *sheet = section->addSheet();
        QVERIFY(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isVisible(), kWaitMs);

        const QList<QAction *> rows = sheet->actions();
        // Three rows: the title, then the two choices that the arrows can reach.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.first()->text(), QStringLiteral("Add photo"));
        // Each row inks more than a line: count its pixel rows that differ from the fill.
        const QImage image = sheet->grab().toImage();
        for (QAction *row : rows) {
            // The rectangle is in the sheet's own coordinates, which match the pixels of the
            // grabbed image at a device pixel ratio of 1.
            const QRect area = sheet->actionGeometry(row);
            int inked = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                bool ink = false;
                // One pixel that differs is enough to count the line, so the scan across stops at
                // the first.
                for (int x = area.left(); x <= area.right() && !ink; ++x)
                    ink = image.pixelColor(x, y) != theme.scheme.surfaceContainer;
                inked += ink ? 1 : 0;
            }
            // A blank row gives 0 inked lines and a thin rule 1 or 2, so more than 2 is taken as
            // drawn text.
            QVERIFY2(inked > 2, qPrintable(QStringLiteral("%1: %2 rows").arg(row->text()).arg(inked)));
        }

        // The sheet opens with the first choice active. Up from row 1 passes over the title at 0
        // and wraps to row 2; Down from there wraps past the title to row 1 again.
        QCOMPARE(sheet->activeAction(), rows.at(1));
        QTest::keyClick(sheet, Qt::Key_Up);
        QCOMPARE(sheet->activeAction(), rows.at(2));
        QTest::keyClick(sheet, Qt::Key_Down);
        QCOMPARE(sheet->activeAction(), rows.at(1));
        sheet->close();
    }

    // Covers both ways to leave without a file. Cancel in the sheet must not ask the chooser at
    // all; a chooser that gives no file is asked once, and the section then neither reads again
    // nor says anything.
    void cancelOrEmptyPickChangesNothing()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::InspectionAct);
        PhotoGroupSection *section = f.open({.documentId = doc});
        const int loads = section->loadCount();

        section->openAddSheet();
        section->addSheet()->findChild<QAction *>(QStringLiteral("cancelAddPhoto"))->trigger();
        section->addSheet()->close();
        // Gives a wrongly started chooser the time to be counted before the count is compared with
        // 0.
        QVERIFY(test::waitForDetachedTasks());
        QCOMPARE(f.picks->asked, 0);

        f.picks->answer = {};
        f.chooseFiles();
        QCOMPARE(f.picks->asked, 1);
        QCOMPARE(section->loadCount(), loads);
        QCOMPARE(f.shownMessage(section), QString());
        QCOMPARE(f.photosOf(doc).size(), 0);
    }

    // A defect that is not saved yet: the editor's save runs first, and only an id lets
    // the chooser open.
    void savesTheOwnerFirst_data()
    {
        // Only a usable id opens the chooser. A save that gives no id or a blank one stops without
        // a word, a save that throws gives the message and a journal entry, and a missing save
        // action gives the message alone.
        QTest::addColumn<bool>("hasAction");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("picks");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("journalled");
        QTest::newRow("saved") << true << std::optional<QString>(QStringLiteral("new")) << false << true << QString()
                               << false;
        QTest::newRow("not saved") << true << std::optional<QString>() << false << false << QString() << false;
        QTest::newRow("blank id") << true << std::optional<QString>(QStringLiteral("  ")) << false << false
                                  << QString() << false;
        QTest::newRow("save failed") << true << std::optional<QString>() << true << false
                                     << QStringLiteral("Save error") << true;
        QTest::newRow("no save action") << false << std::optional<QString>() << false << false
                                        << QStringLiteral("Save error") << false;
    }
    void savesTheOwnerFirst()
    {
        QFETCH(bool, hasAction);
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, fails);
        QFETCH(bool, picks);
        QFETCH(QString, message);
        QFETCH(bool, journalled);

        Fixture f;
        const QString doc = f.create(DocumentType::DefectReport);
        // "new" stands for the id the editor's save gives: a real defect row.
        std::optional<QString> id = answer;
        // The table cannot hold a real id, since the document is created in the test, so the
        // marker is swapped here. Other answers go on as they are: the two spaces of "blank id"
        // reach the section unchanged.
        if (answer == QStringLiteral("new"))
            id = f.defect(doc, QStringLiteral("Новый"));
        int saves = 0;
        SaveOwnerFirst action;
        // Otherwise the action stays default-constructed, which is the case of the row "no save
        // action".
        if (hasAction)
            action = [&saves, id, fails] {
                ++saves;
                return answerOwner(id, fails);
            };
        PhotoGroupSection *section =
            f.open({.documentId = doc, .ownerKind = PhotoOwnerType::Defect, .saveOwnerFirst = action});
        // Nothing to read for an owner without an id.
        QCOMPARE(section->photos()->size(), 0);
        QVERIFY(section->emptyLabel()->isVisible());

        f.picks->answer = {f.sourceJpeg("a.jpg"), f.sourceJpeg("b.jpg")};
        f.chooseFiles();
        // Two files are picked, yet the owner is saved once: the save belongs to the press, not to
        // each file.
        QCOMPARE(saves, hasAction ? 1 : 0);
        QCOMPARE(f.picks->asked, picks ? 1 : 0);
        QCOMPARE(f.shownMessage(section), message);
        QCOMPARE(!f.journalled("save_owner").isEmpty(), journalled);
        if (picks) {
            // After the save the section takes the id as its own: the photos are stored under it,
            // and the viewer route carries it as defectId.
            QCOMPARE(section->defectId(), id);
            f.waitForPhotos(2);
            QCOMPARE(f.photosOf(doc, id).size(), 2);
            QCOMPARE(section->groupRef().viewerRoute(QStringLiteral("p")),
                     QStringLiteral("/documents/%1/photos/p?defectId=%2").arg(doc, *id));
        } else {
            QCOMPARE(section->defectId(), std::optional<QString>());
            // Counts the whole table and not one owner's rows, so a photo stored under a wrong
            // owner would show too.
            QCOMPARE(f.scalar("SELECT COUNT(*) FROM document_photos").toInt(), 0);
        }
    }

    // The embedding editor hands the new id after its own save: the section reads again.
    void newOwnerIdReloads()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::DefectReport);
        const QString defectId = f.defect(doc);
        f.addPhoto(doc, defectId);
        PhotoGroupSection *section = f.open({.documentId = doc, .ownerKind = PhotoOwnerType::Defect});
        QCOMPARE(section->photos()->size(), 0);
        // The photo was stored before the section opened, but without an id the section had an
        // empty list. Handing over the id has to be enough to make it read; no reload() is called.
        section->setOwnerIds(defectId, std::nullopt);
        f.waitForPhotos(1);
        QCOMPARE(section->tiles().size(), 1);
    }

    // The group comment: read at creation, stored trimmed, a blank one as empty text.
    void savesTheGroupComment_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("trimmed") << "  Корпус в масле \n" << "Корпус в масле";
        QTest::newRow("blank") << "   " << "";
    }
    void savesTheGroupComment()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Fixture f;
        const QString doc = f.create(DocumentType::DefectReport);
        // A text is stored first, so that the blank row shows the old comment being replaced and
        // not merely absent.
        test::await(f.repositories.documents().autosave(doc, ColumnMap{{"general_photo_comment", "Было"}}));
        PhotoGroupSection *section = f.open({.documentId = doc});
        QVERIFY(section->showsComment());
        // open() waits for the photos only. Typing starts after the stored comment has arrived in
        // the field.
        QVERIFY(QTest::qWaitFor([section] { return section->commentField()->text() == QStringLiteral("Было"); },
                                kWaitMs));
        QCOMPARE(section->commentField()->label(), QStringLiteral("Description before inspection"));

        section->commentField()->setText(typed);
        // The click needs the button shown, enabled and laid out, and no popup to take it.
        QPushButton *save = section->saveCommentButton();
        QTRY_VERIFY_WITH_TIMEOUT(save->isVisible() && save->isEnabled() && !save->size().isEmpty() &&
                                     !QApplication::activePopupWidget(),
                                 kWaitMs);
        // The recorder starts after loading, so it sees only the changes made by the save. The
        // expected pair says that adding is off while the save runs and on again once it has
        // ended.
        test::StateRecorder<QString> states(section, &PhotoGroupSection::busyChanged, [section] {
            return QStringLiteral("%1, add %2")
                .arg(section->isBusy() ? "busy" : "idle", test::enabledState({section->addButton()}));
        });
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(states.states(), (QStringList{"busy, add off", "idle, add on"}), kWaitMs);
        QCOMPARE(f.documentColumn(doc, "general_photo_comment").toString(), stored);
        // toString() gives an empty text for NULL as well; this check tells a stored empty text
        // from no value.
        QVERIFY(!f.documentColumn(doc, "general_photo_comment").isNull());
        QCOMPARE(f.shownMessage(section), QStringLiteral("Saved"));
    }

    // A pause in typing stores the comment, trimmed, without a word and without taking
    // the field away from the user.
    void pauseInTypingSavesTheComment()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::InspectionAct);
        PhotoGroupSection *section = f.open({.documentId = doc});
        // open() does not wait for the comment, and the field takes typing only after it has been
        // read.
        QTRY_VERIFY_WITH_TIMEOUT(section->isCommentLoaded(), kWaitMs);
        test::StateRecorder<bool> busy(section, &PhotoGroupSection::busyChanged,
                                       [section] { return section->isBusy(); });
        section->commentField()->plainTextEdit()->setPlainText(QStringLiteral("Следы масла "));
        // The change alone must leave a save waiting for the pause; no button is pressed in this
        // test.
        QVERIFY(section->isCommentSavePending());
        QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(doc, "general_photo_comment").toString(),
                                  QStringLiteral("Следы масла"), kWaitMs);
        // Pause saves have a counter of their own, apart from isBusy(). It has to be back at 0
        // before the checks below, or a late busy change or message would be missed.
        QTRY_COMPARE_WITH_TIMEOUT(section->commentSavesRunning(), 0, kWaitMs);
        QVERIFY(busy.states().isEmpty());
        QCOMPARE(f.shownMessage(section), QString());
        // Only the stored text is trimmed. The field keeps its last space, so a user who goes on
        // with the next word does not lose it.
        QCOMPARE(section->commentField()->text(), QStringLiteral("Следы масла "));
    }

    // A failed pause save is told and journalled; the next one stores what the row lacks.
    void failedPauseSaveIsRetried()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::InspectionAct);
        PhotoGroupSection *section = f.open({.documentId = doc});
        QTRY_VERIFY_WITH_TIMEOUT(section->isCommentLoaded(), kWaitMs);
        // The trigger aborts updates of documents inside the database, so saving fails while
        // reading still works.
        f.exec("CREATE TRIGGER fail_updates BEFORE UPDATE ON documents BEGIN SELECT RAISE(ABORT, 'disk I/O error'); "
               "END");
        section->commentField()->plainTextEdit()->setPlainText(QStringLiteral("Текст"));
        QTRY_COMPARE_WITH_TIMEOUT(f.shownMessage(section), QStringLiteral("Could not save photo"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!f.journalled("save_comment").isEmpty(), kWaitMs);
        // The failed save must be over before the trigger is dropped, so that the write seen
        // afterwards comes from a new save.
        QTRY_COMPARE_WITH_TIMEOUT(section->commentSavesRunning(), 0, kWaitMs);
        f.exec("DROP TRIGGER fail_updates");
        // Typed back to the same text: still written, since the row never got it.
        section->commentField()->plainTextEdit()->setPlainText(QStringLiteral("Текст"));
        QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(doc, "general_photo_comment").toString(), QStringLiteral("Текст"),
                                  kWaitMs);
    }

    // Takes the same failure through saveComment() instead of the pause. The typed text has to
    // stay in the field, so that the user can save it again.
    void failedCommentSaveIsReported()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::InspectionAct);
        PhotoGroupSection *section = f.open({.documentId = doc});
        f.exec("CREATE TRIGGER fail_updates BEFORE UPDATE ON documents BEGIN SELECT RAISE(ABORT, 'disk I/O error'); "
               "END");
        section->commentField()->setText(QStringLiteral("Текст"));
        section->saveComment();
        QVERIFY(QTest::qWaitFor([section] { return !section->isBusy(); }, kWaitMs));
        QCOMPARE(f.shownMessage(section), QStringLiteral("Could not save photo"));
        // The journal entry may come later than the end of the run, so it gets a wait of its own.
        QVERIFY(QTest::qWaitFor([&f] { return !f.journalled("save_comment").isEmpty(); }, kWaitMs));
        QCOMPARE(section->commentField()->text(), QStringLiteral("Текст"));
    }

    // The comment takes typing only once the stored text is in the field. A read that
    // fails leaves the field read-only under the message: nothing typed into a blank field
    // is then written over the stored text.
    void commentTakesTypingOnlyOnceRead_data()
    {
        QTest::addColumn<bool>("readFails");
        QTest::newRow("read waiting, then answered") << false;
        QTest::newRow("read failed") << true;
    }
    void commentTakesTypingOnlyOnceRead()
    {
        QFETCH(bool, readFails);
        Fixture f;
        const QString doc = f.create(DocumentType::InspectionAct);
        test::await(f.repositories.documents().autosave(doc, ColumnMap{{"general_photo_comment", "Было"}}));
        bool held = false;
        // Two ways to keep the comment from being read: without the table under its name the read
        // fails, and with the database held it stays waiting.
        if (readFails) {
            f.exec("ALTER TABLE documents RENAME TO documents_away");
        } else {
            test::await(f.db.hold());
            held = true;
        }
        // A check that fails while the database is held must not hold up the tests after it.
        const auto release = qScopeGuard([&f, &held] {
            // The guard is declared after the fixture and so runs before the fixture, with its
            // database, is destroyed.
            if (held)
                f.db.releaseHold();
        });
        // Built by hand because open() waits for the photos to load, which cannot end while the
        // database is held.
        f.section = std::make_unique<PhotoGroupSection>(PhotoGroupSectionOptions{.documentId = doc}, f.providers.core,
                                                        f.providers.documents, *f.router);
        PhotoGroupSection *section = f.section.get();
        section->resize(700, 900);
        section->show();
        QPlainTextEdit *input = section->commentField()->plainTextEdit();
        if (readFails) {
            QTRY_VERIFY_WITH_TIMEOUT(section->commentMessage()->isVisible(), kWaitMs);
            QCOMPARE(section->commentMessage()->text(), AppLocalizations::text(QStringLiteral("unexpected_error")));
            QTRY_VERIFY_WITH_TIMEOUT(!f.journalled("load").isEmpty(), kWaitMs);
        }
        QVERIFY(!section->isCommentLoaded());
        QVERIFY(input->isReadOnly());
        QVERIFY(!section->saveCommentButton()->isEnabled());
        input->setFocus();
        // Key events are what a read-only editor refuses; setting the text from code would go past
        // that.
        QTest::keyClicks(input, QStringLiteral("New"));
        QCOMPARE(section->commentField()->text(), QString());

        if (!readFails) {
            // Cleared before the release, so that the guard does not release the hold a second
            // time.
            held = false;
            f.db.releaseHold();
            QTRY_VERIFY_WITH_TIMEOUT(section->isCommentLoaded(), kWaitMs);
            QCOMPARE(section->commentField()->text(), QStringLiteral("Было"));
            QVERIFY(!input->isReadOnly());
            QVERIFY(section->commentMessage()->isHidden());
            QVERIFY(section->saveCommentButton()->isEnabled());
            input->moveCursor(QTextCursor::End);
            QTest::keyClicks(input, QStringLiteral(" 1"));
            QCOMPARE(section->commentField()->text(), QStringLiteral("Было 1"));
            return;
        }
        // The table is back before the save is tried, so a write would succeed. Finding the old
        // text afterwards shows that none was made.
        f.exec("ALTER TABLE documents_away RENAME TO documents");
        // Neither the Save button nor the section's end writes the blank field.
        section->saveComment();
        f.section.reset();
        // A save started by the section's end would run on as detached work, so it gets the time
        // to show itself before the row is read.
        QVERIFY(test::waitForDetachedTasks());
        QCOMPARE(f.documentColumn(doc, "general_photo_comment").toString(), QStringLiteral("Было"));
    }

    // Where the comment shows and what the header says.
    void layoutFollowsTheOwner_data()
    {
        // The kind travels as an int and is cast back in the test, which spares a metatype
        // declaration for PhotoOwnerType.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withId");
        QTest::addColumn<bool>("comment");
        QTest::addColumn<QString>("title");
        QTest::newRow("general") << int(PhotoOwnerType::General) << false << true << "Photos";
        QTest::newRow("defect") << int(PhotoOwnerType::Defect) << true << false << "Defect photos";
        QTest::newRow("new defect") << int(PhotoOwnerType::Defect) << false << false << "Defect photos";
        QTest::newRow("stage") << int(PhotoOwnerType::InspectionStage) << true << false << "Stage photos";
    }
    void layoutFollowsTheOwner()
    {
        QFETCH(int, kind);
        QFETCH(bool, withId);
        QFETCH(bool, comment);
        QFETCH(QString, title);
        Fixture f;
        const QString doc = f.create(DocumentType::InspectionAct);
        PhotoGroupSectionOptions options{.documentId = doc, .ownerKind = PhotoOwnerType(kind)};
        // Rows without an id leave both owner ids unset. "new defect" must still get the defect
        // title and no comment field.
        if (withId && options.ownerKind == PhotoOwnerType::Defect)
            options.defectId = f.defect(doc);
        if (withId && options.ownerKind == PhotoOwnerType::InspectionStage) {
            InspectionStageFields stage;
            stage.title = QStringLiteral("Разборка");
            options.stageId = test::await(f.repositories.inspectionStages().save(doc, std::nullopt, stage));
        }
        PhotoGroupSection *section = f.open(options);
        // commentField() is null for groups without a comment; here only the general group has
        // one.
        QCOMPARE(section->commentField() != nullptr, comment);
        QCOMPARE(section->findChild<QLabel *>(QStringLiteral("photoGroupTitle"))->text(), title);
        QCOMPARE(section->countLabel()->text(), QStringLiteral("Photos: 0"));
    }

    // A tile opens the viewer of its photograph with the group's query.
    void tileOpensTheViewer()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::DefectReport);
        const QString defectId = f.defect(doc);
        const QString photoId = f.addPhoto(doc, defectId);
        // Gives the router a page to start from, so that the viewer is opened on top of it and
        // canPop() can hold at the end.
        f.router->go(QStringLiteral("/documents/%1/edit").arg(doc));
        PhotoGroupSection *section = f.open(
            {.documentId = doc, .defectId = defectId, .ownerKind = PhotoOwnerType::Defect, .fromPreview = true});
        section->tiles().first()->setFocus();
        QTest::keyClick(section->tiles().first(), Qt::Key_Return);
        // The whole route is compared, so the order of the query counts too: from=preview, which
        // fromPreview asks for, and then the owner's id.
        QCOMPARE(f.router->currentLocation(),
                 QStringLiteral("/documents/%1/photos/%2?from=preview&defectId=%3").arg(doc, photoId, defectId));
        QVERIFY(f.router->canPop());
    }
};

QTEST_MAIN(TestPhotoGroupSection)
#include "test_photo_group_section.moc"
