/*
 * Drives the document overview screen through the router, with repositories and a database behind
 * it, and checks what the user sees against what is stored. Most tests create a document, change
 * its rows through the repositories or raw SQL, open the screen and then compare card texts, the
 * current route and database columns. Rows that the overview should show have to be written before
 * it is opened, while changes made after its load stand for edits by others. Opening, saving and
 * journalling finish asynchronously, so those results are polled with a timeout. Two tests skip
 * the screen and call the load and touch helpers directly.
 */
#include "core/widgets/clamped_label.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/transient_message_bar.h"
#include "document_screen_fixture.h"
#include "features/documents/application/document_snapshot.h"
#include "features/documents/presentation/document_edit_screen.h"
#include "features/documents/presentation/document_screen_load.h"
#include "features/documents/presentation/widgets/block_list_tile.h"
#include "features/documents/presentation/widgets/document_edit_header.h"
#include "features/documents/presentation/widgets/document_progress_bar.h"
#include "features/documents/presentation/widgets/document_review_save_button.h"
#include "features/documents/presentation/widgets/document_status_chip.h"
#include "features/documents/presentation/widgets/icon_tile.h"
#include "features/work_order/presentation/work_order_edit_screen.h"
#include "photo_test_support.h"
#include "support/scoped_language.h"
#include "support/state_recorder.h"
#include "support/stepping_clock.h"

#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using namespace kelmor;

namespace {

// Each test owns a fresh one, so failures injected into its database, such as a trigger or a
// renamed table, cannot reach the next test.
struct Fixture : test::DocumentScreenFixture {
    QString create(DocumentType type) { return test::await(repositories.documentCreation().create(type)); }

    // Opens the overview of the document and waits for its load.
    DocumentEditScreen *open(const QString &id)
    {
        // go() replaces the route stack, so a screen opened here has nothing beneath it. Tests
        // that need a previous page call go() and push() themselves.
        router->go(QStringLiteral("/documents/%1/edit").arg(id));
        auto *screen = shown<DocumentEditScreen>();
        if (!screen)
            return nullptr;
        // Either outcome ends the wait, so a failed load still returns the screen, with
        // loadErrorView() set and no overview. Callers therefore check `screen &&
        // screen->overview()`, which also covers the nullptr returned on a timeout.
        if (!QTest::qWaitFor([screen] { return screen->overview() || screen->loadErrorView(); },
                             test::DocumentScreenFixture::kWaitMs))
            return nullptr;
        return screen;
    }

    // Makes the document look as if its PDF had just been generated.
    void giveCurrentPdf(const QString &id)
    {
        // The right-hand `updated_at` is the row's stored value and the column itself is not
        // assigned, so the PDF time equals the last change and the document does not look edited
        // since. Raw SQL is used because a save through the repository could move `updated_at`.
        exec(QStringLiteral("UPDATE documents SET status = 'pdf_generated', pdf_path = ?, pdf_generated_at = "
                            "updated_at, is_pdf_outdated = 0 WHERE id = ?"),
             {root.filePath(QStringLiteral("generated/doc.pdf")), id});
    }

    // Every later UPDATE of `documents` fails with `message`.
    void failDocumentUpdates(const QString &message)
    {
        // The text is pasted into the SQL because a trigger body cannot take bound parameters, so
        // `message` must not contain a single quote. ABORT undoes the failing statement, which
        // leaves the row as it was. The trigger fires per row, so an UPDATE that matches no row
        // still succeeds.
        exec(QStringLiteral("CREATE TRIGGER fail_updates BEFORE UPDATE ON documents BEGIN SELECT RAISE(ABORT, '%1'); "
                            "END")
                 .arg(message));
    }
};

// Sets the description alone and leaves the other fields at their defaults, enough for a defect to
// be saved and counted.
DefectFields defectDescribedAs(const QString &description)
{
    DefectFields fields;
    fields.description = description;
    return fields;
}

// Lists the block names in the order of blockCards(), so a comparison checks both which cards
// exist and their order.
QStringList cardBlocks(const DocumentEditScreen *screen)
{
    QStringList blocks;
    for (BlockListTile *card : screen->blockCards())
        blocks.append(card->property("block").toString());
    return blocks;
}

// Finds a card by its `block` property, not by its translated title. The result is nullptr when
// the type has no such block, and most callers use it unchecked, so ask for blocks the document is
// known to have.
BlockListTile *card(const DocumentEditScreen *screen, const QString &block)
{
    for (BlockListTile *card : screen->blockCards())
        if (card->property("block").toString() == block)
            return card;
    return nullptr;
}

// A missing card or label gives an empty string, so the caller's comparison fails with a readable
// message instead of crashing.
QString summary(const DocumentEditScreen *screen, const QString &block)
{
    BlockListTile *tile = card(screen, block);
    return tile && tile->summaryLabel() ? tile->summaryLabel()->text() : QString();
}

// What the read of a screen's data answers in the test below.
QCoro::Task<int> answerOrThrow(int kind)
{
    // The co_return below makes this a coroutine, so the exception is kept in the task and
    // rethrown where the task is awaited, inside the load helper and not at the call.
    if (kind == 1)
        throw DocumentNotFoundError();
    if (kind == 2)
        throw std::runtime_error("disk I/O error");
    // The value is arbitrary; the "read" row expects exactly this 7 back in the load result.
    co_return 7;
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot ending in `_data` fills the table
// for the slot of the same name, which then runs once for each row.
class TestDocumentEditScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. The expected texts are English and the expected colours come
    // from the light scheme, so both must be set before a screen is built.
    void initTestCase()
    {
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
        ThemeApplier::apply(AppTheme::light());
    }
    // Runs after each test and each data row, even a failed one, so a stepping clock started by
    // one test does not leak into the next.
    void cleanup() { clearClockOverride(); }

    void freshDefectReportShowsItsBlocksEmptyButTheEmployee();
    void cardsShowStatusAndSummaryOfTheRows();
    void cardOpensItsBlockReplacingTheStack();
    void longTextsFitTheWidth_data();
    void longTextsFitTheWidth();
    void workOrdersGoToTheirOwnEditor_data();
    void workOrdersGoToTheirOwnEditor();
    void reviewOfUnchangedDocumentKeepsItsPdfCurrent();
    void reviewAfterAChangeTouchesTheDocument();
    void failedReviewShowsWhyAndStays();
    void backLeavesWithoutTouching_data();
    void backLeavesWithoutTouching();
    void failedLeaveStays();
    void unknownDocumentOffersTheDashboard();
    void screenLoadOutcomes_data();
    void screenLoadOutcomes();
    void touchOnlyWhenChanged();
    void headerKeepsNumberAndStateWhole_data();
    void headerKeepsNumberAndStateWhole();
};

// Relies on the prefill: with an active company and employee in place before create(), a new
// defect report already names its employee, and the other blocks start empty.
void TestDocumentEditScreen::freshDefectReportShowsItsBlocksEmptyButTheEmployee()
{
    Fixture f;
    f.activeCompanyWithEmployee();
    const QString id = f.create(DocumentType::DefectReport);
    DocumentEditScreen *screen = f.open(id);
    // The null check comes first because open() returns nullptr on a timeout; the && keeps
    // overview() from being called then.
    QVERIFY(screen && screen->overview());

    // Company and employee were prefilled: the company is no block of a defect report, the
    // employee's card is, and it counts as completed.
    QCOMPARE(cardBlocks(screen), QStringList({"client", "employee", "inspectionBasis", "repairObject", "photos",
                                              "defects", "conclusion", "signatures"}));
    auto *progress = screen->findChild<DocumentProgressBar *>();
    QVERIFY(progress);
    // One completed block of eight is 12.5 %, shown rounded up to 13 %.
    QCOMPARE(progress->progressText(), QStringLiteral("1 / 8 · 13%"));

    auto *header = screen->findChild<QWidget *>(QStringLiteral("DocumentEditHeader"));
    QVERIFY(header);
    QCOMPARE(header->findChild<ElidedLabel *>(QStringLiteral("documentTypeTitle"))->text(),
             QStringLiteral("Defect report"));
    QCOMPARE(header->findChild<ElidedLabel *>(QStringLiteral("documentNumber"))->text(),
             f.documentColumn(id, "document_number").toString());
    QCOMPARE(header->findChild<DocumentStatusChip *>()->label(), QStringLiteral("Draft"));
    QCOMPARE(header->findChild<QLabel *>(QStringLiteral("documentUpdatedAt"))->text(),
             screen->overview()->record.updatedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")));

    // Empty required blocks are red, empty optional ones neutral; only the employee is ticked.
    const ColorScheme &scheme = AppTheme::light().scheme;
    // Client and conclusion are required here and take the error colour while empty; the
    // inspection basis is optional and takes the outline colour.
    QCOMPARE(card(screen, "client")->statusTile()->iconColor(), scheme.error);
    QCOMPARE(card(screen, "conclusion")->statusTile()->iconColor(), scheme.error);
    QCOMPARE(card(screen, "inspectionBasis")->statusTile()->iconColor(), scheme.outline);
    // Compares the filled flag of each card with whether it is the employee's, so a wrongly ticked
    // card fails as surely as an unticked employee.
    for (BlockListTile *tile : screen->blockCards())
        QCOMPARE(tile->statusTile()->iconFilled(), tile == card(screen, "employee"));
    // The completed colour is a fixed value and not a colour read from the scheme, so the test
    // spells it out.
    QCOMPARE(card(screen, "employee")->statusTile()->iconColor(), QColor(0x38, 0x8E, 0x3C));
    QCOMPARE(card(screen, "employee")->statusTile()->accessibleName(), QStringLiteral("Completed"));
    QCOMPARE(summary(screen, "employee"), QStringLiteral("Иван Петров, Механик"));
    QCOMPARE(card(screen, "client")->statusTile()->accessibleName(), QStringLiteral("Warning"));
    QCOMPARE(card(screen, "client")->titleLabel()->text(), QStringLiteral("Client / Customer"));
    QCOMPARE(summary(screen, "client"), QStringLiteral("Not selected"));
    QCOMPARE(screen->topBar()->indicator()->text(), QStringLiteral("Saved"));
}

void TestDocumentEditScreen::cardsShowStatusAndSummaryOfTheRows()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    const QString clientId = test::await(f.repositories.directories().save(
        "clients", ColumnMap{{"name", "ООО Ромашка"}, {"inn", "7701234567"}, {"client_type", "organization"}}));
    // Client, basis and conclusion complete three blocks, and the defects saved below complete a
    // fourth. Employee, repair object, photos and signatures stay open, which gives the expected 4
    // / 8 and 50 %.
    test::await(f.repositories.documents().autosave(
        id, ColumnMap{{"client_id", clientId}, {"inspection_basis", "Заявка №5"}, {"conclusion", "Ремонт"}}));
    // The first defect gets no photographs and its id is not kept. It has to show up as "#1
    // Photos: 0" in the summary.
    test::await(f.repositories.defects().save(id, std::nullopt, defectDescribedAs("Течь")));
    const QString second = test::await(f.repositories.defects().save(id, std::nullopt, defectDescribedAs("Износ")));
    const QString picture = f.root.filePath(QStringLiteral("source.jpg"));
    phototest::writeBytes(picture, phototest::jpegBytes(QSize(40, 30)));
    // Adds the same source file twice to the second defect. Each call makes its own photograph, so
    // the summary must say 2 for that defect, while the general photos block stays unselected.
    for (int i = 0; i < 2; ++i)
        test::await(f.repositories.photos().addFromPath(id, picture, second, std::nullopt, std::nullopt));

    DocumentEditScreen *screen = f.open(id);
    QVERIFY(screen && screen->overview());
    // Defects are numbered in the order they were saved, and each number carries its own photo
    // count.
    QCOMPARE(summary(screen, "defects"), QStringLiteral("Defects added: 2 · #1 Photos: 0; #2 Photos: 2"));
    QCOMPARE(summary(screen, "client"), QStringLiteral("ООО Ромашка, Reg. No. 7701234567, Organization"));
    QCOMPARE(summary(screen, "inspectionBasis"), QStringLiteral("Заявка №5"));
    // Defect photographs are not general photographs.
    QCOMPARE(summary(screen, "photos"), QStringLiteral("Not selected"));
    // No employee was named: its card counts among the blocks, not completed.
    QCOMPARE(screen->findChild<DocumentProgressBar *>()->progressText(), QStringLiteral("4 / 8 · 50%"));

    BlockListTile *defects = card(screen, "defects");
    QVERIFY(defects->statusTile()->iconFilled());
    QCOMPARE(defects->statusTile()->iconColor(), QColor(0x38, 0x8E, 0x3C));
    QCOMPARE(defects->statusTile()->accessibleName(), QStringLiteral("Completed"));
}

void TestDocumentEditScreen::cardOpensItsBlockReplacingTheStack()
{
    Fixture f;
    const QString id = f.create(DocumentType::InspectionAct);
    // Puts the dashboard beneath the overview. Without that second level, the depth of 1 checked
    // later could not tell a replaced stack from a pushed page.
    f.router->go(QStringLiteral("/dashboard"));
    f.router->push(QStringLiteral("/documents/%1/edit").arg(id));
    auto *screen = f.shown<DocumentEditScreen>();
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(screen->overview(), test::DocumentScreenFixture::kWaitMs);
    // The type's seven and the employee's card.
    QCOMPARE(cardBlocks(screen).size(), 8);

    // Keyboard focus needs an exposed window, so the router is shown before the focus is checked
    // and the key is sent.
    f.router->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.router.get()));
    // The first card has the focus; Return opens it.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), screen->blockCards().first(),
                              test::DocumentScreenFixture::kWaitMs);
    // The key goes to whatever holds the focus, which the wait above has shown to be the first
    // card, the client block.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/block/client").arg(id));
    QCOMPARE(f.router->depth(), 1);

    // Opening the block replaced the overview, so a new screen is opened and the old pointer is
    // overwritten instead of being used again.
    screen = f.open(id);
    QVERIFY(screen);
    QTest::mouseClick(card(screen, "stages"), Qt::LeftButton);
    // Stages have a route of their own, `/stages`, and do not follow the `/block/<name>` pattern
    // of the client card.
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/stages").arg(id));
}

void TestDocumentEditScreen::longTextsFitTheWidth_data()
{
    // One width is below and one above the 1000 px limit that switches on the checks for a centred
    // column.
    QTest::addColumn<int>("width");
    QTest::newRow("narrow") << 400;
    QTest::newRow("wide") << 1400;
}

void TestDocumentEditScreen::longTextsFitTheWidth()
{
    QFETCH(int, width);
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    // Eight repeats of a 52-character phrase give 416 characters, far more than two lines of a
    // card can hold at either width.
    const QString longText = QStringLiteral("Гидравлический распределитель рабочего оборудования ").repeated(8);
    test::await(f.repositories.documents().autosave(id, ColumnMap{{"inspection_basis", longText}}));
    f.router->resize(width, 720);
    f.router->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.router.get()));
    DocumentEditScreen *screen = f.open(id);
    QVERIFY(screen && screen->overview());

    auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("documentEditScroll"));
    QVERIFY(scroll);
    // Polled because the layout settles only after events are processed. Content no wider than the
    // viewport means the page needs no horizontal scrolling.
    QTRY_VERIFY(scroll->widget()->width() <= scroll->viewport()->width());
    const int viewport = scroll->viewport()->width();
    BlockListTile *basis = card(screen, "inspectionBasis");
    // The card stays inside the page; its summary is cut to two lines ending in an ellipsis.
    const QRect inPage(basis->mapTo(scroll->widget(), QPoint(0, 0)), basis->size());
    // QRect::right() is left + width - 1, the last pixel inside, so it has to be strictly less
    // than the viewport width. The message prints all three numbers on failure.
    QVERIFY2(inPage.left() >= 0 && inPage.right() < viewport,
             qPrintable(QStringLiteral("%1..%2 of %3").arg(inPage.left()).arg(inPage.right()).arg(viewport)));
    const QStringList lines = basis->summaryLabel()->shownLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.last().endsWith(QChar(0x2026)));
    // On a wide window the column keeps a readable width, centred.
    if (width > 1000) {
        QVERIFY(basis->width() < viewport - 200);
        // The right margin is viewport - 1 - right. In a 1400 px viewport, an 800 px card at left
        // 300 has right 1099 and a right margin of 300, equal to the left one. Two pixels of
        // difference are allowed for rounding.
        QVERIFY(qAbs(inPage.left() - (viewport - 1 - inPage.right())) <= 2);
    }
    // The review button stays whole.
    QVERIFY(screen->reviewButton()->width() <= width - 32);
}

void TestDocumentEditScreen::workOrdersGoToTheirOwnEditor_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("work order") << int(DocumentType::WorkOrder);
    QTest::newRow("work completion act") << int(DocumentType::WorkCompletionAct);
}

// For both types the overview screen loads as usual but hosts a work order editor in place of the
// block cards and the review button.
void TestDocumentEditScreen::workOrdersGoToTheirOwnEditor()
{
    QFETCH(int, type);
    Fixture f;
    const QString id = f.create(DocumentType(type));
    DocumentEditScreen *screen = f.open(id);
    QVERIFY(screen && screen->overview());
    QVERIFY(screen->workOrderEditor());
    // qobject_cast gives nullptr for a widget of another class, so the check after it also proves
    // the editor's type.
    auto *editor = qobject_cast<WorkOrderEditScreen *>(screen->workOrderEditor());
    QVERIFY(editor);
    QCOMPARE(editor->documentId(), id);
    // The snapshot it was handed has the executor's and the customer's rows, made now.
    QCOMPARE(editor->overview().signatures.size(), 2);
    // The same two rows must be in the database and not just in the snapshot. A count of 2 also
    // shows that opening did not insert them twice.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM signatures WHERE document_id = ?"), {id}).toInt(), 2);
    QVERIFY(screen->blockCards().isEmpty());
    QVERIFY(!screen->reviewButton());
}

// Review writes to the document only if it changed since the overview was opened. Without a change
// it must go straight to the preview, because a needless touch would mark a current PDF as
// outdated.
void TestDocumentEditScreen::reviewOfUnchangedDocumentKeepsItsPdfCurrent()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    f.giveCurrentPdf(id);
    // Read after the PDF columns are set and before the screen opens, so a write by the load
    // itself would be noticed too.
    const QString updatedAt = f.documentColumn(id, "updated_at").toString();

    DocumentEditScreen *screen = f.open(id);
    QVERIFY(screen && screen->overview());
    screen->reviewButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/documents/%1/preview").arg(id),
                              test::DocumentScreenFixture::kWaitMs);
    // The preview replaces the overview in the stack instead of lying on top of it.
    QCOMPARE(f.router->depth(), 1);
    QCOMPARE(f.documentColumn(id, "status").toString(), QStringLiteral("pdf_generated"));
    QCOMPARE(f.documentColumn(id, "is_pdf_outdated").toInt(), 0);
    QCOMPARE(f.documentColumn(id, "updated_at").toString(), updatedAt);
}

void TestDocumentEditScreen::reviewAfterAChangeTouchesTheDocument()
{
    // Started before the fixture so that the document's creation already reads this clock.
    test::startSteppingClock();
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    DocumentEditScreen *screen = f.open(id);
    QVERIFY(screen && screen->overview());
    // Changed by someone else while the overview is open.
    f.exec(QStringLiteral("UPDATE documents SET conclusion = 'x', updated_at = '2025-03-10T09:30:00.000' "
                          "WHERE id = ?"),
           {id});

    // Notes the button and indicator together at the moment busyChanged fires. The indicator must
    // therefore already say "Saving..." when the signal is emitted, not just some time later.
    test::StateRecorder<QString> states(screen->reviewButton(), &BusyButton::busyChanged, [screen] {
        return QStringLiteral("%1, %2")
            .arg(screen->reviewButton()->isBusy() ? "busy" : "idle", screen->topBar()->indicator()->text());
    });
    screen->reviewButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/documents/%1/preview").arg(id),
                              test::DocumentScreenFixture::kWaitMs);
    // value(0) returns an empty string when nothing was recorded, so a missing signal fails the
    // comparison instead of reading past the list's end.
    QCOMPARE(states.states().value(0), QStringLiteral("busy, Saving..."));
    // The time written by the SQL above must have been replaced, which shows that review touched
    // the document before going to the preview.
    QVERIFY(f.documentColumn(id, "updated_at").toString() != QStringLiteral("2025-03-10T09:30:00.000"));
}

void TestDocumentEditScreen::failedReviewShowsWhyAndStays()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    DocumentEditScreen *screen = f.open(id);
    QVERIFY(screen && screen->overview());
    // Order matters: this save gives review a change to react to, and it must come before the
    // trigger, which would make the save itself fail.
    test::await(f.repositories.documents().autosave(id, ColumnMap{{"conclusion", "x"}}));
    // The trigger raises the wording of a full disk without filling one; the screen must turn that
    // text into its advice about storage.
    f.failDocumentUpdates(QStringLiteral("database or disk is full"));

    screen->reviewButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!screen->reviewButton()->isBusy(), test::DocumentScreenFixture::kWaitMs);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/edit").arg(id));
    QCOMPARE(screen->topBar()->indicator()->text(), QStringLiteral("Save error"));
    auto *message = TransientMessageBar::shownIn(screen);
    QVERIFY(message);
    QCOMPARE(message->message(), QStringLiteral("Not enough device storage. Free space and try again."));
    // The journal entry is written separately from the message, so it is polled and not expected
    // at once.
    QTRY_COMPARE_WITH_TIMEOUT(f.journalled(QStringLiteral("review_and_save")).size(), 1,
                              test::DocumentScreenFixture::kWaitMs);
    QCOMPARE(f.journalled(QStringLiteral("review_and_save")).first().screen.value_or(QString()),
             QStringLiteral("document_edit"));

    // Any other failure gives the general message, and the button works again.
    f.exec(QStringLiteral("DROP TRIGGER fail_updates"));
    f.failDocumentUpdates(QStringLiteral("constraint failed"));
    // The first touch was aborted, so the document still counts as changed and this click tries to
    // write again.
    screen->reviewButton()->click();
    // Waiting for the second entry proves that a second attempt ran, before the message is
    // compared with the general text.
    QTRY_COMPARE_WITH_TIMEOUT(f.journalled(QStringLiteral("review_and_save")).size(), 2,
                              test::DocumentScreenFixture::kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(TransientMessageBar::shownIn(screen)->message(), QStringLiteral("Save error"),
                              test::DocumentScreenFixture::kWaitMs);
}

// Crosses two ways of leaving with two ways of arriving, since the target depends on the arrival
// alone.
void TestDocumentEditScreen::backLeavesWithoutTouching_data()
{
    QTest::addColumn<bool>("pushed");
    QTest::addColumn<bool>("escape");
    QTest::newRow("arrow, pushed") << true << false;
    QTest::newRow("arrow, opened directly") << false << false;
    QTest::newRow("escape, pushed") << true << true;
    QTest::newRow("escape, opened directly") << false << true;
}

void TestDocumentEditScreen::backLeavesWithoutTouching()
{
    QFETCH(bool, pushed);
    QFETCH(bool, escape);
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    // A current PDF makes an unwanted touch visible: it would change the status as well as
    // `updated_at`.
    f.giveCurrentPdf(id);
    const QString updatedAt = f.documentColumn(id, "updated_at").toString();
    const QString edit = QStringLiteral("/documents/%1/edit").arg(id);
    if (pushed) {
        f.router->go(QStringLiteral("/documents/history"));
        f.router->push(edit);
    } else {
        f.router->go(edit);
    }
    auto *screen = f.shown<DocumentEditScreen>();
    QTRY_VERIFY_WITH_TIMEOUT(screen->overview(), test::DocumentScreenFixture::kWaitMs);

    if (escape) {
        f.router->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.router.get()));
        // Sent to a card and not to the screen, so Escape has to work while a child widget has the
        // focus.
        QTest::keyClick(screen->blockCards().first(), Qt::Key_Escape);
    } else {
        screen->topBar()->backButton()->click();
    }
    // A pushed overview returns to the page beneath it. One opened directly has nothing beneath
    // and falls back to the dashboard.
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QString(pushed ? "/documents/history" : "/dashboard"),
                              test::DocumentScreenFixture::kWaitMs);
    QCOMPARE(f.documentColumn(id, "status").toString(), QStringLiteral("pdf_generated"));
    QCOMPARE(f.documentColumn(id, "updated_at").toString(), updatedAt);
}

void TestDocumentEditScreen::failedLeaveStays()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    DocumentEditScreen *screen = f.open(id);
    QVERIFY(screen && screen->overview());
    // Leaving an unchanged document performs no UPDATE, so a failing trigger would not be hit.
    // With the table renamed, even reading the document fails.
    f.exec(QStringLiteral("ALTER TABLE documents RENAME TO documents_gone"));

    screen->topBar()->backButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(screen->topBar()->indicator()->text(), QStringLiteral("Save error"),
                              test::DocumentScreenFixture::kWaitMs);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/edit").arg(id));
    // After the failure the screen must be usable again and not stay locked in its saving state.
    QVERIFY(screen->reviewButton()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(f.journalled(QStringLiteral("save_and_leave")).size(), 1,
                              test::DocumentScreenFixture::kWaitMs);
}

void TestDocumentEditScreen::unknownDocumentOffersTheDashboard()
{
    Fixture f;
    // No row has this id, so the load ends in the error view; open() still returns the screen
    // because it waits for either result.
    DocumentEditScreen *screen = f.open(QStringLiteral("missing"));
    QVERIFY(screen && screen->loadErrorView());
    QVERIFY(!screen->overview());
    QCOMPARE(screen->loadErrorView()->messageLabel()->text(), QStringLiteral("Record not found"));
    screen->loadErrorView()->actionButton()->click();
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/dashboard"));
}

// The data, or the text in its place: a missing document is told as such; any other
// failure is journalled and told as an unexpected error.
void TestDocumentEditScreen::screenLoadOutcomes_data()
{
    // `kind` selects the branch of answerOrThrow(): 0 returns the value, 1 throws the not-found
    // error and 2 an ordinary exception.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("errorKey");
    QTest::addColumn<int>("journalled");
    QTest::newRow("read") << 0 << QString() << 0;
    QTest::newRow("missing document") << 1 << QStringLiteral("recordNotFound") << 0;
    QTest::newRow("other failure") << 2 << QStringLiteral("unexpected_error") << 1;
}

void TestDocumentEditScreen::screenLoadOutcomes()
{
    QFETCH(int, kind);
    QFETCH(QString, errorKey);
    QFETCH(int, journalled);
    Fixture f;
    const DocumentScreenLoad<int> load = test::await(loadForDocumentScreen(
        answerOrThrow(kind), &f.providers.core.errorReportingProvider.read(), QStringLiteral("probe")));
    QCOMPARE(load.errorKey, errorKey);
    // A value is present for the successful read alone; both failures leave it empty and set the
    // error key instead.
    QCOMPARE(load.value, kind == 0 ? std::optional<int>(7) : std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(f.journalled(QStringLiteral("load")).size(), journalled, test::DocumentScreenFixture::kWaitMs);
    // The guard keeps first() from being called on an empty list in the rows that expect no entry.
    if (journalled)
        QCOMPARE(f.journalled(QStringLiteral("load")).first().screen, QStringLiteral("probe"));
}

void TestDocumentEditScreen::touchOnlyWhenChanged()
{
    test::startSteppingClock();
    Fixture f;
    const QString id = f.create(DocumentType::InspectionAct);
    f.giveCurrentPdf(id);
    // This snapshot's updatedAt is the baseline for all three calls below, as the time noted on
    // opening is for a screen.
    const DocumentRecord opened = *test::await(f.repositories.documents().byId(id));
    DocumentRepository *documents = &f.repositories.documents();

    // Equal times mean nothing changed: the result is false and the PDF status stays as it was.
    QVERIFY(!test::await(touchIfChangedSince(documents, id, opened.updatedAt)));
    QCOMPARE(f.documentColumn(id, "status").toString(), QStringLiteral("pdf_generated"));

    test::await(documents->autosave(id, ColumnMap{{"conclusion", "x"}}));
    const QString edited = f.documentColumn(id, "updated_at").toString();
    QVERIFY(test::await(touchIfChangedSince(documents, id, opened.updatedAt)));
    // The stored times are ISO text of one fixed form, so comparing them as strings orders them by
    // time. The stepping clock makes the touch strictly later than the edit.
    QVERIFY(f.documentColumn(id, "updated_at").toString() > edited);
    QCOMPARE(f.documentColumn(id, "status").toString(), QStringLiteral("changed_after_pdf_generation"));

    test::await(documents->deleteDocument(id));
    // A document deleted meanwhile is reported as not touched and raises no error.
    QVERIFY(!test::await(touchIfChangedSince(documents, id, opened.updatedAt)));
}

void TestDocumentEditScreen::headerKeepsNumberAndStateWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    QTest::newRow("en, 1024") << "en" << 1024;
    QTest::newRow("en, 400") << "en" << 400;
    QTest::newRow("ru, 400") << "ru" << 400;
    QTest::newRow("ru, 1400") << "ru" << 1400;
}

void TestDocumentEditScreen::headerKeepsNumberAndStateWhole()
{
    QFETCH(QString, language);
    QFETCH(int, width);
    // Declared before the fixture and so destroyed after it, when the window built in the chosen
    // language is already gone.
    test::ScopedLanguage shownLanguage;
    Fixture f;
    const QString id = f.create(DocumentType::InspectionAct);
    const QString number = QStringLiteral("IA-2026-0000123");
    f.exec(QStringLiteral("UPDATE documents SET document_number = ? WHERE id = ?"), {number, id});
    // Set before the screen is opened, so that its texts are built in this language.
    shownLanguage.set(language);
    f.router->resize(width, 720);
    f.router->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.router.get()));
    DocumentEditScreen *screen = f.open(id);
    QVERIFY(screen && screen->overview());

    auto *header = screen->findChild<DocumentEditHeader *>();
    QVERIFY(header);
    QCOMPARE(header->numberLabel()->text(), number);
    // A label with no width has not been laid out or has been squeezed away, so a positive width
    // is required along with the absence of an ellipsis.
    QTRY_VERIFY2(header->numberLabel()->width() > 0 && !header->numberLabel()->isElided(),
                 qPrintable(header->numberLabel()->shownText()));

    // Each state of the top bar's indicator reads whole ("Saved", not "Save…"), and so does
    // the title beside it ("Блоки документа", not "Блоки докуме…"): on a second line where
    // one does not hold it, the bar as high as both.
    AutosaveIndicator *indicator = screen->topBar()->indicator();
    ClampedLabel *title = screen->topBar()->titleLabel();
    for (const auto state :
         {AutosaveIndicator::State::Saved, AutosaveIndicator::State::Saving, AutosaveIndicator::State::Error}) {
        indicator->setState(state);
        // The three texts differ in length, so each state needs a new layout. The indicator must
        // end up exactly as wide as it asks to be.
        QTRY_COMPARE(indicator->width(), indicator->sizeHint().width());
        QTRY_COMPARE(indicator->shownText(), indicator->text());
        QVERIFY(indicator->mapTo(screen, QPoint(indicator->width(), 0)).x() <= screen->width());
        // Delivers the pending layout requests now; otherwise the title could still have the lines
        // and size of the previous state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QStringList lines = title->shownLines();
        QVERIFY2(!title->isElided(), qPrintable(lines.join(QLatin1Char('|'))));
        // Works out from the font whether the whole title fits the width it was given, so one or
        // two lines are expected accordingly and no pixel widths are fixed here.
        const bool oneLine = wholeTextWidth(title->font(), title->text()) <= title->contentsRect().width();
        QCOMPARE(lines.size(), oneLine ? 1 : 2);
        // Room for the lines themselves: with two lines and a spacing of 20 px, the content must
        // be at least 40 px high.
        QVERIFY(title->contentsRect().height() >= int(lines.size()) * title->fontMetrics().lineSpacing());
        QVERIFY(title->mapTo(screen->topBar(), QPoint(0, title->height())).y() <= screen->topBar()->height());
        QVERIFY(title->mapTo(screen, QPoint(title->width(), 0)).x() <= indicator->mapTo(screen, QPoint()).x());
    }
    // The Russian title does not fit beside "Сохранено" at 400 px: the rows see both forms.
    if (language == QLatin1String("ru")) {
        // The loop ended in the Error state, so the indicator is put back before the line count
        // for "Saved" is checked.
        indicator->setState(AutosaveIndicator::State::Saved);
        QTRY_COMPARE(title->shownLines().size(), width == 400 ? 2 : 1);
    }
}

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDocumentEditScreen)
#include "test_document_edit_screen.moc"
