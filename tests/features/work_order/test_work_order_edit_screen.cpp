/*
 * Drives the work order overview screen through a fixture that gives access to the router, the
 * repositories and the database, and checks what the cards show and where they lead. A test
 * creates a document, may alter its row with direct SQL, then opens the overview and reads titles,
 * summaries and status labels or sends clicks and keys. The review tests follow a click on the
 * review button to the preview route, or to a message and a journal entry when the database
 * refuses the write. Language and theme are set once for the class, while each test builds its own
 * fixture and document.
 */
#include "core/widgets/clamped_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "features/documents/presentation/widgets/block_list_tile.h"
#include "features/documents/presentation/widgets/document_progress_bar.h"
#include "features/documents/presentation/widgets/document_review_save_button.h"
#include "features/documents/presentation/widgets/document_block_nav_bar.h"
#include "support/state_recorder.h"
#include "work_order_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace kelmor;
using test::kWait;
using Fixture = test::WorkOrderFixture;

namespace {

// Keeps the order of blockCards(), so comparing the result with a literal list checks both which
// blocks are there and their sequence. The keyboard test relies on the same sequence when it
// counts Tab presses.
QStringList cardBlocks(WorkOrderEditScreen *screen)
{
    QStringList blocks;
    for (BlockListTile *card : screen->blockCards())
        blocks.append(card->property("block").toString());
    return blocks;
}

// Returns null when no card carries the block name. The tests that dereference the result directly
// do so for blocks every overview has; the first test compares the full block list before it
// touches a card.
BlockListTile *card(WorkOrderEditScreen *screen, const QString &block)
{
    for (BlockListTile *card : screen->blockCards())
        if (card->property("block").toString() == block)
            return card;
    return nullptr;
}

// An empty result covers three cases: no such card, a card without a summary label, and a label
// with empty text. A test that must tell them apart asks the card for summaryLabel() itself, as
// the machine check does.
QString summaryOf(WorkOrderEditScreen *screen, const QString &block)
{
    BlockListTile *tile = card(screen, block);
    return tile && tile->summaryLabel() ? tile->summaryLabel()->text() : QString();
}

// Where the keyboard focus is, for a failure message that says where it went.
QByteArray focusDescription()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return QByteArrayLiteral("no widget has focus (active window: ") +
               (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none") + ')';
    return QByteArray(focused->metaObject()->className()) + " '" + focused->objectName().toUtf8() + "' block '" +
           focused->property("block").toString().toUtf8() + '\'';
}

} // namespace

class TestWorkOrderEditScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before the first test. The expected titles, statuses and summaries below are
        // English literals, so another language here would fail them all.
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
        ThemeApplier::apply(AppTheme::light());
    }

    void newDocumentShowsItsBlocks_data();
    void newDocumentShowsItsBlocks();
    void requestDateIsShownAsStored();
    void cardsOpenTheirScreensFromTheKeyboard();
    void lookingThroughABlockKeepsTheGeneratedPdfCurrent();
    void reviewAfterAnEditTouchesTheDocument();
    void failedReviewIsJournalledAndTold();
};

void TestWorkOrderEditScreen::newDocumentShowsItsBlocks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    // The two types differ in one status only: a new work order has its main information
    // completed, a new act still shows a warning there. The progress figures are derived from this
    // flag.
    QTest::addColumn<bool>("mainInfoCompleted");
    QTest::newRow("work order") << int(DocumentType::WorkOrder) << "Work order" << true;
    QTest::newRow("work completion act") << int(DocumentType::WorkCompletionAct) << "Work completion act" << false;
}

void TestWorkOrderEditScreen::newDocumentShowsItsBlocks()
{
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(bool, mainInfoCompleted);
    Fixture f;
    const QString id = f.create(DocumentType(type));
    // Counted before the overview is opened, so the two rows found later can only come from the
    // opening and not from creating the document.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM signatures WHERE document_id = ?"), {id}).toInt(), 0);

    WorkOrderEditScreen *screen = f.openOverview(id);
    QVERIFY(screen);
    QCOMPARE(screen->appBar()->title(), title);
    QCOMPARE(cardBlocks(screen),
             (QStringList{"workOrderMainInfo", "workOrderMachine", "workOrderClientInfo", "workOrderOperations",
                          "workOrderCost", "workOrderMaterials", "workOrderPeriods", "photos", "workOrderNote",
                          "signatures"}));
    QCOMPARE(card(screen, "workOrderMainInfo")->statusLabel(),
             mainInfoCompleted ? QStringLiteral("Completed") : QStringLiteral("Warning"));
    // The first opening adds the executor's and the customer's signature rows, unsigned.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM signatures WHERE document_id = ? AND deleted_at IS NULL"),
                      {id})
                 .toInt(),
             2);
    QCOMPARE(summaryOf(screen, "signatures"), QStringLiteral("Signers: 2"));
    QCOMPARE(card(screen, "signatures")->statusLabel(), QStringLiteral("Warning"));
    // The four standard cost lines of a new document.
    QCOMPARE(summaryOf(screen, "workOrderCost"), QStringLiteral("Rows: 4"));
    QCOMPARE(card(screen, "workOrderCost")->statusLabel(), QStringLiteral("Completed"));
    QCOMPARE(summaryOf(screen, "workOrderOperations"), QStringLiteral("Operations: 0"));
    // An empty machine shows no line at all.
    QVERIFY(!card(screen, "workOrderMachine")->summaryLabel());
    // Cost is completed for both types and main information only for a work order, which gives 2
    // or 1 of the 10 blocks. Each block is worth ten percent, so the texts are "2 / 10 · 20%" and
    // "1 / 10 · 10%".
    const int completed = mainInfoCompleted ? 2 : 1;
    QCOMPARE(screen->findChild<DocumentProgressBar *>()->progressText(),
             QStringLiteral("%1 / 10 · %2%").arg(completed).arg(completed * 10));

    // A second opening adds no more rows.
    screen = f.openOverview(id);
    QVERIFY(screen);
    // This count leaves out the deleted_at condition used above, so it would also catch an opening
    // that marked the old rows deleted and added new ones.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM signatures WHERE document_id = ?"), {id}).toInt(), 2);
}

void TestWorkOrderEditScreen::requestDateIsShownAsStored()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkCompletionAct);
    // Written straight to the table before the overview opens, so the screen reads these values on
    // its first load. The empty number is what brings out the warning, and the year-first date
    // must reach the label without being reformatted.
    f.exec(QStringLiteral("UPDATE documents SET work_order_request_date = '2026-03-05', document_number = '' "
                          "WHERE id = ?"),
           {id});
    WorkOrderEditScreen *screen = f.openOverview(id);
    QVERIFY(screen);
    auto *date = screen->findChild<QLabel *>(QStringLiteral("requestDate"));
    QVERIFY(date);
    QCOMPARE(date->text(), QStringLiteral("2026-03-05"));
    // Without a number the main information needs attention; its line shows the date.
    QCOMPARE(card(screen, "workOrderMainInfo")->statusLabel(), QStringLiteral("Warning"));
    QCOMPARE(summaryOf(screen, "workOrderMainInfo"), QStringLiteral("2026-03-05"));
}

void TestWorkOrderEditScreen::cardsOpenTheirScreensFromTheKeyboard()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    WorkOrderEditScreen *screen = f.openOverview(id);
    QVERIFY(screen);
    f.showWindow();
    // Focus arrives only after the window system has activated the window, so it is waited for.
    // The key presses below go to whatever has focus and would start from the wrong place
    // otherwise.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), screen->blockCards().first(), kWait);
    // Tab runs through the cards to the review button.
    for (int i = 1; i < screen->blockCards().size(); ++i) {
        // The loop starts at 1 because the first card already has the focus. Each press is sent to
        // the current focus widget, so the comparison after it also guarantees the starting point
        // of the next step.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), screen->blockCards().at(i));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), screen->reviewButton());
    // Going back from the review button must land on the last card, signatures, whose screen has
    // its own route outside the work-order path.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), screen->blockCards().last());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/signatures").arg(id));

    screen = f.openOverview(id);
    QVERIFY(screen);
    QTRY_VERIFY2_WITH_TIMEOUT(QApplication::focusWidget() == screen->blockCards().first(), focusDescription(), kWait);
    // One Tab from the first card reaches the second one, workOrderMachine in the block order,
    // which is why Return leads to that block's route.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/work-order/block/workOrderMachine").arg(id));
    QCOMPARE(f.router->depth(), 1);

    screen = f.openOverview(id);
    QVERIFY(screen);
    QTest::mouseClick(card(screen, "workOrderOperations"), Qt::LeftButton);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/work-order/items/operations").arg(id));
}

void TestWorkOrderEditScreen::lookingThroughABlockKeepsTheGeneratedPdfCurrent()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    f.giveCurrentPdf(id);
    // Read after giveCurrentPdf, so anything that call writes is already part of the baseline.
    // From here on nothing is edited, and the same text must come back at the end.
    const QString updatedAt = f.documentColumn(id, "updated_at").toString();

    auto *editor = f.openBlock(id, QStringLiteral("workOrderMainInfo"));
    QVERIFY(editor);
    editor->navBar()->nextButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(),
                              QStringLiteral("/documents/%1/work-order/block/workOrderMachine").arg(id), kWait);
    WorkOrderEditScreen *screen = f.openOverview(id);
    QVERIFY(screen);
    screen->reviewButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/documents/%1/preview").arg(id), kWait);
    QCOMPARE(f.documentColumn(id, "status").toString(), QStringLiteral("pdf_generated"));
    QCOMPARE(f.documentColumn(id, "is_pdf_outdated").toInt(), 0);
    QCOMPARE(f.documentColumn(id, "updated_at").toString(), updatedAt);
}

void TestWorkOrderEditScreen::reviewAfterAnEditTouchesTheDocument()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    WorkOrderEditScreen *screen = f.openOverview(id);
    QVERIFY(screen);
    // The old fixed timestamp makes a touch visible: whatever current time the review writes
    // differs from it, with no dependence on how fast the test runs.
    f.exec(QStringLiteral("UPDATE documents SET work_order_note = 'x', updated_at = '2025-03-10T09:30:00.000' "
                          "WHERE id = ?"),
           {id});
    // Attached before the click, because the busy state may begin and end before the preview is
    // reached. If nothing was recorded, value(0) yields false and the comparison fails instead of
    // reading past the end.
    test::StateRecorder<bool> busy(screen->reviewButton(), &BusyButton::busyChanged,
                                   [screen] { return screen->reviewButton()->isBusy(); });
    screen->reviewButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/documents/%1/preview").arg(id), kWait);
    QCOMPARE(busy.states().value(0), true);
    QVERIFY(f.documentColumn(id, "updated_at").toString() != QStringLiteral("2025-03-10T09:30:00.000"));
}

void TestWorkOrderEditScreen::failedReviewIsJournalledAndTold()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkCompletionAct);
    WorkOrderEditScreen *screen = f.openOverview(id);
    QVERIFY(screen);
    // The note goes in before the trigger is created, since the trigger aborts every later UPDATE
    // on documents. The review is then the step that meets the failure. Reads and writes to other
    // tables are not affected.
    test::await(f.repositories.documents().autosave(id, ColumnMap{{"work_order_note", "x"}}));
    f.exec(QStringLiteral("CREATE TRIGGER fail_updates BEFORE UPDATE ON documents BEGIN "
                          "SELECT RAISE(ABORT, 'database or disk is full'); END"));

    screen->reviewButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!screen->reviewButton()->isBusy(), kWait);
    // A failed review has to leave the user on the overview, with the button released so that the
    // second attempt further down is possible.
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/edit").arg(id));
    QVERIFY(test::waitForMessage(screen, QStringLiteral("Not enough device storage. Free space and try again.")));
    QTRY_COMPARE_WITH_TIMEOUT(f.journalled(QStringLiteral("review_and_save")).size(), 1, kWait);
    QCOMPARE(f.journalled(QStringLiteral("review_and_save")).first().screen.value_or(QString()),
             QStringLiteral("work_order_edit"));

    // Once the store takes writes again, the same button works.
    f.exec(QStringLiteral("DROP TRIGGER fail_updates"));
    screen->reviewButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/documents/%1/preview").arg(id), kWait);
}

QTEST_MAIN(TestWorkOrderEditScreen)
#include "test_work_order_edit_screen.moc"
