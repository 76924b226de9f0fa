/*
 * Runs the shared Kelmor widgets as a user would meet them and checks navigation, eliding,
 * wrapping, sizes and focus. The navigation tests build a Router over a small RouteTable whose
 * builders put an app bar on a screen, then click or press Escape and compare the location. The
 * layout tests take their widths from the font in use instead of fixed pixels, resize a real
 * window and wait for the layout to settle before comparing. Texts are expected in English unless
 * a test supplies or switches to others, which relies on the locale set once before the first
 * test. A test with a _data slot runs once for each row of its table.
 */
#include "core/l10n/app_localizations.h"
#include "core/routing/router.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/brand_badge.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/elided_button.h"
#include "core/widgets/elided_check_box.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/section_header.h"
#include "core/widgets/status_chip.h"
#include "core/widgets/tappable_frame.h"
#include "core/widgets/trailing_wrap_layout.h"
#include "core/widgets/transient_message_bar.h"
#include "support/scoped_language.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace kelmor;

// TrailingPlace is a column type of a test table, so it is stored in a QVariant. The macro has to
// stand outside any namespace and before the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(kelmor::TrailingPlace)

namespace {

// A screen with an app bar, the way every routed screen builds one.
struct BarOptions {
    // An entry written as `{}` in a test's map keeps both defaults: an arrow, and a bar that
    // handles the system's back.
    bool showBack = true;
    bool interceptSystemBack = true;
};

// Builds one route for each entry, with the path itself as the bar's title, and adds a plain
// "/home" that has no bar. Each bar names "/home" as its fallback, so landing there tells a
// fallback from a pop.
RouteTable tableWithBars(const QHash<QString, BarOptions> &bars)
{
    RouteTable table;
    for (auto it = bars.cbegin(); it != bars.cend(); ++it) {
        const QString path = it.key();
        const BarOptions options = it.value();
        // The path and options are captured by copy because the router calls the builder later,
        // when the loop's variables and possibly the map are gone.
        table.add(path, [path, options](const RouteMatch &, Navigator &navigator) {
            auto *screen = new QWidget;
            auto *layout = new QVBoxLayout(screen);
            auto *bar = new KelmorAppBar(
                navigator, {path, QStringLiteral("/home"), {}, options.showBack, options.interceptSystemBack}, screen);
            layout->addWidget(bar);
            layout->addStretch();
            return screen;
        });
    }
    table.add(QStringLiteral("/home"), [](const RouteMatch &, Navigator &) { return new QWidget; });
    return table;
}

// Gives null on a screen without a bar, such as "/home", so callers ask for it while "/a" or "/b"
// is shown. It is looked up again after each navigation, since the current screen changes.
KelmorAppBar *shownBar(const Router &router)
{
    return router.currentScreen()->findChild<KelmorAppBar *>();
}

} // namespace

// A new test must be declared under the private slots to be run; the order in which the
// definitions stand does not matter.
class TestSharedControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this once before the other slots. Comparisons such as the "Back" tooltip depend
    // on it.
    void initTestCase() { AppLocalizations::setCurrentLocale(QStringLiteral("en")); }
    void backArrowPopsOrFallsBack();
    void systemBackFollowsTheBar_data();
    void systemBackFollowsTheBar();
    void appBarLayout();
    void emptyStateButtonNeedsLabelAndAction_data();
    void emptyStateButtonNeedsLabelAndAction();
    void listCard();
    void sectionHeader_data();
    void sectionHeader();
    void brandBadgeSize();
    void elidedButtonFollowsItsWidth();
    void labelTakesASecondLineInAColumn_data();
    void labelTakesASecondLineInAColumn();
    void messageBarBreaksAPath_data();
    void messageBarBreaksAPath();
    void elidedLabelKeepsItsEnd_data();
    void elidedLabelKeepsItsEnd();
    void listCardKeepsItsTitleWhole_data();
    void listCardKeepsItsTitleWhole();
    void busyButtonKeepsTheFocus_data();
    void busyButtonKeepsTheFocus();
    void confirmationShowsItsWholeText_data();
    void confirmationShowsItsWholeText();
};

void TestSharedControls::backArrowPopsOrFallsBack()
{
    Router router(tableWithBars({{QStringLiteral("/a"), {}}, {QStringLiteral("/b"), {}}}), {});
    // Opened directly: nothing to pop, the arrow falls back.
    router.go(QStringLiteral("/b"));
    shownBar(router)->backButton()->click();
    QCOMPARE(router.currentLocation(), QStringLiteral("/home"));

    // Opened on top of another page: the arrow returns there.
    router.go(QStringLiteral("/a"));
    // push() keeps "/a" underneath, while go() leaves nothing to return to. The same arrow on "/b"
    // therefore leads to "/a" here and to "/home" above.
    router.push(QStringLiteral("/b"));
    shownBar(router)->backButton()->click();
    QCOMPARE(router.currentLocation(), QStringLiteral("/a"));
}

void TestSharedControls::systemBackFollowsTheBar_data()
{
    QTest::addColumn<bool>("showBack");
    QTest::addColumn<bool>("intercept");
    QTest::addColumn<bool>("pushed");
    QTest::addColumn<QString>("expected");
    // The expected location shows who acted: "/home" is the bar's fallback, "/a" is the page
    // underneath, and "/b" means that Escape did nothing.
    QTest::newRow("intercepted, nothing to pop: fallback") << true << true << false << "/home";
    QTest::newRow("intercepted, pushed: pop") << true << true << true << "/a";
    QTest::newRow("not intercepted, nothing to pop: stays") << true << false << false << "/b";
    QTest::newRow("not intercepted, pushed: router pops") << true << false << true << "/a";
    // The intercept flag is on here, yet a bar without an arrow does not act on it.
    QTest::newRow("no back arrow: stays") << false << true << false << "/b";
}

void TestSharedControls::systemBackFollowsTheBar()
{
    QFETCH(bool, showBack);
    QFETCH(bool, intercept);
    QFETCH(bool, pushed);
    QFETCH(QString, expected);
    // The row's options go to "/b", the page under test; "/a" keeps the defaults and serves as the
    // page to pop back to.
    Router router(tableWithBars({{QStringLiteral("/a"), {}}, {QStringLiteral("/b"), {showBack, intercept}}}), {});
    router.show();
    if (pushed) {
        router.go(QStringLiteral("/a"));
        router.push(QStringLiteral("/b"));
    } else {
        router.go(QStringLiteral("/b"));
    }
    // Escape stands for the system's back and is sent to the bar itself, from where it can travel
    // up to the router if the bar leaves it alone.
    QTest::keyClick(shownBar(router), Qt::Key_Escape);
    QCOMPARE(router.currentLocation(), expected);
}

void TestSharedControls::appBarLayout()
{
    // An empty route table is enough, because nothing navigates in this test.
    Router router(RouteTable{}, {});
    auto *action = new QPushButton(QStringLiteral("Save"));
    KelmorAppBar bar(router, {QStringLiteral("Title"), QStringLiteral("/"), {action}, true, true});
    QCOMPARE(bar.sizeHint().height(), 56);
    QCOMPARE(bar.backButton()->toolTip(), QStringLiteral("Back"));
    // The bar becomes the parent of the action it is given, so the button is deleted with the bar
    // and the test must not delete it.
    QCOMPARE(action->parent(), &bar);
    QCOMPARE(bar.title(), QStringLiteral("Title"));

    {
        const test::ScopedLanguage russian(QStringLiteral("ru"));
        QEvent change(QEvent::LanguageChange);
        // sendEvent() delivers at once, so the new tooltip can be compared on the next line
        // without running the event loop.
        QApplication::sendEvent(&bar, &change);
        QCOMPARE(bar.backButton()->toolTip(), QString::fromUtf8("Назад"));
    }

    KelmorAppBar embedded(router, {QStringLiteral("Tab"), QStringLiteral("/"), {}, false, true});
    QVERIFY(!embedded.backButton());
    // Looking for any tool button also catches an arrow that was built but is not returned by
    // backButton().
    QVERIFY(!embedded.findChild<QToolButton *>());
}

void TestSharedControls::emptyStateButtonNeedsLabelAndAction_data()
{
    QTest::addColumn<bool>("withLabel");
    QTest::addColumn<bool>("withAction");
    // The button needs both parts, so each of the other two rows leaves out one of them.
    QTest::newRow("both") << true << true;
    QTest::newRow("label only") << true << false;
    QTest::newRow("action only") << false << true;
}

void TestSharedControls::emptyStateButtonNeedsLabelAndAction()
{
    QFETCH(bool, withLabel);
    QFETCH(bool, withAction);
    int calls = 0;
    // A missing label is a nullopt and a missing action is an empty std::function; both are told
    // apart from present ones by the widget.
    EmptyState state({AppIcons::inbox(), QStringLiteral("Nothing here"),
                      withLabel ? std::optional<QString>(QStringLiteral("Add")) : std::nullopt,
                      withAction ? std::function<void()>([&calls] { ++calls; }) : std::function<void()>()});
    QCOMPARE(state.messageLabel()->text(), QStringLiteral("Nothing here"));
    const bool expectButton = withLabel && withAction;
    QCOMPARE(state.actionButton() != nullptr, expectButton);
    // Searching the children as well makes sure that no hidden or disabled button was created when
    // actionButton() is null.
    QCOMPARE(state.findChild<QPushButton *>() != nullptr, expectButton);
    if (expectButton) {
        state.actionButton()->click();
        QCOMPARE(calls, 1);
    }
}

void TestSharedControls::listCard()
{
    int taps = 0;
    int longPresses = 0;
    const AppAccent accent = AppColors::light().workOrder;
    // The title is far wider than the 220 pixels given below, so it has to elide.
    AppListCard card({accent, AppIcons::document(), QStringLiteral("A rather long title that will not fit in the card"),
                      QString(), new QLabel(QStringLiteral(">")), [&taps] { ++taps; },
                      [&longPresses] { ++longPresses; }});
    card.resize(220, 72);
    card.show();
    // An empty subtitle is not shown.
    QVERIFY(!card.subtitleLabel());
    // U+2026 is the ellipsis character that ends an elided text.
    QVERIFY(card.titleLabel()->shownText().endsWith(QChar(0x2026)));

    QTest::mouseClick(&card, Qt::LeftButton);
    QCOMPARE(taps, 1);
    // Held until the card tells a long press.
    QTest::mousePress(&card, Qt::LeftButton);
    // The wait runs the event loop while the button is held down, which lets the card notice the
    // long press. The long timeout is a ceiling for slow machines; the wait ends as soon as the
    // count is 1.
    QTRY_COMPARE_WITH_TIMEOUT(longPresses, 1, 20'000);
    QTest::mouseRelease(&card, Qt::LeftButton);
    // The release must add nothing: the long press stays counted once, and the one tap is still
    // that of the earlier click.
    QCOMPARE(longPresses, 1);
    QCOMPARE(taps, 1); // a long press is not also a tap

    AppListCard withSubtitle(
        {accent, AppIcons::document(), QStringLiteral("T"), QStringLiteral("S"), new QLabel, {}, {}});
    QVERIFY(withSubtitle.subtitleLabel());
    QCOMPARE(withSubtitle.subtitleLabel()->text(), QStringLiteral("S"));

    // A lone card in a tall list keeps its own height; the room below stays empty.
    QWidget list;
    auto *column = new QVBoxLayout(&list);
    auto *lone = new AppListCard(
        {accent, AppIcons::document(), QStringLiteral("T"), QStringLiteral("S"), new QLabel, [] {}, {}}, &list);
    column->addWidget(lone);
    // The stretch takes the spare part of the 700 pixels; the card must leave it there instead of
    // growing.
    column->addStretch();
    list.resize(600, 700);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(lone->height(), lone->sizeHint().height());
}

void TestSharedControls::sectionHeader_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("withAction");
    // The title is shown in capitals. The Cyrillic row checks that this goes beyond ASCII letters,
    // and is also the row without an action.
    QTest::newRow("latin") << "Recent"
                           << "RECENT" << true;
    QTest::newRow("cyrillic") << QString::fromUtf8("Недавние") << QString::fromUtf8("НЕДАВНИЕ") << false;
}

void TestSharedControls::sectionHeader()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QFETCH(bool, withAction);
    int calls = 0;
    SectionHeader header({title, QStringLiteral("All"),
                          withAction ? std::function<void()>([&calls] { ++calls; }) : std::function<void()>()});
    QCOMPARE(header.titleLabel()->text(), shown);
    QCOMPARE(header.actionButton()->text(), QStringLiteral("All"));
    // Unlike EmptyState, the header keeps its button when there is no action and disables it.
    QCOMPARE(header.actionButton()->isEnabled(), withAction);
    // click() does nothing on a disabled button, so the call count stays 0 in the row without an
    // action.
    header.actionButton()->click();
    QCOMPARE(calls, withAction ? 1 : 0);
}

void TestSharedControls::brandBadgeSize()
{
    BrandBadge badge;
    QCOMPARE(badge.sizeHint(), QSize(88, 88));
    // grab() renders the badge without showing it.
    const QImage image = badge.grab().toImage();
    // A filled circle: the top of the circle has the fill, the corner outside it does not.
    QVERIFY(image.pixelColor(image.width() / 2, 4) != image.pixelColor(1, 1));
    // The two samples mirror each other: in an image 88 pixels high, rows 4 and 83 both lie four
    // pixels from their edge, so an evenly filled and centred circle gives the same colour.
    QCOMPARE(image.pixelColor(image.width() / 2, 4), image.pixelColor(image.width() / 2, image.height() - 5));
}

void TestSharedControls::elidedButtonFollowsItsWidth()
{
    // Six words, none of them a quarter of the whole: three quarters of the label's width
    // hold it on two lines.
    const QString label = QStringLiteral("Alpha Bravo Charly Delta Echo Foxtrot");
    ElidedButton button(label);
    button.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The height hint taken at the start is the one-line height that later steps compare with.
    const int oneLine = button.sizeHint().height();
    button.resize(900, oneLine);
    button.show();
    QCOMPARE(button.text(), label);
    QVERIFY(button.showsWholeLabel());
    QVERIFY(button.toolTip().isEmpty());
    QCOMPARE(button.heightForWidth(900), oneLine);

    // Too narrow for one line: the label asks for a second line and, given it, shows whole
    // on two, each within the button.
    const int labelWidth = button.fontMetrics().horizontalAdvance(label);
    // Takes a quarter of the label's width off the button's hint. With a label of 200 and a hint
    // of 230, the button becomes 180 wide and has 150 left for the text, which is three quarters
    // of the label.
    const int narrow = button.sizeHint().width() - labelWidth / 4;
    const int twoLines = button.heightForWidth(narrow);
    QVERIFY(twoLines > oneLine);
    button.resize(narrow, twoLines);
    // One line feed in the shown text means two lines.
    QCOMPARE(button.text().count(QLatin1Char('\n')), 1);
    QVERIFY(button.showsWholeLabel());
    QVERIFY(button.toolTip().isEmpty());
    // Each line is trimmed before measuring, since a space left at the break takes no visible
    // room.
    for (const QString &line : button.text().split(QLatin1Char('\n')))
        QVERIFY2(button.fontMetrics().horizontalAdvance(line.trimmed()) <= labelWidth * 3 / 4, qPrintable(line));

    // A row that keeps it one line high: one line, elided.
    button.resize(narrow, oneLine);
    QVERIFY(!button.text().contains(QLatin1Char('\n')));
    QVERIFY(button.text().endsWith(QChar(0x2026)));
    // Once part of the label is cut off, the tooltip carries all of it; while the label shows
    // whole, the tooltip is empty.
    QCOMPARE(button.toolTip(), label);

    // Too narrow even for two lines: the second ends elided.
    button.resize(90, button.heightForWidth(90));
    // The text stops at two lines however narrow the button is, so the rest is elided and not
    // moved to a third line.
    QCOMPARE(button.text().count(QLatin1Char('\n')), 1);
    QVERIFY(button.text().endsWith(QChar(0x2026)));
    QVERIFY(!button.showsWholeLabel());
    QCOMPARE(button.toolTip(), label);
    // The minimum must lie below 90, or a layout could never make the button this narrow.
    QVERIFY(button.minimumSizeHint().width() < 90);

    // A button held to one line elides as before.
    button.setMaxLines(1);
    // Changing the line limit takes effect at once, without a resize, even though the button still
    // has the height for two lines.
    QVERIFY(!button.text().contains(QLatin1Char('\n')));
    QVERIFY(button.fontMetrics().horizontalAdvance(button.text()) < 90);
    button.setMaxLines(2);

    button.setLabel(QStringLiteral("OK"));
    QCOMPARE(button.text(), QStringLiteral("OK"));
    // The tooltip left from the elided label must be cleared when the new one fits.
    QVERIFY(button.toolTip().isEmpty());

    button.setLabel(label);
    button.resize(900, oneLine);
    QCOMPARE(button.text(), label);
    // label() is the text as set, while text() is what is shown and may hold a line feed or an
    // ellipsis.
    QCOMPARE(button.label(), label);
    QCOMPARE(button.sizeHint().height(), oneLine);
}

void TestSharedControls::labelTakesASecondLineInAColumn_data()
{
    QTest::addColumn<bool>("checkBox"); // else a push button
    QTest::newRow("push button") << false;
    QTest::newRow("check box") << true;
}

// In a column, which lets it grow, a label too long for the width takes a second line and
// shows whole; the control never asks for its whole label's width, and goes back to one
// line when the column is wide again.
void TestSharedControls::labelTakesASecondLineInAColumn()
{
    QFETCH(bool, checkBox);
    const QString label = QStringLiteral("Alpha Bravo Charly Delta Echo Foxtrot");
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    // The two branches have unrelated pointer types, so one is cast to the common base to give the
    // conditional a type.
    QAbstractButton *control = checkBox ? static_cast<QAbstractButton *>(new ElidedCheckBox(label, &column))
                                        : new ElidedButton(label, &column);
    // showsWholeLabel() is not part of QAbstractButton, so the control is cast back by the same
    // flag that chose its type.
    const auto whole = [control, checkBox] {
        return checkBox ? static_cast<ElidedCheckBox *>(control)->showsWholeLabel()
                        : static_cast<ElidedButton *>(control)->showsWholeLabel();
    };
    layout->addWidget(control);
    layout->addStretch();
    column.resize(900, 300);
    column.show();
    QVERIFY(QTest::qWaitForWindowExposed(&column));
    QTRY_COMPARE(control->text(), label);
    // Here the height comes from the layout, not from a hint, because the test is about the room
    // the column really gives.
    const int oneLine = control->height();

    const int labelWidth = control->fontMetrics().horizontalAdvance(label);
    // The minimum stays under half the label, so the column can be narrowed below the label's full
    // width.
    QVERIFY(control->minimumSizeHint().width() < labelWidth / 2);
    const QMargins margins = layout->contentsMargins();
    // The layout's margins are added because the control gets the column's width less those
    // margins. With a label of 200, a hint of 230 and margins of 9 on each side, the column is 198
    // wide and the control 180.
    column.resize(control->sizeHint().width() - labelWidth / 4 + margins.left() + margins.right(), 300);
    QTRY_COMPARE(control->text().count(QLatin1Char('\n')), 1);
    QVERIFY(whole());
    QVERIFY(control->toolTip().isEmpty());
    // The height follows the text through another pass of the layout, so it is waited for
    // separately.
    QTRY_VERIFY(control->height() > oneLine);

    column.resize(900, 300);
    QTRY_COMPARE(control->text(), label);
    QTRY_COMPARE(control->height(), oneLine);
}

void TestSharedControls::messageBarBreaksAPath_data()
{
    QTest::addColumn<QString>("path");
    // Neither path contains a space, so wrapping at spaces alone could not split it. The two rows
    // cover both kinds of separator.
    QTest::newRow("Windows") << "C:\\Users\\Engineer\\Documents\\Kelmor\\backups\\kelmor_backup_2026-01-01.zip";
    QTest::newRow("Linux") << "/home/engineer/Documents/Kelmor/backups/kelmor_backup_2026-01-01.zip";
}

// A message that names a path keeps it whole in the narrowest window: its lines break
// after the path's separators; the message itself is the text as given.
void TestSharedControls::messageBarBreaksAPath()
{
    QFETCH(QString, path);
    QWidget window;
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString message = QStringLiteral("The file path is copied to the clipboard: ") + path;
    TransientMessageBar *bar = TransientMessageBar::showMessage(&window, message);
    QVERIFY(bar);
    // message() must return the given text unchanged, whatever the label holds to make the lines
    // break.
    QCOMPARE(bar->message(), message);
    // Found by object name, so renaming the label in the bar makes this test fail.
    auto *label = bar->findChild<QLabel *>(QStringLiteral("transientMessage"));
    QVERIFY(label);
    const QRect room = label->contentsRect();
    // Measures the label's text wrapped to the room it has. The 10000 is just a height that does
    // not limit the result. A piece that cannot be broken makes the measured width larger than the
    // room, which the next check catches.
    const QRect needed =
        QFontMetrics(label->font()).boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, label->text());
    QVERIFY2(needed.width() <= room.width(), qPrintable(QStringLiteral("%1 > %2").arg(needed.width()).arg(room.width())));
    QVERIFY(needed.height() <= room.height());
    QVERIFY(bar->geometry().bottom() < window.height());
}

void TestSharedControls::elidedLabelKeepsItsEnd_data()
{
    QTest::addColumn<QString>("elidable");
    QTest::addColumn<QString>("kept");
    QTest::newRow("company and tax number")
        << QString::fromUtf8("ООО «Северо-Западная сервисная компания гидравлического оборудования»")
        << QString::fromUtf8(" · ИНН 7701234567");
    QTest::newRow("type and number") << QStringLiteral("Work completion act") << QStringLiteral(" WCA-2026-000123");
    // With nothing before the kept end there is nothing to shorten.
    QTest::newRow("a number alone") << QString() << QStringLiteral("WCA-2026-000123");
}

void TestSharedControls::elidedLabelKeepsItsEnd()
{
    QFETCH(QString, elidable);
    QFETCH(QString, kept);
    // The label shares a row with a greedy neighbour, as in a card or a banner.
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new ElidedLabel(QStringLiteral("placeholder"), &row);
    label->setTextKeepingEnd(elidable, kept);
    // The neighbour's 200 letters make it ask for far more than the row has, so the label is
    // pressed for room.
    auto *neighbour = new ElidedLabel(QString(200, QLatin1Char('x')), &row);
    layout->addWidget(label);
    layout->addWidget(neighbour);
    const int keptWidth = label->fontMetrics().horizontalAdvance(kept);
    const int wholeWidth = label->fontMetrics().horizontalAdvance(elidable + kept);
    // Room for the kept end and 60 pixels more, shared with the neighbour. With an end of 100 the
    // row is 160 wide, too little for the end together with the text before it in the first two
    // rows.
    row.resize(keptWidth + 60, 40);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));

    QCOMPARE(label->text(), elidable + kept);
    QCOMPARE(label->keptEnd(), kept);
    // The layout gives the label at least its end; what comes before it gives way.
    QTRY_VERIFY(label->width() >= keptWidth);
    QVERIFY(label->shownText().endsWith(kept));
    // The end itself is never cut, so the label counts as elided exactly when there is text before
    // it.
    QCOMPARE(label->isElided(), !elidable.isEmpty());
    if (!elidable.isEmpty())
        QVERIFY(label->shownText().contains(QChar(0x2026)));

    // Alone on a wide row, the whole text.
    neighbour->hide();
    row.resize(wholeWidth + 40, 40);
    QTRY_COMPARE(label->shownText(), elidable + kept);
    QVERIFY(!label->isElided());

    // Another text without an end elides as a whole again and asks for no width.
    label->setText(elidable + kept + kept);
    QVERIFY(label->keptEnd().isEmpty());
    QCOMPARE(label->minimumSizeHint().width(), 0);
}

void TestSharedControls::listCardKeepsItsTitleWhole_data()
{
    QTest::addColumn<TrailingPlace>("place");
    // The three places are reached with the same card and contents; the width of the list is all
    // that differs.
    QTest::newRow("wide: the chip beside the number") << TrailingPlace::Beside;
    QTest::newRow("narrow: the chip and the age under the texts, side by side") << TrailingPlace::BelowInRow;
    QTest::newRow("narrower still: one under the other") << TrailingPlace::BelowInColumn;
}

void TestSharedControls::listCardKeepsItsTitleWhole()
{
    QFETCH(TrailingPlace, place);
    const QString number = QStringLiteral("WCA-2026-000123");
    const QString subtitle = QString::fromUtf8("Акт выполненных работ · ООО «Северный горно-обогатительный сервис»");
    // A status chip above the age of the change, as the dashboard's recent cards have.
    auto *trailing = new QWidget;
    auto *parts = new QVBoxLayout(trailing);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(4);
    auto *chip = new StatusChip(trailing);
    chip->setLabel(QString::fromUtf8("Ожидает синхронизации"));
    auto *age = new QLabel(QString::fromUtf8("5 мин назад"), trailing);
    parts->addWidget(chip, 0, Qt::AlignRight);
    parts->addWidget(age, 0, Qt::AlignRight);

    // A list column as the dashboard has: cards over a stretch.
    QWidget list;
    auto *column = new QVBoxLayout(&list);
    column->setContentsMargins(0, 0, 0, 0);
    AppListCard::Options options{
        AppColors::light().workCompletionAct, AppIcons::document(), number, subtitle, trailing, [] {}, {}};
    // Makes the card move the trailing parts below the texts rather than elide the title.
    options.keepTitleWhole = true;
    auto *card = new AppListCard(std::move(options), &list);
    column->addWidget(card);
    column->addStretch();
    // The chip and the age sit inside the trailing widget, so their own geometry is relative to
    // that. Mapping to the card makes their rectangles comparable with those of the title and
    // subtitle.
    const auto inCard = [card](QWidget *part) { return QRect(part->mapTo(card, QPoint(0, 0)), part->size()); };

    // The widths come from this font: laid out beside each other in a window wider than
    // anything needs, the card shows its insets and the gap between the texts and the parts.
    list.resize(4000, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTRY_VERIFY(!card->isTrailingBelow() && inCard(chip).left() > inCard(card->titleLabel()).right());
    const QRect wideTitle = inCard(card->titleLabel());
    const QRect wideParts = inCard(trailing);
    // QRect::right() is the last pixel inside, hence the 1. A title ending at 99 and parts
    // starting at 112 leave 112 - 99 - 1 = 12 pixels between them.
    const int gap = wideParts.left() - wideTitle.right() - 1;
    // The left and right insets together. With the title at 12 and the parts ending at 3987 in a
    // card 4000 wide, this is 12 + 4000 - 3987 - 1 = 24.
    const int insets = wideTitle.left() + card->width() - wideParts.right() - 1;
    const int numberWidth = wholeTextWidth(card->titleLabel()->font(), number);
    const int chipWidth = chip->sizeHint().width();
    const int ageWidth = age->sizeHint().width();
    // The card's width for the number with the parts one under the other beside it, and
    // for the parts side by side on a line of their own.
    const int besideWidth = insets + numberWidth + gap + std::max(chipWidth, ageWidth);
    const int inRowWidth = insets + chipWidth + gap + ageWidth;
    // Distance kept from both limits, so that a pixel of rounding cannot tip the card into another
    // arrangement.
    constexpr int kClearly = 12;
    // Insets and gap cancel out, which leaves the number's width less the narrower part, 130 - 70
    // = 60 in the example. More than twice the distance is needed so that the midpoint lies clear
    // of both limits.
    QVERIFY2(besideWidth - inRowWidth > 2 * kClearly,
             "the number must be wider than the age for the parts to go side by side under it");
    // In the example the three widths are 328 beside, 286 in a row and 244 in a column.
    int width = besideWidth + kClearly;
    if (place == TrailingPlace::BelowInRow)
        width = (besideWidth + inRowWidth) / 2;
    else if (place == TrailingPlace::BelowInColumn)
        width = inRowWidth - kClearly;
    list.resize(width, 400);

    QTRY_VERIFY(card->isTrailingBelow() == (place != TrailingPlace::Beside));
    // The card is as tall as its content, whichever way the parts stand.
    QTRY_COMPARE(card->height(), card->heightForWidth(card->width()));
    // The number stays whole at each of the three widths and the chip keeps its full width; the
    // long subtitle is what gives way.
    QCOMPARE(card->titleLabel()->shownText(), number);
    QVERIFY(!card->titleLabel()->isElided());
    QVERIFY(card->subtitleLabel()->isElided());
    QCOMPARE(chip->width(), chip->sizeHint().width());

    const QRect title = card->titleLabel()->geometry();
    const QRect subtitleRect = card->subtitleLabel()->geometry();
    // The parts stand one under the other beside the texts, side by side under them.
    QTRY_COMPARE(inCard(age).top() > inCard(chip).bottom(), place != TrailingPlace::BelowInRow);
    const QRect chipRect = inCard(chip);
    const QRect ageRect = inCard(age);
    QVERIFY(card->rect().contains(chipRect));
    QVERIFY(card->rect().contains(ageRect));
    QVERIFY(!chipRect.intersects(title) && !chipRect.intersects(subtitleRect));
    switch (place) {
    case TrailingPlace::Beside:
        QVERIFY(chipRect.left() > title.right());
        QVERIFY(ageRect.top() > chipRect.bottom());
        break;
    case TrailingPlace::BelowInRow:
        QVERIFY(chipRect.top() > subtitleRect.bottom());
        // Under the texts the chip lines up with the title's left edge, although its layout aligns
        // it to the right when the parts stand beside them.
        QCOMPARE(chipRect.left(), title.left());
        QVERIFY(ageRect.left() > chipRect.right());
        break;
    case TrailingPlace::BelowInColumn:
        QVERIFY(chipRect.top() > subtitleRect.bottom());
        QVERIFY(ageRect.top() > chipRect.bottom());
        break;
    }
}

// The remaining tests are defined below this point; they still run, because their slots are
// declared in the class.
QTEST_MAIN(TestSharedControls)
void TestSharedControls::confirmationShowsItsWholeText_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::newRow("narrow window") << 400;
    QTest::newRow("wide window") << 1400;
}

void TestSharedControls::confirmationShowsItsWholeText()
{
    QFETCH(int, windowWidth);
    // Applied before the window and the dialog are created, so the text is measured as the theme
    // shows it.
    ThemeApplier::apply(AppTheme::light());
    QWidget window;
    window.resize(windowWidth, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString text =
        QStringLiteral("Это активная компания. Удалить её и вернуться к стандартной компании Kelmor?");
    // The text is given twice, with a space between, to make it wrap over several lines. The call
    // returns while the dialog is open, so the checks below run against the live dialog; the
    // answer is ignored.
    askConfirmation(&window, {QStringLiteral("Удалить компанию вместе с её логотипом"), text + QLatin1Char(' ') + text, QStringLiteral("Отмена"),
                              QStringLiteral("Удалить")},
                    [](ConfirmAnswer) {});
    // The dialog is a descendant of the window and is found by its object name, as is its label
    // below.
    auto *dialog = window.findChild<QDialog *>(QStringLiteral("confirmDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("confirmText"));
    QVERIFY(label);
    // Every wrapped line fits: the label is as tall as its text needs at its width, and the
    // dialog fits in the window.
    QTRY_VERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
    QVERIFY(dialog->width() <= windowWidth);
    // Closes the dialog before the window on the stack is destroyed.
    dialog->reject();
}

#include "test_shared_controls.moc"

void TestSharedControls::busyButtonKeepsTheFocus_data()
{
    // The focus returns to the button when three things hold: the button had it when the work
    // began, the user has not moved on, and the button is still visible. The rows break these one
    // at a time.
    QTest::addColumn<bool>("focusedWhenPressed");
    QTest::addColumn<bool>("userMovesOn"); // focuses the field while the work runs
    QTest::addColumn<bool>("screenGoes");  // the button is hidden before the work ends
    QTest::addColumn<bool>("inACard");     // the button sits on a card that opens on Return
    QTest::addColumn<QString>("focusedWhileBusy");
    QTest::addColumn<QString>("focusedAfter");

    QTest::newRow("pressed from the keyboard") << true << false << false << false << "screen" << "busy";
    QTest::newRow("on a card") << true << false << false << true << "screen" << "busy";
    QTest::newRow("the user went on while it ran") << true << true << false << false << "screen" << "field";
    QTest::newRow("the screen went with the work") << true << false << true << false << "screen" << "screen";
    QTest::newRow("focus was elsewhere") << false << false << false << false << "field" << "field";
}

void TestSharedControls::busyButtonKeepsTheFocus()
{
    QFETCH(bool, focusedWhenPressed);
    QFETCH(bool, userMovesOn);
    QFETCH(bool, screenGoes);
    QFETCH(bool, inACard);
    QFETCH(QString, focusedWhileBusy);
    QFETCH(QString, focusedAfter);

    QWidget window;
    auto *windowLayout = new QVBoxLayout(&window);
    // A screen that takes the focus as the router and scroll areas do, and goes back on Esc.
    auto *screen = new QWidget;
    screen->setObjectName(QStringLiteral("screen"));
    // The screen must accept focus, because it is the ancestor expected to hold it while the
    // button is disabled.
    screen->setFocusPolicy(Qt::StrongFocus);
    windowLayout->addWidget(screen);
    auto *layout = new QVBoxLayout(screen);
    auto *field = new QPushButton(QStringLiteral("Field"));
    field->setObjectName(QStringLiteral("field"));
    int cardTaps = 0;
    auto *busy = new BusyButton;
    QWidget *placed = busy;
    // The card becomes a further parent between the button and the screen. The focus has to pass
    // it by, or Return would open the card.
    if (inACard) {
        placed = new TappableFrame([&cardTaps] { ++cardTaps; });
        (new QVBoxLayout(placed))->addWidget(busy);
    }
    // The names matter: the rows state the expected focus by object name.
    busy->setObjectName(QStringLiteral("busy"));
    busy->setIdleContent(QStringLiteral("Synchronise"), QIcon());
    busy->setBusyText(QStringLiteral("Synchronising"));
    // Next in the focus chain: where a disabled button's focus used to go.
    auto *next = new QPushButton(QStringLiteral("Delete"));
    next->setObjectName(QStringLiteral("next"));
    int deletes = 0;
    connect(next, &QPushButton::clicked, &window, [&deletes] { ++deletes; });
    layout->addWidget(field);
    layout->addWidget(placed);
    layout->addWidget(next);
    // Set explicitly, so the test does not depend on the platform's default focus policy for
    // buttons.
    for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(busy), static_cast<QWidget *>(next)})
        w->setFocusPolicy(Qt::StrongFocus);
    window.show();
    // QApplication::focusWidget() reports a widget only while its window is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    (focusedWhenPressed ? static_cast<QWidget *>(busy) : field)->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(QApplication::focusWidget() == (focusedWhenPressed ? static_cast<QWidget *>(busy) : field));

    // An empty name stands for no focus at all, which matches none of the rows.
    const auto focusedName = [] {
        const QWidget *focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QString();
    };
    busy->setBusy(true);
    QVERIFY(!busy->isEnabled());
    // Compared without waiting: the focus has to move within setBusy(), before another key could
    // arrive.
    QCOMPARE(focusedName(), focusedWhileBusy);
    if (focusedWhileBusy == QLatin1String("screen")) {
        // A second Return while the work runs presses nothing.
        QTest::keyClick(screen, Qt::Key_Return);
        QTest::keyClick(screen, Qt::Key_Space);
        // Had the focus gone to the next button, these keys would have pressed "Delete"; had it
        // gone to the card, they would have tapped it.
        QCOMPARE(deletes, 0);
        QCOMPARE(cardTaps, 0);
    }

    if (userMovesOn)
        field->setFocus(Qt::MouseFocusReason);
    // Hidden before the work ends, so setBusy(false) meets a button that can no longer take the
    // focus, which then stays on the screen.
    if (screenGoes)
        busy->hide();
    busy->setBusy(false);
    QVERIFY(busy->isEnabled());
    // Being enabled again is not enough to take the focus: in the rows that expect "field", it
    // must stay with the field.
    QCOMPARE(focusedName(), focusedAfter);
}
