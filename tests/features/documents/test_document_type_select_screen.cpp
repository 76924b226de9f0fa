/*
 * Exercises the screen that offers document types, both as a list opened over the dashboard and as
 * the target of direct links that create a document at once. A test builds its own fixture, moves
 * through the router and then compares the router's locations with the rows left in the database.
 * The id of a created document is read from the locations the router announces, which is why the
 * navigation is passed in as a function and runs with a listener already attached. Layout tests
 * show the window, wait for the sizes to settle and measure each tile's icon and text. Failure
 * tests make the database refuse inserts and follow the error dialog until it is closed.
 */
#include "core/navigation/nav_button.h"
#include "core/navigation/nav_tab.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/transient_message_bar.h"
#include "document_screen_fixture.h"
#include "features/documents/presentation/document_edit_screen.h"
#include "features/documents/presentation/document_type_select_screen.h"
#include "features/documents/presentation/error_details_dialog.h"
#include "features/documents/presentation/widgets/icon_tile.h"
#include "support/detached_work.h"
#include "support/enabled_state.h"
#include "support/nav_labels.h"
#include "support/scoped_language.h"
#include "support/state_recorder.h"

#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace kelmor;

namespace {

// The document id of an overview location, empty for any other.
QString editedDocument(const QString &location)
{
    // The group takes one path segment and the anchors reject anything around it:
    // "/documents/d1/edit" gives "d1", while "/documents/new/work-order" or the same overview with
    // a query gives an empty string.
    static const QRegularExpression edit(QStringLiteral("^/documents/([^/]+)/edit$"));
    const QRegularExpressionMatch match = edit.match(location);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Where a tile draws its icon and its title's text, together; the text's lines stand
// from the top of the label, each placed by the label's alignment.
QRect iconAndTitle(DocumentTypeTile *tile)
{
    // The label may be wider than its text, so the text is measured line by line from what the
    // label shows, not from the label's own size.
    ClampedLabel *title = tile->titleLabel();
    const QStringList lines = title->shownLines();
    // The widest line stands for the width of the whole block.
    int textWidth = 0;
    for (const QString &line : lines)
        textWidth = std::max(textWidth, title->fontMetrics().horizontalAdvance(line));
    const QRect area = title->contentsRect();
    // With an area from x 0 to 199 and text 80 wide, centring starts it at 99 - 40 = 59 and right
    // alignment at 199 - 80 = 119. Without either flag it starts at the left edge.
    const Qt::Alignment alignment = title->alignment();
    const int left = alignment & Qt::AlignHCenter ? area.center().x() - textWidth / 2
                     : alignment & Qt::AlignRight ? area.right() - textWidth
                                                  : area.left();
    // Both rectangles are moved into the tile's coordinates before they are joined. Two lines with
    // a spacing of 20 make a text 40 high, however tall the label itself is.
    const QRect text(title->mapTo(tile, QPoint(left, area.top())),
                     QSize(textWidth, int(lines.size()) * title->fontMetrics().lineSpacing()));
    return text.united(QRect(tile->iconTile()->mapTo(tile, QPoint(0, 0)), tile->iconTile()->size()));
}

// What keeps a tile's icon and title from being one centred composition; empty when
// nothing does.
QString compositionFault(DocumentTypeTile *tile)
{
    // The answer is a text and not a flag, so that a comparison with an empty string prints the
    // offending numbers when it fails. The checks run in order and the first fault is the one
    // reported.
    ClampedLabel *title = tile->titleLabel();
    // Wholeness comes first because the measurements below use the lines as shown: a shortened
    // title could look well centred.
    const QStringList lines = title->shownLines();
    if (!showsWholeText(lines.join(QLatin1Char('\n')), title->text()))
        return QStringLiteral("title shown as ") + lines.join(QLatin1Char('|'));
    const QRect icon(tile->iconTile()->mapTo(tile, QPoint(0, 0)), tile->iconTile()->size());
    // This is the label's rectangle, used for the gap beside the icon, while centring uses the
    // measured text. QRect::right() is the last pixel inside, so a difference of 17 leaves 16
    // blank pixels between icon and label.
    const QRect text(title->mapTo(tile, QPoint(0, 0)), title->size());
    const QRect group = iconAndTitle(tile);
    const QPoint offCentre = group.center() - tile->rect().center();
    // Side by side, no further apart than the icon is from its card's edge.
    if (text.left() <= icon.right() || text.left() - icon.right() > 17)
        return QStringLiteral("icon ends at %1, title starts at %2").arg(icon.right()).arg(text.left());
    // Multiplying before halving keeps the half line of an odd count: three lines of 15 give 22,
    // where halving the count first would give 15. The two pixels allowed below absorb the
    // rounding of integer centres.
    const int textMiddle = text.top() + int(lines.size()) * title->fontMetrics().lineSpacing() / 2;
    if (std::abs(textMiddle - icon.center().y()) > 2)
        return QStringLiteral("title's middle at %1, icon's at %2").arg(textMiddle).arg(icon.center().y());
    // Both axes are checked, since a group can be centred vertically and still lean to one side.
    // In a tile 200 wide, whose centre is 99, a group centred from 97 to 101 passes.
    if (std::abs(offCentre.x()) > 2 || std::abs(offCentre.y()) > 2)
        return QStringLiteral("group %1,%2 %3x%4 in a tile of %5x%6")
            .arg(group.x())
            .arg(group.y())
            .arg(group.width())
            .arg(group.height())
            .arg(tile->width())
            .arg(tile->height());
    // No taller than the group and a margin around it.
    if (tile->height() > std::max(DocumentTypeSelectScreen::kMinTileHeight, group.height() + 48))
        return QStringLiteral("%1 high around a group of %2").arg(tile->height()).arg(group.height());
    return {};
}

// Adds to the shared fixture the ways this screen is reached and made to fail. Each test holds one
// as a local variable.
struct Fixture : test::DocumentScreenFixture {
    DocumentTypeSelectScreen *openList()
    {
        // The dashboard is laid down first so that the list has a screen beneath it. That makes a
        // depth of two, and a document opened from the list is the third level.
        router->go(QStringLiteral("/dashboard"));
        router->push(QStringLiteral("/documents/new"));
        return shown<DocumentTypeSelectScreen>();
    }

    // Runs `navigate` and answers the id of the document whose overview the router then
    // showed, empty when none came within the wait. The id comes from the locations the
    // router announced after `navigate` began, so an overview shown before it (the
    // document of an earlier link) is never taken for the one this navigation opened.
    QString documentOpenedBy(const std::function<void()> &navigate)
    {
        // The spy is connected before the navigation starts, because the router may announce a
        // location while `navigate` is still running.
        QSignalSpy shown(router.get(), &Router::locationChanged);
        navigate();
        QString opened;
        const auto overviewShown = [&] {
            // The predicate is polled, and each poll reads the announcements again from the first.
            // The const view keeps the loop from detaching the spy's list.
            for (const QList<QVariant> &location : std::as_const(shown)) {
                // The location is the signal's first argument. A location that is no overview
                // leaves `opened` empty, so the earliest overview announced is the one kept.
                opened = editedDocument(location.at(0).toString());
                if (!opened.isEmpty())
                    return true;
            }
            return false;
        };
        // The wait runs the event loop, which lets a creation finish in the background. A timeout
        // gives an empty id, so callers test the id instead of a separate flag.
        return QTest::qWaitFor(overviewShown, test::DocumentScreenFixture::kWaitMs) ? opened : QString();
    }

    // Follows a direct link and answers the id of the document it opened.
    QString followDirectLink(const QString &location)
    {
        // A link replaces the stack with go(), unlike the list, which is pushed. The document it
        // opens therefore stands at depth one.
        return documentOpenedBy([&] { router->go(location); });
    }

    // The refusal comes from the database itself, so the screen's own creation path runs up to the
    // insert. Reads still work, which lets a test count the documents afterwards, and the message
    // is the text the failure tests look for in the dialog and the journal.
    void failDocumentInserts()
    {
        exec(QStringLiteral("CREATE TRIGGER fail_inserts BEFORE INSERT ON documents BEGIN "
                            "SELECT RAISE(ABORT, 'insert refused'); END"));
    }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in "_data" is no
// test: it supplies the rows for the slot of the same name without the ending.
class TestDocumentTypeSelectScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. The theme and locale are global to the process, so
    // a row that applied the dark theme would otherwise leak into the next test, and the Russian
    // texts expected below depend on the locale set here.
    void init()
    {
        ThemeApplier::apply(AppTheme::light());
        AppLocalizations::setCurrentLocale(QStringLiteral("ru"));
    }

    void listsTheFourTypes();
    void destinationsLeadHome();
    void destinationLabelsFitAt400_data();
    void destinationLabelsFitAt400();
    void eachTileCentresItsIconWithItsTitle_data();
    void eachTileCentresItsIconWithItsTitle();
    void tilesKeepTheirHeightAndTheListScrolls();
    void twoQuickTapsCreateOneDocument();
    void returnOnAFocusedTileCreates();
    void directLinkReusesTheUntouchedDraft();
    void directLinkToWorkOrdersCreatesEachTime();
    void failureFromTheListShowsDetails();
    void failureFromADirectLinkLeadsToTheDashboard();
};

// Comparing the titles as one list fixes their order too. Later tests rely on it when they tap
// tiles by position: 0 is the defect report and 1 the inspection act.
void TestDocumentTypeSelectScreen::listsTheFourTypes()
{
    Fixture f;
    DocumentTypeSelectScreen *screen = f.openList();
    QVERIFY(screen);
    QCOMPARE(screen->appBar()->title(), QStringLiteral("Тип документа"));
    QStringList titles;
    for (DocumentTypeTile *tile : screen->tiles())
        titles.append(tile->titleLabel()->text());
    QCOMPARE(titles,
             QStringList({"Дефектная ведомость", "Акт осмотра техники", "Заказ-наряд", "Акт выполненных работ"}));
    QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("creationProgress")));

    // Back returns to the screen beneath.
    screen->appBar()->backButton()->click();
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/dashboard"));
}

// The list belongs to the home section, so its navigation bar marks home, and choosing a
// destination leaves the list altogether.
void TestDocumentTypeSelectScreen::destinationsLeadHome()
{
    Fixture f;
    DocumentTypeSelectScreen *screen = f.openList();
    const QList<NavButton *> destinations = screen->destinationButtons();
    QCOMPARE(destinations.size(), 5);
    // Collecting every checked name makes the test fail both when nothing is marked and when a
    // second button is marked as well.
    QStringList checked;
    for (NavButton *button : destinations)
        if (button->isChecked())
            checked.append(button->objectName());
    QCOMPARE(checked, QStringList({"navTab_home"}));
    // The destination is opened in place of the stack: the depth falls from two to one, so no list
    // is left to go back to.
    destinations.at(0)->click();
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/dashboard?tab=history"));
    QCOMPARE(f.router->depth(), 1);
}

void TestDocumentTypeSelectScreen::destinationLabelsFitAt400_data()
{
    // Two languages times two themes give four rows, named like "ru dark".
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("dark");
    for (const char *locale : {"ru", "en"})
        for (const bool dark : {false, true})
            QTest::addRow("%s %s", locale, dark ? "dark" : "light") << QString::fromLatin1(locale) << dark;
}

// In the narrowest window every destination names the tab it leads to, whole.
void TestDocumentTypeSelectScreen::destinationLabelsFitAt400()
{
    QFETCH(QString, locale);
    QFETCH(bool, dark);
    // Declared before the fixture, so it is destroyed after it: the widgets are built and torn
    // down under the same language.
    const test::ScopedLanguage language(locale);
    ThemeApplier::apply(dark ? AppTheme::dark() : AppTheme::light());
    Fixture f;
    DocumentTypeSelectScreen *screen = f.openList();
    QVERIFY(screen);
    f.router->resize(400, 720);
    f.router->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.router.get()));
    // Five destinations share the 400 pixels, 80 each. Waiting for that width makes sure the
    // labels are measured in the final layout and not in the one from before the resize.
    const QList<NavButton *> destinations = screen->destinationButtons();
    for (NavButton *button : destinations)
        QTRY_COMPARE_WITH_TIMEOUT(button->width(), 80, test::DocumentScreenFixture::kWaitMs);
    // The helper's findings are joined into the failure message, so one run names each label it
    // reports.
    const QStringList cut = test::cutNavLabels(destinations);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    // The tab's enum value is used as an index, which holds as long as the buttons stand in the
    // order of NavTab.
    QCOMPARE(destinations.at(int(NavTab::Directories))->label(),
             locale == QLatin1String("ru") ? QString::fromUtf8("Справочники") : QStringLiteral("Directories"));
}

void TestDocumentTypeSelectScreen::eachTileCentresItsIconWithItsTitle_data()
{
    // The narrow and the wide window test opposite risks: a title cut or pushed out of place at
    // 400, a card stretched far beyond its content at 1400.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QSize>("window");
    for (const char *locale : {"ru", "en"})
        for (const QSize window : {QSize(400, 640), QSize(1400, 900)})
            QTest::addRow("%s %d", locale, window.width()) << QString::fromLatin1(locale) << window;
}

// A tile is one composition: its icon and its whole title side by side, centred in the
// tile, and the tile about as large as they are, not a wide or tall card around them.
void TestDocumentTypeSelectScreen::eachTileCentresItsIconWithItsTitle()
{
    QFETCH(QString, locale);
    QFETCH(QSize, window);
    const test::ScopedLanguage language(locale);
    Fixture f;
    DocumentTypeSelectScreen *screen = f.openList();
    QVERIFY(screen);
    f.router->resize(window);
    f.router->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.router.get()));
    // A resize reaches the screen through the event loop, so its width is awaited before anything
    // is measured.
    QTRY_COMPARE_WITH_TIMEOUT(screen->width(), window.width(), test::DocumentScreenFixture::kWaitMs);
    // Each tile is retried, since its labels may be laid out again after the screen has its width.
    // When the wait runs out, the last fault text is what the comparison prints.
    for (DocumentTypeTile *tile : screen->tiles())
        QTRY_COMPARE_WITH_TIMEOUT(compositionFault(tile), QString(), test::DocumentScreenFixture::kWaitMs);
    // The widest group has to be known before any tile is judged, hence two passes. With a widest
    // group of 220, tiles up to 440 wide pass and one spanning a 1400 pixel window fails.
    int widest = 0;
    for (DocumentTypeTile *tile : screen->tiles()) {
        // The tile's right edge, in the screen's coordinates, must not pass the screen's own.
        QVERIFY(tile->mapTo(screen, QPoint(tile->width(), 0)).x() <= screen->width());
        widest = std::max(widest, iconAndTitle(tile).width());
    }
    // No wider than twice the widest group.
    for (DocumentTypeTile *tile : screen->tiles())
        QVERIFY2(tile->width() <= 2 * widest,
                 qPrintable(QStringLiteral("%1 wide, the widest group %2").arg(tile->width()).arg(widest)));
}

// Starts tall and then shrinks the same window, so the tiles must keep one height in both
// directions.
void TestDocumentTypeSelectScreen::tilesKeepTheirHeightAndTheListScrolls()
{
    Fixture f;
    DocumentTypeSelectScreen *screen = f.openList();
    f.router->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.router.get()));
    auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("documentTypeList"));

    // A tall window leaves room under the tiles rather than stretching them.
    f.router->resize(400, 1400);
    // More than 800 pixels of viewport shows that the tall size has taken effect. Measuring
    // earlier could pass on the old, smaller layout.
    QTRY_VERIFY_WITH_TIMEOUT(scroll->viewport()->height() > 4 * 200, test::DocumentScreenFixture::kWaitMs);
    for (DocumentTypeTile *tile : screen->tiles())
        QTRY_COMPARE_WITH_TIMEOUT(tile->height(), DocumentTypeSelectScreen::kMinTileHeight,
                                  test::DocumentScreenFixture::kWaitMs);
    // A scroll bar maximum of zero means that the content fits and there is nothing to scroll.
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);

    // A short one scrolls them.
    f.router->resize(400, 300);
    // The bound is 420 pixels. The viewport was above 800 before, so meeting it proves that the
    // shrink has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(scroll->viewport()->height() < 4 * 88 + 68, test::DocumentScreenFixture::kWaitMs);
    for (DocumentTypeTile *tile : screen->tiles())
        QCOMPARE(tile->height(), DocumentTypeSelectScreen::kMinTileHeight);
    // The scroll range is recalculated by the layout, possibly after the viewport has changed, so
    // it is awaited as well.
    QTRY_VERIFY_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum() > 0, test::DocumentScreenFixture::kWaitMs);
}

void TestDocumentTypeSelectScreen::twoQuickTapsCreateOneDocument()
{
    Fixture f;
    DocumentTypeSelectScreen *screen = f.openList();
    // The text is taken at the moment busyChanged is emitted. It therefore also tests the order:
    // the tiles have to be disabled before the screen announces that it is busy.
    test::StateRecorder<QString> states(screen, &DocumentTypeSelectScreen::busyChanged, [screen] {
        return QStringLiteral("%1, tiles %2")
            .arg(screen->isBusy() ? "busy" : "idle", test::enabledState({screen->tiles().at(1)}));
    });
    const QString id = f.documentOpenedBy([screen] {
        QTest::mouseClick(screen->tiles().at(0), Qt::LeftButton);
        // The second taps come before the event loop runs again: the first creation is under way.
        QTest::mouseClick(screen->tiles().at(1), Qt::LeftButton);
        // Calling create() directly bypasses the disabled tiles, so the screen itself has to
        // refuse a second creation while the first is running.
        screen->create(DocumentType::WorkOrder);
    });
    QVERIFY(!id.isEmpty());
    // value(0) gives an empty text when nothing was recorded, so a missing signal fails the
    // comparison without reading past the end.
    QCOMPARE(states.states().value(0), QStringLiteral("busy, tiles off"));
    // A second creation, had one started, would still be running in the background. Waiting for
    // detached work first makes the count of one meaningful.
    QVERIFY(test::waitForDetachedTasks());
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/edit").arg(id));
    QCOMPARE(f.documentCount(), 1);
    QCOMPARE(f.documentColumn(id, "document_type").toString(), QStringLiteral("defect_report"));
    // Opened on top: back returns to the list, which takes taps again.
    QCOMPARE(f.router->depth(), 3);
    QVERIFY(!screen->isBusy());
    QVERIFY(screen->tiles().at(1)->isEnabled());
}

// The window is shown and exposed before the tile takes the focus, because keyboard focus needs an
// active, visible window.
void TestDocumentTypeSelectScreen::returnOnAFocusedTileCreates()
{
    Fixture f;
    DocumentTypeSelectScreen *screen = f.openList();
    f.router->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.router.get()));
    screen->tiles().at(1)->setFocus();
    const QString id = f.documentOpenedBy([screen] { QTest::keyClick(screen->tiles().at(1), Qt::Key_Return); });
    QVERIFY(!id.isEmpty());
    QCOMPARE(f.documentColumn(id, "document_type").toString(), QStringLiteral("inspection_act"));
}

// The second link has to answer the id of the first. The helper considers only locations announced
// after it began, so an equal id means that the draft was opened again and not that an old
// announcement was read. A link to another type still gets a document of its own.
void TestDocumentTypeSelectScreen::directLinkReusesTheUntouchedDraft()
{
    Fixture f;
    const QString first = f.followDirectLink(QStringLiteral("/documents/new/defect-report"));
    QVERIFY(!first.isEmpty());
    QCOMPARE(f.router->depth(), 1);
    QVERIFY(f.shown<DocumentEditScreen>());
    const QString second = f.followDirectLink(QStringLiteral("/documents/new/defect-report"));
    QCOMPARE(second, first);
    QCOMPARE(f.documentCount(), 1);

    const QString act = f.followDirectLink(QStringLiteral("/documents/new/inspection-act"));
    QCOMPARE(f.documentColumn(act, "document_type").toString(), QStringLiteral("inspection_act"));
}

// The counterpart of the reuse test: the same link followed twice leaves two documents.
void TestDocumentTypeSelectScreen::directLinkToWorkOrdersCreatesEachTime()
{
    Fixture f;
    const QString first = f.followDirectLink(QStringLiteral("/documents/new/work-order"));
    const QString second = f.followDirectLink(QStringLiteral("/documents/new/work-order"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    // Its standard cost lines make every new work order an edited one.
    QVERIFY(first != second);
    QCOMPARE(f.documentCount(), 2);
}

void TestDocumentTypeSelectScreen::failureFromTheListShowsDetails()
{
    Fixture f;
    DocumentTypeSelectScreen *screen = f.openList();
    // Set after the list has opened, so that only the creation meets the refusal.
    f.failDocumentInserts();
    QTest::mouseClick(screen->tiles().at(0), Qt::LeftButton);

    // The creation is asynchronous, so the dialog is awaited before it is read.
    QTRY_VERIFY_WITH_TIMEOUT(screen->errorDialog(), test::DocumentScreenFixture::kWaitMs);
    ErrorDetailsDialog *dialog = screen->errorDialog();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Ошибка сохранения"));
    const QString details = dialog->detailsLabel()->text();
    QVERIFY2(details.contains(QLatin1String("insert refused")), qPrintable(details));
    // The error, an empty line and the database's self-check.
    QVERIFY2(details.contains(QLatin1String("\n\nintegrity")), qPrintable(details));
    // The screen stays busy as long as the dialog is open, which keeps the tiles from starting
    // another creation behind it.
    QVERIFY(screen->isBusy());

    // The failure is journalled once, under an operation name that carries the document type,
    // along with the category and the screen it happened on.
    const QList<ErrorLogEntry> journal = f.journalled(QStringLiteral("create_defect_report"));
    QCOMPARE(journal.size(), 1);
    QCOMPARE(journal.first().category, QStringLiteral("document"));
    QCOMPARE(journal.first().screen.value_or(QString()), QStringLiteral("document_type_select"));
    QVERIFY(journal.first().technicalMessage->contains(QLatin1String("insert refused")));

    // Copying puts exactly the shown details on the clipboard, confirms it in a message bar on the
    // screen and leaves the dialog open.
    dialog->copyButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), details);
    QCOMPARE(TransientMessageBar::shownIn(screen)->message(), QStringLiteral("Техническая информация скопирована"));
    QVERIFY(dialog->isVisible());

    // Closing the dialog is what ends the busy state. The user is back on the list with its tiles
    // enabled, and no document row is left.
    dialog->closeButton()->click();
    QVERIFY(!screen->errorDialog());
    QVERIFY(!screen->isBusy());
    QVERIFY(screen->tiles().at(0)->isEnabled());
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/new"));
    QCOMPARE(f.documentCount(), 0);
}

void TestDocumentTypeSelectScreen::failureFromADirectLinkLeadsToTheDashboard()
{
    Fixture f;
    f.failDocumentInserts();
    f.router->go(QStringLiteral("/documents/new/inspection-act"));
    auto *screen = f.shown<DocumentTypeSelectScreen>();
    QVERIFY(screen);
    // A direct link has its type already, so the screen shows progress in place of tiles.
    QVERIFY(screen->tiles().isEmpty());
    QVERIFY(screen->findChild<QWidget *>(QStringLiteral("creationProgress")));
    QTRY_VERIFY_WITH_TIMEOUT(screen->errorDialog(), test::DocumentScreenFixture::kWaitMs);
    QCOMPARE(f.journalled(QStringLiteral("create_inspection_act")).size(), 1);
    // The link's location stays current under the dialog. There is no list beneath to return to,
    // so dismissing the dialog leads to the dashboard.
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/new/inspection-act"));

    QTest::keyClick(screen->errorDialog(), Qt::Key_Escape);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/dashboard"));
}

// The tests need widgets, so this main creates a full QApplication. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDocumentTypeSelectScreen)
#include "test_document_type_select_screen.moc"
