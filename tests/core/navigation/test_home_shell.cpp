#include "core/l10n/app_localizations.h"
#include "core/layout/layout_size.h"
#include "core/navigation/home_shell.h"
#include "support/scoped_language.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

using namespace kelmor;

namespace {

// A tall scrolling page per tab, to see whether a tab keeps its state.
QWidget *scrollingTab(NavTab tab)
{
    auto *area = new QScrollArea;
    area->setObjectName(navTabName(tab));
    auto *content = new QWidget;
    content->setMinimumHeight(3000);
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(navTabName(tab)));
    area->setWidget(content);
    return area;
}

} // namespace

class TestHomeShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLocalizations::setCurrentLocale(QStringLiteral("en")); }
    void layoutSizeForWidth_data();
    void layoutSizeForWidth();
    void navigationFollowsWindowWidth_data();
    void navigationFollowsWindowWidth();
    void tabNames_data();
    void tabNames();
    void destinationsInOrder();
    void tabKeepsStateAcrossSwitches();
    void choosingTabFromBar();
};

void TestHomeShell::layoutSizeForWidth_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<LayoutSize>("size");
    QTest::newRow("699") << 699.0 << LayoutSize::Compact;
    QTest::newRow("699.5") << 699.5 << LayoutSize::Compact;
    QTest::newRow("700") << 700.0 << LayoutSize::Medium;
    QTest::newRow("1199") << 1199.0 << LayoutSize::Medium;
    QTest::newRow("1200") << 1200.0 << LayoutSize::Expanded;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << LayoutSize::Expanded;
}

void TestHomeShell::layoutSizeForWidth()
{
    QFETCH(double, width);
    QFETCH(LayoutSize, size);
    QCOMPARE(kelmor::layoutSizeForWidth(width), size);
}

void TestHomeShell::navigationFollowsWindowWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("bottomBar");
    QTest::addColumn<bool>("rail");
    QTest::addColumn<bool>("extended");
    QTest::newRow("699: bottom bar") << 699 << true << false << false;
    QTest::newRow("700: rail") << 700 << false << true << false;
    QTest::newRow("1200: extended rail") << 1200 << false << true << true;
}

void TestHomeShell::navigationFollowsWindowWidth()
{
    QFETCH(int, width);
    QFETCH(bool, bottomBar);
    QFETCH(bool, rail);
    QFETCH(bool, extended);

    // The shell sits inside a window, as under the router.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *shell = new HomeShell(NavTab::Settings, scrollingTab);
    layout->addWidget(shell);
    window.resize(width == 699 ? 1300 : 500, 600); // start on the other side of the boundary
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(width, 600);
    QTRY_COMPARE(shell->showsBottomBar(), bottomBar);
    QCOMPARE(shell->showsRail(), rail);
    QCOMPARE(shell->railExtended(), extended);
    // The selected tab survives the change of navigation.
    QCOMPARE(shell->selectedTab(), NavTab::Settings);
    auto *railSettings = shell->findChild<QToolButton *>(QStringLiteral("navTab_settings"));
    QVERIFY(railSettings);
    QVERIFY(railSettings->isChecked());
    if (rail) {
        const auto *button = shell->findChild<QWidget *>(QStringLiteral("homeShellRail"))
                                 ->findChild<QToolButton *>(QStringLiteral("navTab_home"));
        QCOMPARE(button->toolButtonStyle(), extended ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon);
    }
}

void TestHomeShell::tabNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("present");
    QTest::addColumn<NavTab>("tab");
    QTest::newRow("absent") << "" << false << NavTab::Home;
    QTest::newRow("history") << "history" << true << NavTab::History;
    QTest::newRow("letter case counts") << "History" << true << NavTab::Home;
    QTest::newRow("company") << "company" << true << NavTab::Company;
    QTest::newRow("unknown") << "profile" << true << NavTab::Home;
    QTest::newRow("empty") << "" << true << NavTab::Home;
}

void TestHomeShell::tabNames()
{
    QFETCH(QString, name);
    QFETCH(bool, present);
    QFETCH(NavTab, tab);
    QCOMPARE(navTabFromName(present ? std::optional<QString>(name) : std::nullopt), tab);
    QCOMPARE(navTabFromName(navTabName(tab)), tab);
}

void TestHomeShell::destinationsInOrder()
{
    const QList<NavDestination> destinations = navDestinations();
    QCOMPARE(destinations.size(), 5);
    QStringList labels;
    for (const NavDestination &d : destinations) {
        labels.append(d.label);
        QVERIFY(!d.icon.isNull());
    }
    QCOMPARE(labels, (QStringList{QStringLiteral("History"), QStringLiteral("Directories"), QStringLiteral("Home"),
                                  QStringLiteral("Company"), QStringLiteral("Settings")}));
    QCOMPARE(navTabLabel(NavTab::History), QStringLiteral("History"));
    const test::ScopedLanguage russian(QStringLiteral("ru"));
    QCOMPARE(navTabLabel(NavTab::Home), QString::fromUtf8("Главная"));
}

void TestHomeShell::tabKeepsStateAcrossSwitches()
{
    HomeShell shell(NavTab::History, scrollingTab);
    shell.resize(800, 600);
    shell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shell));
    auto *history = qobject_cast<QScrollArea *>(shell.tabScreen(NavTab::History));
    QVERIFY(history);
    QVERIFY(history->isVisible());
    history->verticalScrollBar()->setValue(900);

    shell.selectTab(NavTab::Company);
    QVERIFY(!history->isVisible());
    QVERIFY(shell.tabScreen(NavTab::Company)->isVisible());
    shell.selectTab(NavTab::History);
    QCOMPARE(shell.tabScreen(NavTab::History), history); // the same screen, not rebuilt
    QVERIFY(history->isVisible());
    QCOMPARE(history->verticalScrollBar()->value(), 900);
}

void TestHomeShell::choosingTabFromBar()
{
    HomeShell shell(NavTab::Home, scrollingTab);
    shell.resize(500, 600);
    shell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shell));
    QVERIFY(shell.showsBottomBar());
    QSignalSpy changes(&shell, &HomeShell::selectedTabChanged);
    auto *bar = shell.findChild<QWidget *>(QStringLiteral("homeShellBottomBar"));
    bar->findChild<QToolButton *>(QStringLiteral("navTab_directories"))->click();
    QCOMPARE(shell.selectedTab(), NavTab::Directories);
    QCOMPARE(changes.size(), 1);
    QVERIFY(shell.tabScreen(NavTab::Directories)->isVisible());
    // The rail's button follows, ready for a wider window.
    auto *rail = shell.findChild<QWidget *>(QStringLiteral("homeShellRail"));
    QVERIFY(rail->findChild<QToolButton *>(QStringLiteral("navTab_directories"))->isChecked());
}

QTEST_MAIN(TestHomeShell)
#include "test_home_shell.moc"
