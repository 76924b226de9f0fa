/*
 * Tests how a router turns a location into a shown screen: matching, guard redirects, parsed
 * arguments, identities, the stack of pushed screens, the ways back and the keyboard focus. Tests
 * of the application's own routes build a Router from appTable(), which draws on one
 * AppComposition kept for the whole run; tests of bare router behaviour fill a small RouteTable
 * with plain widgets. Either way a location goes in through go(), push() or goInHomeShell(), the
 * guard may send it elsewhere, and the test reads the outcome back from the router or from the
 * focused widget. The focus tests need the window shown and active before they ask where the focus
 * is.
 */
#include "app/app_routes.h"
#include "core/navigation/home_shell.h"
#include "core/routing/router.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/kelmor_app_bar.h"
#include "features/directories/presentation/directory_edit_screen.h"
#include "features/directories/application/directory_list_model.h"
#include "features/directories/presentation/directory_list_screen.h"
#include "features/documents/presentation/document_block_edit_screen.h"
#include "features/documents/application/document_history_model.h"
#include "features/documents/presentation/document_edit_screen.h"
#include "features/documents/presentation/document_type_select_screen.h"
#include "features/documents/presentation/documents_history_screen.h"
#include "features/documents/presentation/ordered_child_list_screen.h"
#include "features/documents/presentation/photo_group_screen.h"
#include "features/documents/presentation/photo_viewer_screen.h"
#include "features/excel/presentation/import_preview_screen.h"
#include "features/security/auth_session_redirect.h"
#include "features/sync/data/sync_session_gate.h"
#include "features/sync/presentation/join_company_screen.h"
#include "features/sync/presentation/pending_memberships_argument.h"
#include "features/work_order/presentation/work_order_items_screen.h"
#include "support/app_composition.h"
#include "support/await_task.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kelmor;

namespace {

// The sign-in guard over fixed flags.
Router::Redirect guardWith(std::optional<bool> hasSession, std::optional<bool> mustChangePassword)
{
    // The flags are captured by copy, so the guard stays valid after this function returns.
    // authSessionRedirect takes the password flag before the session flag, the reverse of the
    // parameters here; both have the same type, so a swap would still compile.
    return [=](const QString &path) { return authSessionRedirect(path, mustChangePassword, hasSession); };
}

// The guard for tests that are about something else: with a session and no pending password change
// it lets the application's screens through.
Router::Redirect signedIn()
{
    return guardWith(true, false);
}

// The class of the shown screen, without the namespace.
QString screenName(const Router &router)
{
    // With no screen the name is empty, so a comparison fails with a readable message instead of a
    // null access.
    QWidget *screen = router.currentScreen();
    if (!screen)
        return QString();
    // Takes the part after the last "::", so "kelmor::SplashScreen" gives "SplashScreen"; a class
    // outside a namespace has no separator and comes back whole.
    return QString::fromLatin1(screen->metaObject()->className()).section(QStringLiteral("::"), -1);
}

// Null when the shown screen is of another class. shownArgument() uses the result without a check,
// so a data row must pair an argument with a location whose screen has it.
template <typename Screen>
Screen *shown(const Router &router)
{
    return qobject_cast<Screen *>(router.currentScreen());
}

// What the shown screen was built with, as the screen tells it: `what` names the
// argument; an invalid value when the screen has none.
QVariant shownArgument(Router &router, const QString &what)
{
    QWidget *screen = router.currentScreen();
    if (what == QLatin1String("documentId"))
        return shown<DocumentEditScreen>(router)->documentId();
    if (what == QLatin1String("table"))
        return shown<DirectoryListScreen>(router)->table();
    // The from-preview flag is read by its effect, the route the back arrow falls back to:
    // "/documents/X/preview" with the flag, "/documents/X/edit" without it.
    if (what == QLatin1String("listFallback"))
        return shown<OrderedChildListScreen>(router)->appBar()->fallbackRoute();
    // Two screens carry a photo group: the group's list and the viewer of one photo. The list is
    // tried first; if the cast fails, the screen must be the viewer.
    if (what == QLatin1String("defectId") || what == QLatin1String("stageId")) {
        PhotoGroupRef group;
        if (auto *groupScreen = shown<PhotoGroupScreen>(router))
            group = groupScreen->group();
        else
            group = shown<PhotoViewerScreen>(router)->group();
        const std::optional<QString> id = what == QLatin1String("defectId") ? group.defectId : group.stageId;
        // An absent id becomes an invalid QVariant and not an empty string, because
        // parsedArguments() tells the two apart by isValid().
        return id ? QVariant(*id) : QVariant();
    }
    // Enum values are turned into their stored text, here and for the kind and the import type
    // below, so that data rows can give the expected value as a plain string.
    if (what == QLatin1String("block"))
        return documentBlockStorage(shown<DocumentBlockEditScreen>(router)->block());
    if (what == QLatin1String("kind"))
        return workOrderLineKindKey(shown<WorkOrderItemsScreen>(router)->kind());
    if (what == QLatin1String("type"))
        return excelDataTypeStorage(shown<ImportPreviewScreen>(router)->type());
    if (what == QLatin1String("id") || what == QLatin1String("clientId")) {
        const DirectoryFormParams &params = shown<DirectoryEditScreen>(router)->params();
        const std::optional<QString> value = what == QLatin1String("id") ? params.id : params.clientId;
        return value ? QVariant(*value) : QVariant();
    }
    if (what == QLatin1String("embedded"))
        return screen->property("embedded");
    if (what == QLatin1String("code")) {
        // The chip shows a label, then ": ", then the code. The section runs from the second part
        // to the end, so a code that itself contained ": " would still come back whole.
        const QString chip = screen->findChild<QLabel *>(QStringLiteral("errorCodeChip"))->text();
        return chip.section(QStringLiteral(": "), 1);
    }
    // The count stands for the list: the rows only need to know that a location alone brings no
    // memberships. The list itself travels beside the location, as pushPopAndExtra() shows.
    if (what == QLatin1String("memberships"))
        return int(shown<JoinCompanyScreen>(router)->pending().size());
    // A new argument name needs its own branch above; without one it ends here and reads as an
    // absent argument.
    return QVariant();
}

// Recognises the error page by object names and by its two texts together, so renaming an object
// or rewording the page makes the tests that expect this page fail.
bool showsNotFound(const Router &router)
{
    QWidget *screen = router.currentScreen();
    if (!screen || screen->objectName() != QLatin1String("NotFoundPage"))
        return false;
    auto *title = screen->findChild<QLabel *>(QStringLiteral("notFoundTitle"));
    auto *home = screen->findChild<QPushButton *>(QStringLiteral("notFoundHome"));
    return title && title->text() == QLatin1String("Page Not Found") && home && home->text() == QLatin1String("Home");
}

// A screen that places the focus itself when it is shown, as the sign-in screen does.
class FocusingScreen : public QWidget {
public:
    // Takes the object name of the widget to focus, not a pointer: the route's factory adds the
    // children after this constructor has run.
    explicit FocusingScreen(QString target) : m_target(std::move(target)) {}

protected:
    void showEvent(QShowEvent *event) override
    {
        // The base class handles the event first, then the child is looked up, by which time the
        // factory has filled the screen. If no child has the name, the focus is left alone.
        QWidget::showEvent(event);
        if (auto *target = findChild<QWidget *>(m_target))
            target->setFocus();
    }

private:
    QString m_target;
};

} // namespace

// Qt Test runs the private slots in the order declared here and feeds each test from the slot of
// the same name ending in "_data", once per row. Each test builds its own Router, so no stack or
// screen passes from one to the next; the composition and its database are shared.
class TestRouter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void everyPatternReachesItsOwnRoute();
    void unmatchedLocationShowsErrorPage_data();
    void unmatchedLocationShowsErrorPage();
    void guard_data();
    void guard();
    void freshGateLeadsToSplash();
    void redirectLimit_data();
    void redirectLimit();
    void parsedArguments_data();
    void parsedArguments();
    void preselectedTypeIsCreated_data();
    void preselectedTypeIsCreated();
    void identities_data();
    void identities();
    void dashboardTab_data();
    void dashboardTab();
    void sameIdentityKeepsScreen();
    void replacingLandsInTheHomeShell_data();
    void replacingLandsInTheHomeShell();
    void pushPopAndExtra();
    void setFactoryReplacesScreen();
    void aScreenBelowDoesNotTakeTheStartFocus();
    void backKeysPop_data();
    void backKeysPop();
    void backWithNothingToPopStays();
    void searchFieldsClearBeforeEscGoesBack_data();
    void searchFieldsClearBeforeEscGoesBack();
    void screensLeadBack_data();
    void screensLeadBack();
    void returnClicksTheFocusedButton_data();
    void returnClicksTheFocusedButton();
    void aShownScreenHasTheFocus_data();
    void aShownScreenHasTheFocus();
    void backReturnsTheFocusWhereItWas();

private:
    // Builds a new table at each call, so a test may change its own table, as
    // setFactoryReplacesScreen() does, without touching the others.
    RouteTable appTable() { return appRouteTable(m_app->providers); }

    // Shared by all tests and rows: a document that one test creates is still in the database for
    // those that follow.
    std::unique_ptr<test::AppComposition> m_app;
};

void TestRouter::initTestCase()
{
    m_app = std::make_unique<test::AppComposition>();
}

void TestRouter::cleanup()
{
    // Runs after every test and every data row, when the test's local Router is already gone.
    // Waiting here keeps work that its screens began from running into the next row.
    QVERIFY(m_app->settle());
}

void TestRouter::cleanupTestCase()
{
    m_app.reset();
}

// Opens a location made from each pattern and checks that this very pattern took it, which catches
// a route hidden by another one that also fits the location.
void TestRouter::everyPatternReachesItsOwnRoute()
{
    const RouteTable table = appTable();
    // The total is fixed on purpose: whoever adds or removes a route must change it here, and the
    // loop below covers a new route without further work.
    QCOMPARE(table.size(), 59);
    Router router(table, signedIn());
    // Matches a parameter name inside a pattern; with "p1" put in its place, "/documents/:id/edit"
    // becomes "/documents/p1/edit".
    static const QRegularExpression parameter(QStringLiteral(":[A-Za-z]+"));
    // These two patterns have no screen of their own and send the user on, so the match would name
    // the target's pattern. guard() and replacingLandsInTheHomeShell() follow them instead.
    const QStringList redirects{QStringLiteral("/auth/companies"), QStringLiteral("/auth/companies/add")};
    for (const QString &pattern : table.patterns()) {
        if (redirects.contains(pattern))
            continue;
        QString location = pattern;
        location.replace(parameter, QStringLiteral("p1"));
        router.go(location);
        const auto match = router.currentMatch();
        QVERIFY2(match, qPrintable(location));
        QCOMPARE(match->pattern, pattern);
        QVERIFY(router.currentScreen());
    }
}

void TestRouter::unmatchedLocationShowsErrorPage_data()
{
    QTest::addColumn<QString>("location");
    QTest::newRow("unknown") << "/nowhere";
    // Other document types have such a direct link, listed in preselectedTypeIsCreated_data();
    // this one has none and must not be taken by a more general pattern.
    QTest::newRow("no preselected work completion act") << "/documents/new/work-completion-act";
    // The location fits the beginning of "/documents/:id/edit", but a pattern has to cover the
    // whole path.
    QTest::newRow("route prefix only") << "/documents/abc";
    // Between the two slashes lies an empty segment, and an empty segment does not count as a
    // value for ":id".
    QTest::newRow("empty path parameter") << "/documents//edit";
}

void TestRouter::unmatchedLocationShowsErrorPage()
{
    QFETCH(QString, location);
    Router router(appTable(), signedIn());
    router.go(location);
    QVERIFY(showsNotFound(router));
    // The error page keeps the location that failed and is not itself a redirect to another
    // address.
    QCOMPARE(router.currentLocation(), location);

    // The Home button leads to "/", which the guard lets stand for a signed-in user and which
    // shows the splash screen.
    router.currentScreen()->findChild<QPushButton *>(QStringLiteral("notFoundHome"))->click();
    QCOMPARE(router.currentLocation(), QStringLiteral("/"));
    QCOMPARE(screenName(router), QStringLiteral("SplashScreen"));
}

void TestRouter::guard_data()
{
    QTest::addColumn<bool>("hasSession");
    QTest::addColumn<bool>("mustChangePassword");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("expectedLocation");
    QTest::addColumn<QString>("expectedScreen");

    QTest::newRow("no session: join") << false << false << "/auth/join"
                                      << "/auth/welcome"
                                      << "AccountWelcomeScreen";
    // The route would redirect by itself, but without a session the guard's answer decides and the
    // user ends on the welcome screen.
    QTest::newRow("no session: redirect-only route") << false << false << "/auth/companies"
                                                     << "/auth/welcome"
                                                     << "AccountWelcomeScreen";
    // The query does not stop the path from being recognised as open, and it stays in the
    // location.
    QTest::newRow("no session: error log with query") << false << false << "/settings/error-log?x=1"
                                                      << "/settings/error-log?x=1"
                                                      << "ErrorLogScreen";
    QTest::newRow("no session: start-up error") << false << false << "/startup-error?code=db"
                                                << "/startup-error?code=db"
                                                << "StartupErrorScreen";
    // A location that is only a query has an empty path, which is treated as "/". The location is
    // kept as given and not rewritten to "/?a=1".
    QTest::newRow("no session: empty path is the splash") << false << false << "?a=1"
                                                          << "?a=1"
                                                          << "SplashScreen";
    QTest::newRow("password change: dashboard") << true << true << "/dashboard"
                                                << "/auth/change-password"
                                                << "AccountChangePasswordScreen";
    // The welcome screen stays reachable while a password change is due; the dashboard in the row
    // above does not.
    QTest::newRow("password change: welcome stays") << true << true << "/auth/welcome"
                                                    << "/auth/welcome"
                                                    << "AccountWelcomeScreen";
    // With a session the guard steps aside and the route's own redirect is followed to its target,
    // whose location is the one reported.
    QTest::newRow("session: add company") << true << false << "/auth/companies/add"
                                          << "/settings/companies/new"
                                          << "CompanyEditScreen";
    // A trailing slash still matches the route, and the location keeps it.
    QTest::newRow("session: trailing slash") << true << false << "/settings/"
                                             << "/settings/"
                                             << "SettingsScreen";
    // An open path below a closed one: registration passes without a session, while its parent
    // "/settings/sync" in the next row is sent to the welcome screen. Neither takes its access
    // from the other.
    QTest::newRow("no session: organisation registration") << false << false << "/settings/sync/register"
                                                           << "/settings/sync/register"
                                                           << "RegisterOrganizationScreen";
    QTest::newRow("no session: sync settings") << false << false << "/settings/sync"
                                               << "/auth/welcome"
                                               << "AccountWelcomeScreen";
}

void TestRouter::guard()
{
    QFETCH(bool, hasSession);
    QFETCH(bool, mustChangePassword);
    QFETCH(QString, location);
    QFETCH(QString, expectedLocation);
    QFETCH(QString, expectedScreen);

    // The flags arrive as definite true or false. The state in which nothing is known yet is
    // covered by freshGateLeadsToSplash().
    Router router(appTable(), guardWith(hasSession, mustChangePassword));
    router.go(location);
    QCOMPARE(router.currentLocation(), expectedLocation);
    QCOMPARE(screenName(router), expectedScreen);
}

// Not knowing whether there is a session differs from knowing there is none: the first leads to
// the splash at "/", the second, as the rows of guard() show, to "/auth/welcome".
void TestRouter::freshGateLeadsToSplash()
{
    // A gate that was never refreshed knows nothing yet: only the open paths pass.
    SyncSessionGate gate;
    // The gate is declared before the router and so outlives it, which matters to a guard that may
    // ask the gate at each navigation.
    Router router(appTable(), sessionGuard(gate));
    router.go(QStringLiteral("/documents/history"));
    QCOMPARE(router.currentLocation(), QStringLiteral("/"));
    router.go(QStringLiteral("/settings/error-log"));
    QCOMPARE(screenName(router), QStringLiteral("ErrorLogScreen"));
}

// The rows sit on both sides of the limit: five redirects in a row are still followed, the sixth
// is refused. A chain of 1000 stands for a loop, since the router gives up long before its end.
void TestRouter::redirectLimit_data()
{
    QTest::addColumn<int>("chainLength");
    QTest::addColumn<bool>("reachesEnd");
    QTest::newRow("five redirects") << 5 << true;
    QTest::newRow("six redirects") << 6 << false;
    QTest::newRow("endless loop") << 1000 << false;
}

void TestRouter::redirectLimit()
{
    QFETCH(int, chainLength);
    QFETCH(bool, reachesEnd);

    RouteTable table;
    table.add(QStringLiteral("/step/:n"), [](const RouteMatch &m, Navigator &) {
        auto *w = new QWidget;
        // The screen carries the step it was built for, so the test can tell at which step the
        // chain came to rest.
        w->setProperty("screen", m.param(QStringLiteral("n")));
        return w;
    });
    int calls = 0;
    // The guard sends step n to step n + 1 until chainLength is reached, then returns nothing,
    // which lets the location stand. It also counts its calls through a reference, so the counter
    // is declared before the router.
    Router router(table, [&](const QString &path) -> std::optional<QString> {
        ++calls;
        // Splitting "/step/3" at the slashes gives an empty part, "step" and "3", so the number is
        // part 2.
        const int step = path.section(QLatin1Char('/'), 2).toInt();
        if (step < chainLength)
            return QStringLiteral("/step/%1").arg(step + 1);
        return std::nullopt;
    });
    router.go(QStringLiteral("/step/0"));
    if (reachesEnd) {
        QCOMPARE(router.currentScreen()->property("screen").toString(), QString::number(chainLength));
    } else {
        QVERIFY(showsNotFound(router));
        // The guard is asked once for the first location and once after each permitted redirect.
        // With a limit of five that makes six calls, and the sixth answer is the redirect that is
        // refused; even the chain of 1000 stops there.
        QCOMPARE(calls, Router::kRedirectLimit + 1);
    }
}

void TestRouter::parsedArguments_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("decoded path parameter") << "/documents/a%20b/edit"
                                            << "documentId" << QVariant("a b");
    // The path is cut into segments before the percent codes are decoded. In the other order
    // "a%2Fb" would become two segments and the route would not match.
    QTest::newRow("encoded slash stays in its segment") << "/directory/a%2Fb"
                                                        << "table" << QVariant("a/b");
    QTest::newRow("preview flag") << "/documents/X/defects?from=preview"
                                  << "listFallback" << QVariant("/documents/X/preview");
    QTest::newRow("preview flag is case-sensitive") << "/documents/X/defects?from=Preview"
                                                    << "listFallback" << QVariant("/documents/X/edit");
    // The key is present but its value is empty, which counts as no preview, just like a missing
    // key.
    QTest::newRow("empty from") << "/documents/X/defects?from="
                                << "listFallback" << QVariant("/documents/X/edit");
    QTest::newRow("missing query is absent") << "/documents/X/photos"
                                             << "defectId" << QVariant();
    // An empty value gives the same result as the missing key in the row above: no defect, rather
    // than a defect whose id is the empty string.
    QTest::newRow("empty query names no defect") << "/documents/X/photos?defectId="
                                                 << "defectId" << QVariant();
    QTest::newRow("query") << "/documents/X/photos?defectId=d1"
                           << "defectId" << QVariant("d1");
    QTest::newRow("decoded query") << "/documents/X/photos/P?stageId=s%201"
                                   << "stageId" << QVariant("s 1");
    // An unknown word in the path does not lead to the error page; the editor opens on a fallback
    // block. Kinds and import types further down behave alike.
    QTest::newRow("unknown block") << "/documents/X/block/bogus"
                                   << "block" << QVariant("inspectionBasis");
    QTest::newRow("known block") << "/documents/X/block/agreement"
                                 << "block" << QVariant("agreement");
    QTest::newRow("unknown kind") << "/documents/X/work-order/items/nails"
                                  << "kind" << QVariant("operations");
    QTest::newRow("known kind") << "/documents/X/work-order/items/cost"
                                << "kind" << QVariant("cost");
    QTest::newRow("unknown import type") << "/excel/import/cars"
                                         << "type" << QVariant("clients");
    QTest::newRow("known import type") << "/excel/import/defects_report"
                                       << "type" << QVariant("defects_report");
    // One location, two rows: the form for a new row has no id of its own, while the client id
    // from the query does reach it.
    QTest::newRow("new directory row has no id") << "/directory/clients/new?clientId=c1"
                                                 << "id" << QVariant();
    QTest::newRow("directory return query") << "/directory/clients/new?clientId=c1"
                                            << "clientId" << QVariant("c1");
    QTest::newRow("directory row id") << "/directory/clients/r%201/edit"
                                      << "id" << QVariant("r 1");
    // The expected value is a valid false. Should the screen lose the property, the value read
    // would be invalid and the row would fail.
    QTest::newRow("not embedded") << "/settings/companies"
                                  << "embedded" << QVariant(false);
    QTest::newRow("start-up error code") << "/startup-error?code=db_open"
                                         << "code" << QVariant("db_open");
    QTest::newRow("join without memberships") << "/auth/join"
                                              << "memberships" << QVariant(0);
}

// The screens are built from what the location says: path parameters decoded, query
// values absent unless given, the from-preview flag only for "from=preview", unknown
// blocks, kinds and import types read as their fallbacks.
void TestRouter::parsedArguments()
{
    QFETCH(QString, location);
    QFETCH(QString, argument);
    QFETCH(QVariant, expected);

    Router router(appTable(), signedIn());
    router.go(location);
    QVERIFY(router.currentScreen());
    const QVariant actual = shownArgument(router, argument);
    // Validity is compared first because an invalid QVariant also turns into an empty string; the
    // text alone could not tell an absent argument from an empty one.
    QCOMPARE(actual.isValid(), expected.isValid());
    // Values are compared as text, so a number or a flag from the screen can be checked against a
    // row without matching its type exactly.
    if (expected.isValid())
        QCOMPARE(actual.toString(), expected.toString());
}

// The link spells the type with hyphens and the database stores it with underscores, so each row
// gives both forms.
void TestRouter::preselectedTypeIsCreated_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("type");
    QTest::newRow("defect report") << "/documents/new/defect-report"
                                   << "defect_report";
    QTest::newRow("inspection act") << "/documents/new/inspection-act"
                                    << "inspection_act";
    QTest::newRow("work order") << "/documents/new/work-order"
                                << "work_order";
}

// A direct link to a type creates a document of it and opens its overview; without a
// type the choice is offered.
void TestRouter::preselectedTypeIsCreated()
{
    QFETCH(QString, location);
    QFETCH(QString, type);

    Router router(appTable(), signedIn());
    router.go(QStringLiteral("/documents/new"));
    QVERIFY(!shown<DocumentTypeSelectScreen>(router)->tiles().isEmpty());

    router.go(location);
    // The direct link first shows the same choice screen as the bare route. The document is
    // created from there, and the router moves on when that is done.
    QCOMPARE(screenName(router), QStringLiteral("DocumentTypeSelectScreen"));
    // Creating the document is not finished when go() returns, so the pattern is polled for up to
    // 20 seconds. A moment without a match reads as an empty pattern and simply keeps the wait
    // going.
    QTRY_COMPARE_WITH_TIMEOUT(router.currentMatch() ? router.currentMatch()->pattern : QString(),
                              QStringLiteral("/documents/:id/edit"), 20'000);
    const QString id = router.currentMatch()->param(QStringLiteral("id"));
    // The id comes from the new location, so the query proves that the opened document is really
    // stored, and with the type the link named.
    const QVariant stored = test::await(m_app->db.run([id](SqlConnection &c) {
        return c.scalar(QStringLiteral("SELECT document_type FROM documents WHERE id = ?"), {id});
    }));
    QCOMPARE(stored.toString(), type);
}

// An identity is built from the values as parsed, not from the raw text: the block "bogus" gives
// the same identity as its fallback "inspectionBasis". An empty identity means that the route
// defines none.
void TestRouter::identities_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("identity");
    QTest::newRow("unknown block") << "/documents/X/block/bogus"
                                   << "block-X-inspectionBasis";
    QTest::newRow("work-order block") << "/documents/X/work-order/block/workOrderNote"
                                      << "wo-block-X-workOrderNote";
    QTest::newRow("unknown kind") << "/documents/X/work-order/items/nails"
                                  << "wo-items-X-operations";
    QTest::newRow("new item") << "/documents/X/work-order/items/periods/new"
                              << "wo-item-new-X-periods";
    QTest::newRow("edit item") << "/documents/X/work-order/items/materials/I7/edit"
                               << "wo-item-edit-X-materials-I7";
    // The dashboard's identity is just the name of its tab; sameIdentityKeepsScreen() relies on
    // this.
    QTest::newRow("dashboard") << "/dashboard?tab=company"
                               << "company";
    QTest::newRow("no identity") << "/documents/X/edit"
                                 << "";
}

void TestRouter::identities()
{
    QFETCH(QString, location);
    QFETCH(QString, identity);
    Router router(appTable(), signedIn());
    router.go(location);
    QCOMPARE(router.currentIdentity(), identity);
}

// Tab names are compared exactly, in lower case. "History" with a capital, an unknown name and a
// missing tab all open the home tab.
void TestRouter::dashboardTab_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<NavTab>("tab");
    QTest::newRow("no tab") << "/dashboard" << NavTab::Home;
    QTest::newRow("capitalised name") << "/dashboard?tab=History" << NavTab::Home;
    QTest::newRow("unknown name") << "/dashboard?tab=reports" << NavTab::Home;
    QTest::newRow("settings") << "/dashboard?tab=settings" << NavTab::Settings;
    QTest::newRow("history") << "/dashboard?tab=history" << NavTab::History;
}

void TestRouter::dashboardTab()
{
    QFETCH(QString, location);
    QFETCH(NavTab, tab);
    Router router(appTable(), signedIn());
    router.go(location);
    auto *shell = qobject_cast<HomeShell *>(router.currentScreen());
    QVERIFY(shell);
    QCOMPARE(shell->selectedTab(), tab);
}

void TestRouter::sameIdentityKeepsScreen()
{
    Router router(appTable(), signedIn());
    router.go(QStringLiteral("/dashboard?tab=home"));
    auto *shell = qobject_cast<HomeShell *>(router.currentScreen());
    QVERIFY(shell);
    // The user's choice changes the shell but not the router's location or identity, which still
    // stand for the home tab.
    shell->selectTab(NavTab::Company);

    // Same tab by identity: the shell and the user's choice stay.
    router.go(QStringLiteral("/dashboard"));
    QCOMPARE(router.currentScreen(), shell);
    // "/dashboard" without a tab has the identity "home", the same as "?tab=home", so nothing is
    // rebuilt. The company tab stays selected even though the location does not name it.
    QCOMPARE(shell->selectedTab(), NavTab::Company);
    QCOMPARE(router.currentLocation(), QStringLiteral("/dashboard"));
    QCOMPARE(router.count(), 1);

    // Another tab: a fresh shell on that tab.
    router.go(QStringLiteral("/dashboard?tab=settings"));
    auto *fresh = qobject_cast<HomeShell *>(router.currentScreen());
    QVERIFY(fresh);
    QVERIFY(fresh != shell);
    QCOMPARE(fresh->selectedTab(), NavTab::Settings);

    // Another block of the same editor: a fresh screen.
    router.go(QStringLiteral("/documents/X/block/company"));
    // Both locations match the same pattern, but their identities name different blocks, "company"
    // and "client". Keeping the screen would leave the first block's editor under the second one's
    // address.
    QWidget *block = router.currentScreen();
    router.go(QStringLiteral("/documents/X/block/client"));
    QVERIFY(router.currentScreen() != block);
}

void TestRouter::replacingLandsInTheHomeShell_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<NavTab>("tab");
    QTest::addColumn<QString>("over"); // the screen over the shell, empty when the tab shows it
    QTest::newRow("history") << "/documents/history" << NavTab::History << "";
    QTest::newRow("directory menu") << "/settings/directories" << NavTab::Directories << "";
    QTest::newRow("company list") << "/settings/companies" << NavTab::Company << "";
    // The old route's redirect is followed before the tab is chosen, so this row ends exactly like
    // the one above.
    QTest::newRow("company list by its old route") << "/auth/companies" << NavTab::Company << "";
    QTest::newRow("settings") << "/settings" << NavTab::Settings << "";
    // A single directory's list is not a tab's own screen. It goes over the shell, and the tab
    // below is the one it would have been opened from.
    QTest::newRow("directory list") << "/directory/equipment" << NavTab::Directories << "DirectoryListScreen";
}

// A replacing navigation that lands in the home shell shows a tab's screen as that tab and
// puts a list opened from a tab over the shell on that tab; the shell is a fresh one.
void TestRouter::replacingLandsInTheHomeShell()
{
    QFETCH(QString, location);
    QFETCH(NavTab, tab);
    QFETCH(QString, over);
    Router router(appTable(), signedIn());
    // The test starts on the very tab it will land on. By identity the old shell could be kept, so
    // a fresh one afterwards shows that this navigation really replaces it.
    router.go(QStringLiteral("/dashboard?tab=") + navTabName(tab));
    // A QPointer becomes null when the old shell is deleted. With a raw pointer the new shell
    // might be given the same address and the comparison below would fail for no reason.
    const QPointer<QWidget> before = router.currentScreen();
    router.push(QStringLiteral("/documents/d1/edit"));

    router.goInHomeShell(location);
    // The first entry of screens() is the bottom of the stack, where the shell must be whether or
    // not a list lies over it.
    auto *shell = qobject_cast<HomeShell *>(router.screens().constFirst());
    QVERIFY(shell);
    QVERIFY(shell != before.data());
    QCOMPARE(shell->selectedTab(), tab);
    QCOMPARE(router.depth(), over.isEmpty() ? 1 : 2);
    if (over.isEmpty()) {
        // With nothing over the shell the location is the dashboard's with its tab:
        // "/documents/history" becomes "/dashboard?tab=history".
        QCOMPARE(router.currentLocation(), QStringLiteral("/dashboard?tab=") + navTabName(tab));
    } else {
        QCOMPARE(screenName(router), over);
        QCOMPARE(router.currentLocation(), location);
        // Going back from the list uncovers the shell itself, so the user is not left at a dead
        // end.
        router.pop();
        QCOMPARE(router.currentScreen(), shell);
    }
}

void TestRouter::pushPopAndExtra()
{
    Router router(appTable(), signedIn());
    QSignalSpy changes(&router, &Router::locationChanged);
    router.go(QStringLiteral("/settings"));
    QVERIFY(!router.canPop());
    router.pop(); // nothing to pop: stays
    QCOMPARE(router.currentLocation(), QStringLiteral("/settings"));

    // The memberships are passed beside the location, which says nothing of them; the screen must
    // receive both.
    router.push(QStringLiteral("/auth/join"),
                pendingMembershipsArgument({{QStringLiteral("ООО «Ромашка»"), QStringLiteral("Инженер")},
                                            {QStringLiteral("ООО «Лютик»"), QStringLiteral("Менеджер")}}));
    QVERIFY(router.canPop());
    QCOMPARE(router.depth(), 2);
    QCOMPARE(shown<JoinCompanyScreen>(router)->pending().size(), 2);

    // An unmatched location takes its place on the stack like a real screen and is popped like
    // one.
    router.push(QStringLiteral("/nowhere"));
    QVERIFY(showsNotFound(router));
    QCOMPARE(router.depth(), 3);

    router.pop();
    router.pop();
    QCOMPARE(router.currentLocation(), QStringLiteral("/settings"));
    QCOMPARE(screenName(router), QStringLiteral("SettingsScreen"));
    QVERIFY(!router.canPop());
    // One signal for each real change: go, push, push, pop, pop make five. The earlier pop() with
    // nothing to pop adds none.
    QCOMPARE(changes.size(), 5);
    QCOMPARE(changes.last().first().toString(), QStringLiteral("/settings"));

    router.push(QStringLiteral("/review"));
    // go() drops the whole stack, here two screens, and leaves one. count() is checked as well as
    // depth(), so the replaced screens must also be gone from the container at once.
    router.go(QStringLiteral("/excel"));
    QCOMPARE(router.depth(), 1);
    QCOMPARE(router.count(), 1);
}

void TestRouter::setFactoryReplacesScreen()
{
    RouteTable table = appTable();
    // The factory is changed before the router receives the table. The pattern stays the same, and
    // the query value still reaches the new factory.
    QVERIFY(table.setFactory(QStringLiteral("/startup-error"), [](const RouteMatch &m, Navigator &) {
        auto *w = new QWidget;
        w->setProperty("screen", QStringLiteral("real:") + m.queryValue(QStringLiteral("code")).value_or(QString()));
        return w;
    }));
    // The return value tells whether a screen factory was replaced: not for an unknown pattern,
    // and not for a route that only redirects.
    QVERIFY(!table.setFactory(QStringLiteral("/no-such-route"), {}));
    QVERIFY(!table.setFactory(QStringLiteral("/auth/companies"), {}));
    // Without a session the start-up error is still an open path, so the guard does not interfere
    // with the replaced screen.
    Router router(table, guardWith(false, false));
    router.go(QStringLiteral("/startup-error?code=x"));
    QCOMPARE(router.currentScreen()->property("screen").toString(), QStringLiteral("real:x"));
}

void TestRouter::aScreenBelowDoesNotTakeTheStartFocus()
{
    RouteTable table;
    for (const QString &path : {QStringLiteral("/below"), QStringLiteral("/top")}) {
        table.add(path, [path](const RouteMatch &, Navigator &) {
            auto *w = new QWidget;
            auto *layout = new QVBoxLayout(w);
            for (const QString &name : {QStringLiteral("first"), QStringLiteral("second")}) {
                auto *edit = new QLineEdit(w);
                // Names carry the screen they belong to: "/below" and "first" give "below-first".
                // A single name then tells both the screen and the field that got the focus.
                edit->setObjectName(path.mid(1) + QLatin1Char('-') + name);
                layout->addWidget(edit);
            }
            return w;
        });
    }
    Router router(std::move(table), Router::Redirect{});
    router.go(QStringLiteral("/below"));
    router.push(QStringLiteral("/top"));
    // Both screens give focus while the window is still hidden, the one below last, as a
    // screen does whose read ends after the one above it was shown.
    router.currentScreen()->findChild<QLineEdit *>(QStringLiteral("top-second"))->setFocus();
    // widget(0) is the screen below. Qt remembers the last widget that asked for the focus in a
    // hidden window and would give it the focus on activation, so the router has to keep this
    // request from winning.
    router.widget(0)->findChild<QLineEdit *>(QStringLiteral("below-first"))->setFocus();
    router.show();
    QVERIFY(QTest::qWaitForWindowActive(&router));
    // The focus arrives with the window's activation, which may come slightly later, so the test
    // waits for any focus first and then checks whose it is.
    QTRY_VERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("top-second"));
}

void TestRouter::backKeysPop_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("Esc") << "esc";
    QTest::newRow("Alt+Left") << "alt-left";
    QTest::newRow("mouse back button") << "mouse";
}

void TestRouter::backKeysPop()
{
    QFETCH(QString, input);
    RouteTable table;
    for (const QString &path : {QStringLiteral("/a"), QStringLiteral("/b")}) {
        table.add(path, [](const RouteMatch &, Navigator &) {
            auto *w = new QWidget;
            // The input is sent to a text field inside the screen and not to the router itself, so
            // the test covers a back key that arrives while the user is typing.
            auto *edit = new QLineEdit(w);
            edit->setObjectName(QStringLiteral("field"));
            return w;
        });
    }
    Router router(table, {});
    router.resize(400, 300);
    router.show();
    router.go(QStringLiteral("/a"));
    router.push(QStringLiteral("/b"));
    auto *field = router.currentScreen()->findChild<QLineEdit *>(QStringLiteral("field"));
    QVERIFY(field);

    if (input == QLatin1String("esc"))
        QTest::keyClick(field, Qt::Key_Escape);
    else if (input == QLatin1String("alt-left"))
        QTest::keyClick(field, Qt::Key_Left, Qt::AltModifier);
    else
        QTest::mouseClick(field, Qt::BackButton);
    // Checked without waiting: the screen is popped while the event is being delivered.
    QCOMPARE(router.currentLocation(), QStringLiteral("/a"));
}

void TestRouter::backWithNothingToPopStays()
{
    RouteTable table;
    table.add(QStringLiteral("/a"), [](const RouteMatch &, Navigator &) { return new QLineEdit; });
    Router router(table, {});
    router.show();
    router.go(QStringLiteral("/a"));
    // The single screen must survive a back key: popping it would leave the router with nothing to
    // show.
    QTest::keyClick(router.currentScreen(), Qt::Key_Escape);
    QCOMPARE(router.currentLocation(), QStringLiteral("/a"));
    QVERIFY(router.currentScreen());
}

void TestRouter::searchFieldsClearBeforeEscGoesBack_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    const QList<std::pair<const char *, const char *>> searches{{"/documents/history", "historySearch"},
                                                                {"/directory/clients", "directorySearch"}};
    // Two screens by three inputs give six rows, named for example "/directory/clients, esc".
    for (const auto &[location, field] : searches)
        for (const char *input : {"esc", "alt-left", "mouse"})
            QTest::addRow("%s, %s", location, input) << location << field << input;
}

// Esc in a search field with text clears the search and stays; Esc in the empty field,
// Alt+Left and the mouse's back button (with text or without) go back.
void TestRouter::searchFieldsClearBeforeEscGoesBack()
{
    QFETCH(QString, location);
    QFETCH(QString, field);
    QFETCH(QString, input);
    Router router(appTable(), signedIn());
    router.resize(700, 600);
    router.show();
    router.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&router));
    // The dashboard is put below the searched screen, so that going back has somewhere to lead and
    // can be told from staying.
    router.go(QStringLiteral("/dashboard"));
    router.push(location);
    QWidget *screen = router.currentScreen();
    auto *search = screen->findChild<QLineEdit *>(field);
    QVERIFY(search);
    // The query the screen's list filters by.
    const auto query = [screen] {
        if (auto *list = qobject_cast<DirectoryListScreen *>(screen))
            return list->model()->query();
        return qobject_cast<DocumentsHistoryScreen *>(screen)->model()->query();
    };
    search->setFocus();
    QTRY_VERIFY(search->hasFocus());
    QTest::keyClicks(search, QStringLiteral("pump"));
    QCOMPARE(query(), QStringLiteral("pump"));

    if (input == QLatin1String("alt-left")) {
        QTest::keyClick(search, Qt::Key_Left, Qt::AltModifier);
    } else if (input == QLatin1String("mouse")) {
        QTest::mouseClick(search, Qt::BackButton);
    } else {
        // The first Esc is used up by the field: same screen, empty text, no filter, focus kept.
        // The second finds the field empty and goes back.
        QTest::keyClick(search, Qt::Key_Escape);
        QCOMPARE(router.currentScreen(), screen);
        QVERIFY(search->text().isEmpty());
        QVERIFY(query().isEmpty());
        QVERIFY(search->hasFocus());
        QTest::keyClick(search, Qt::Key_Escape);
    }
    QCOMPARE(router.currentLocation(), QStringLiteral("/dashboard"));
}

void TestRouter::screensLeadBack_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("pushed");
    // Five inputs by two ways of opening give ten rows. The way matters because replacing the
    // stack leaves nothing to pop.
    for (const bool pushed : {false, true}) {
        const char *how = pushed ? "pushed" : "replacing the stack";
        for (const char *input : {"esc", "alt-left", "mouse", "arrow", "return"})
            QTest::addRow("%s, %s", input, how) << QString::fromLatin1(input) << pushed;
    }
}

// A screen opened from a document is no dead end: its back arrow, Return on the arrow,
// Esc, Alt+Left and the mouse's back button lead back, or to the block it was opened for
// when the stack was replaced.
void TestRouter::screensLeadBack()
{
    QFETCH(QString, input);
    QFETCH(bool, pushed);
    Router router(appTable(), signedIn());
    router.resize(400, 600);
    router.show();
    router.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&router));
    router.go(QStringLiteral("/documents/d1/edit"));
    // The query tells the form where it came from. With the stack replaced it is the sole source
    // of the way back: d1 and client give "/documents/d1/block/client".
    const QString location = QStringLiteral("/directory/clients/new?returnDocumentId=d1&returnBlock=client");
    if (pushed)
        router.push(location);
    else
        router.go(location);
    auto *form = shown<DirectoryEditScreen>(router);
    QVERIFY(form && form->appBar() && form->appBar()->backButton());
    QToolButton *arrow = form->appBar()->backButton();
    QVERIFY(arrow->isVisible());
    // The keys below are sent to the focused widget, so the form must have taken the focus first;
    // otherwise they could go to a null or a foreign widget.
    QTRY_VERIFY(QApplication::focusWidget() && form->isAncestorOf(QApplication::focusWidget()));

    if (input == QLatin1String("return")) {
        arrow->setFocus();
        QTRY_VERIFY(arrow->hasFocus());
    }
    // Read after the arrow may have been focused, so that Return lands on the arrow and not on the
    // form's first field.
    QWidget *focused = QApplication::focusWidget();
    if (input == QLatin1String("esc"))
        QTest::keyClick(focused, Qt::Key_Escape);
    else if (input == QLatin1String("alt-left"))
        QTest::keyClick(focused, Qt::Key_Left, Qt::AltModifier);
    else if (input == QLatin1String("return"))
        QTest::keyClick(focused, Qt::Key_Return);
    else if (input == QLatin1String("mouse"))
        QTest::mouseClick(router.currentScreen(), Qt::BackButton);
    else
        QTest::mouseClick(arrow, Qt::LeftButton);
    // A pushed form uncovers the document screen below it. After go() that screen is gone, and the
    // form falls back to the block named in its query.
    QTRY_COMPARE(router.currentLocation(),
                 pushed ? QStringLiteral("/documents/d1/edit") : QStringLiteral("/documents/d1/block/client"));
}

void TestRouter::returnClicksTheFocusedButton_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("clicks");
    QTest::newRow("push button") << "push" << 1;
    QTest::newRow("tool button") << "tool" << 1;
    // This button has a Return filter of its own besides the router's handling. One key press must
    // not click it twice.
    QTest::newRow("push button with its own Return filter: once") << "own" << 1;
    QTest::newRow("check box keeps Space alone") << "check" << 0;
    QTest::newRow("disabled button") << "disabled" << 0;
}

// Return on a focused button of a screen clicks it, as Space does; Qt alone gives Return
// only to the default buttons of dialogs.
void TestRouter::returnClicksTheFocusedButton()
{
    QFETCH(QString, kind);
    QFETCH(int, clicks);
    RouteTable table;
    table.add(QStringLiteral("/a"), [kind](const RouteMatch &, Navigator &) {
        auto *w = new QWidget;
        auto *layout = new QVBoxLayout(w);
        // A text field stands before the button and takes the starting focus, so the button has it
        // only because the test puts it there.
        layout->addWidget(new QLineEdit(w));
        QAbstractButton *button = nullptr;
        if (kind == QLatin1String("tool"))
            button = new QToolButton(w);
        else if (kind == QLatin1String("check"))
            button = new QCheckBox(QStringLiteral("x"), w);
        else
            button = new QPushButton(QStringLiteral("x"), w);
        if (kind == QLatin1String("own"))
            activateOnReturn(button);
        button->setObjectName(QStringLiteral("button"));
        // One focus policy for all kinds, so the rows differ in how they treat Return and not in
        // whether they accept the focus.
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(button);
        return w;
    });
    Router router(table, {});
    router.show();
    QVERIFY(QTest::qWaitForWindowActive(&router));
    router.go(QStringLiteral("/a"));
    auto *button = router.currentScreen()->findChild<QAbstractButton *>(QStringLiteral("button"));
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    button->setFocus();
    QTRY_VERIFY(button->hasFocus());
    // Disabled only after it got the focus: a widget that is already disabled does not take it,
    // and the wait above would run out.
    if (kind == QLatin1String("disabled"))
        button->setEnabled(false);
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    // Return and the keypad's Enter are sent once each, so a button that reacts has two clicks and
    // one that does not has none.
    QCOMPARE(clicked.size(), clicks * 2);
    QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
    // Return with Ctrl must add nothing, which leaves that combination free for a screen's own
    // use.
    QCOMPARE(clicked.size(), clicks * 2);
}

void TestRouter::aShownScreenHasTheFocus_data()
{
    QTest::addColumn<QStringList>("widgets"); // "edit:name", "button:name", "readonly:name"
    QTest::addColumn<QString>("chosenByScreen");
    QTest::addColumn<QString>("expected");
    // The button and the read-only field come first on the screen but are passed over, since
    // neither accepts typing.
    QTest::newRow("the first text field, past a button")
        << QStringList{"button:action", "readonly:shown", "edit:name", "edit:phone"} << "" << "name";
    // With no editable field the first tab stop counts, and a read-only field is one: "shown" gets
    // the focus ahead of the buttons.
    QTest::newRow("no text field: the first tab stop")
        << QStringList{"readonly:shown", "button:first", "button:second"} << "" << "shown";
    QTest::newRow("the screen's own choice stays") << QStringList{"edit:name", "edit:phone"} << "phone"
                                                   << "phone";
}

// Whatever had the focus on the screen that opened it, a new screen gets it: where the
// screen put it, else in its first text field, else on its first tab stop.
void TestRouter::aShownScreenHasTheFocus()
{
    QFETCH(QStringList, widgets);
    QFETCH(QString, chosenByScreen);
    QFETCH(QString, expected);
    RouteTable table;
    table.add(QStringLiteral("/from"), [](const RouteMatch &, Navigator &) {
        auto *w = new QWidget;
        auto *layout = new QVBoxLayout(w);
        auto *open = new QPushButton(QStringLiteral("open"), w);
        open->setObjectName(QStringLiteral("open"));
        layout->addWidget(open);
        return w;
    });
    table.add(QStringLiteral("/to"), [widgets, chosenByScreen](const RouteMatch &, Navigator &) {
        // The special screen is used only when the row names a choice; otherwise a plain widget
        // leaves the decision to the router.
        QWidget *w = chosenByScreen.isEmpty() ? new QWidget : new FocusingScreen(chosenByScreen);
        auto *layout = new QVBoxLayout(w);
        for (const QString &spec : widgets) {
            // A spec such as "readonly:shown" is split at the colon: "readonly" decides what is
            // built, and "shown" becomes the object name that the row expects.
            const QString kind = spec.section(QLatin1Char(':'), 0, 0);
            QWidget *widget = nullptr;
            if (kind == QLatin1String("button")) {
                widget = new QPushButton(spec, w);
            } else {
                auto *edit = new QLineEdit(w);
                edit->setReadOnly(kind == QLatin1String("readonly"));
                widget = edit;
            }
            widget->setObjectName(spec.section(QLatin1Char(':'), 1));
            layout->addWidget(widget);
        }
        return w;
    });
    // Pushing over a screen and replacing it must give the same focus. Each pass has its own
    // router, so the second does not inherit anything from the first.
    for (const bool pushed : {true, false}) {
        Router router(table, {});
        router.show();
        QVERIFY(QTest::qWaitForWindowActive(&router));
        router.go(QStringLiteral("/from"));
        auto *open = router.currentScreen()->findChild<QPushButton *>(QStringLiteral("open"));
        // The opening button really holds the focus beforehand, so the test also covers taking it
        // away from the earlier screen.
        open->setFocus();
        QTRY_VERIFY(open->hasFocus());
        if (pushed)
            router.push(QStringLiteral("/to"));
        else
            router.go(QStringLiteral("/to"));
        // No waiting here: the new screen must have the focus as soon as push() or go() returns,
        // or the user's first keys would be lost.
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), expected);
    }
}

// Back on the screen below, the focus is where the user left it.
void TestRouter::backReturnsTheFocusWhereItWas()
{
    RouteTable table;
    for (const QString &path : {QStringLiteral("/a"), QStringLiteral("/b")}) {
        table.add(path, [](const RouteMatch &, Navigator &) {
            auto *w = new QWidget;
            auto *layout = new QVBoxLayout(w);
            for (const QString &name : {QStringLiteral("first"), QStringLiteral("second")}) {
                auto *edit = new QLineEdit(w);
                // Both screens use the same names, so a name alone does not tell them apart. That
                // is why the test also asks isAncestorOf() and compares pointers.
                edit->setObjectName(name);
                layout->addWidget(edit);
            }
            return w;
        });
    }
    Router router(table, {});
    router.show();
    QVERIFY(QTest::qWaitForWindowActive(&router));
    router.go(QStringLiteral("/a"));
    QWidget *below = router.currentScreen();
    // The second field is chosen because a newly opened screen would start on the first; only a
    // remembered focus can bring the user back here.
    below->findChild<QLineEdit *>(QStringLiteral("second"))->setFocus();
    router.push(QStringLiteral("/b"));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("first"));
    QVERIFY(router.currentScreen()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(router.currentScreen(), below);
    // The same widget of the same screen is expected, checked by pointer: the screen below was
    // kept alive under the pushed one and not built again.
    QCOMPARE(QApplication::focusWidget(), below->findChild<QLineEdit *>(QStringLiteral("second")));
}

// Supplies main(), which creates the QApplication before the test object. The class is declared in
// a source file, so its generated meta-object code has to be included after it.
QTEST_MAIN(TestRouter)
#include "test_router.moc"
