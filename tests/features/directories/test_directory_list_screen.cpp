// The directory menu and list through the application's router on a real database:
// search, sort, selection mode, bulk delete with a failing row, the administrator rule,
// a failed read and the keyboard.

#include "core/navigation/home_shell.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kelmor_app_bar.h"
#include "directory_screen_fixture.h"
#include "features/directories/application/directory_list_model.h"
#include "features/directories/presentation/directories_menu_screen.h"
#include "features/directories/presentation/directory_list_screen.h"
#include "features/directories/presentation/directory_selection_bar.h"
#include "features/directories/presentation/directory_toolbar.h"
#include "features/sync/application/company_admin_state.h"
#include "support/detached_work.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QScopeGuard>
#include <QToolButton>

using namespace kelmor;
using Fixture = test::DirectoryScreenFixture;

namespace {

// Opens the directory screens through the router, acts on them with clicks, keys and direct calls,
// and checks both the widgets and the rows in the database. Every test builds its own Fixture, so
// router, providers and data start afresh. Rows are saved and altered by SQL before openList(),
// because the list is read when its screen opens. Reading, deleting and journal writing finish
// later than the call that starts them, so the tests poll for the outcome, with kWait as the
// limit. Row numbers given to tapRow() and longPressRow() are positions in the shown order.
constexpr int kWait = Fixture::kWait;

// Goes to the dashboard first so that the list is pushed on top of a page it can go back to.
// Returns null when another screen is shown or loading does not end in time, so callers check the
// pointer before using it. A failed read also ends loading: the error tests get a screen, not
// null.
DirectoryListScreen *openList(Fixture &f, const QString &table)
{
    f.router->go(QStringLiteral("/dashboard"));
    f.router->push(QStringLiteral("/directory/") + table);
    auto *screen = f.shown<DirectoryListScreen>();
    if (!screen || !QTest::qWaitFor([screen] { return !screen->isLoading(); }, kWait))
        return nullptr;
    return screen;
}

QList<QString> shownIds(DirectoryListScreen *screen)
{
    return screen->model()->shownIds();
}

void search(DirectoryListScreen *screen, const QString &text)
{
    // Set as the user's typing would (keyClicks knows no Cyrillic): the field reports it.
    screen->toolbar()->searchField()->setText(text);
}

// Three clients named with Latin letters, so that typed searches reach them.
QStringList seedClients(Fixture &f)
{
    // A braced list is evaluated left to right, so the ids come back as Alpha, Beta, Gamma. That
    // is also the title order: with the default sort and no search, ids[n] is row n. Only Alpha
    // has a tax number.
    return {f.saveRow(QStringLiteral("clients"), {{"client_type", "organization"}, {"name", "Alpha"}, {"inn", "7701"}}),
            f.saveRow(QStringLiteral("clients"), {{"client_type", "organization"}, {"name", "Beta"}}),
            f.saveRow(QStringLiteral("clients"), {{"client_type", "private_person"}, {"name", "Gamma"}})};
}

} // namespace

// The body of a table-driven test runs anew for each data row, with a new Fixture, so a deletion
// or an administrator flag from one row does not reach the next.
class TestDirectoryListScreen : public QObject {
    Q_OBJECT

private slots:
    void menuLeadsToTheFiveLists_data();
    void menuLeadsToTheFiveLists();
    void menuIsTheHomeTabWithoutBackArrow();
    void emptyTableOffersAddWithoutToolbar();
    void searchCountsAndFindsEveryColumn();
    void sortSwitchAndDirection();
    void selectionCountsHiddenIdsAndSelectAllTakesShownRows();
    void bulkDelete_data();
    void bulkDelete();
    void deleteActionFollowsTheAdministratorFlag_data();
    void deleteActionFollowsTheAdministratorFlag();
    void failedReadShowsRetry();
    void unsupportedTableShowsError();
    void excelShortcutsOnlyForImportableTables();
    void toolbarIsOneRowFrom700();
    void keyboard();
    void screensBuildUnderAnAppliedTheme();
};

void TestDirectoryListScreen::menuLeadsToTheFiveLists_data()
{
    // The tile number is an index into tiles(), so these rows also fix the order of the menu.
    QTest::addColumn<int>("tile");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("location");
    QTest::newRow("clients") << 0 << "Клиенты" << "/directory/clients";
    QTest::newRow("equipment") << 1 << "Техника" << "/directory/equipment";
    QTest::newRow("employees") << 2 << "Сотрудники" << "/directory/employees";
    QTest::newRow("defect templates") << 3 << "Типовые дефекты" << "/directory/defect_templates";
    QTest::newRow("parts") << 4 << "Запчасти" << "/directory/parts";
}

void TestDirectoryListScreen::menuLeadsToTheFiveLists()
{
    QFETCH(int, tile);
    QFETCH(QString, title);
    QFETCH(QString, location);
    Fixture f;
    f.router->go(QStringLiteral("/settings/directories"));
    auto *menu = f.shown<DirectoriesMenuScreen>();
    QVERIFY(menu);
    // Opened at its own address the menu has a back button; as a tab of the home shell, in the
    // next test, it has none.
    QVERIFY(menu->appBar()->backButton());
    QCOMPARE(menu->tiles().size(), 5);
    QCOMPARE(menu->tiles().at(tile)->titleLabel()->text(), title);
    QTest::mouseClick(menu->tiles().at(tile), Qt::LeftButton);
    // Compared directly after the click without waiting: the navigation has to happen within the
    // click itself.
    QCOMPARE(f.router->currentLocation(), location);
    auto *list = f.shown<DirectoryListScreen>();
    QVERIFY(list);
    // The list is titled like its tile.
    QCOMPARE(list->appBar()->title(), title);
    // Back returns to the menu it was pushed from.
    list->appBar()->backButton()->click();
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/settings/directories"));
}

void TestDirectoryListScreen::menuIsTheHomeTabWithoutBackArrow()
{
    Fixture f;
    // The same menu class is reached here as a tab, so the current screen is the shell and the
    // menu has to be taken out of it with tabScreen().
    f.router->go(QStringLiteral("/dashboard?tab=directories"));
    auto *shell = f.shown<HomeShell>();
    QVERIFY(shell);
    auto *menu = qobject_cast<DirectoriesMenuScreen *>(shell->tabScreen(NavTab::Directories));
    QVERIFY(menu);
    QVERIFY(!menu->appBar()->backButton());
    QCOMPARE(menu->property("embedded").toBool(), true);
    // The missing back button does not change where the tiles lead.
    QTest::mouseClick(menu->tiles().at(0), Qt::LeftButton);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/directory/clients"));
}

void TestDirectoryListScreen::emptyTableOffersAddWithoutToolbar()
{
    Fixture f;
    auto *screen = openList(f, QStringLiteral("parts"));
    QVERIFY(screen);
    // Empty means that the table has no rows. A search without a hit gives NothingFound instead,
    // and there the toolbar has to stay so that the query can be changed.
    QCOMPARE(screen->body(), DirectoryListScreen::Body::Empty);
    QVERIFY(screen->toolbar()->isHidden());
    QCOMPARE(screen->emptyView()->messageLabel()->text(), QStringLiteral("Пока нет записей"));
    // The button of the empty view opens the form for a new row of the same table.
    screen->emptyView()->actionButton()->click();
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/directory/parts/new"));
}

void TestDirectoryListScreen::searchCountsAndFindsEveryColumn()
{
    Fixture f;
    const QStringList ids = seedClients(f);
    // Only Beta gets a 2019 stamp. The change is made before the list opens, since a later one
    // would not be in the rows already read.
    f.exec(QStringLiteral("UPDATE clients SET updated_at = '2019-06-01T08:00:00.000' WHERE id = ?"), {ids[1]});
    auto *screen = openList(f, QStringLiteral("clients"));
    QVERIFY(screen);
    QCOMPARE(screen->body(), DirectoryListScreen::Body::List);
    DirectoryToolbar *toolbar = screen->toolbar();
    QVERIFY(!toolbar->isHidden());
    // Without a query there is nothing to count, so the counter stays hidden until a search is in
    // force.
    QVERIFY(toolbar->counter()->isHidden());

    search(screen, QStringLiteral("nothing like it"));
    QCOMPARE(screen->body(), DirectoryListScreen::Body::NothingFound);
    QCOMPARE(screen->nothingFoundView()->messageLabel()->text(), QStringLiteral("Ничего не найдено"));
    QVERIFY(!toolbar->counter()->isHidden());
    // Shown rows first, then all rows read.
    QCOMPARE(toolbar->counter()->text(), QStringLiteral("0 / 3"));
    QVERIFY(toolbar->clearAction()->isVisible());

    // Blanks only: every row, no counter, but the clear button.
    search(screen, QStringLiteral("   "));
    QCOMPARE(shownIds(screen).size(), 3);
    // The counter follows the trimmed query and the clear button the raw text, so three blanks
    // hide the one and show the other.
    QVERIFY(toolbar->counter()->isHidden());
    QVERIFY(toolbar->clearAction()->isVisible());

    // A year finds the row by its time stamp; part of an id finds its row.
    search(screen, QStringLiteral("2019"));
    QCOMPARE(shownIds(screen), QList<QString>{ids[1]});
    QCOMPARE(toolbar->counter()->text(), QStringLiteral("1 / 3"));
    // Eight characters from inside the id, upper-cased, check that ids are matched by any part and
    // without regard to case.
    search(screen, ids[2].mid(4, 8).toUpper());
    QCOMPARE(shownIds(screen), QList<QString>{ids[2]});
    // A column neither title nor subtitle shows: the tax number.
    search(screen, QStringLiteral("7701"));
    QCOMPARE(shownIds(screen), QList<QString>{ids[0]});

    // Clearing has to empty the field, hide its own button and bring back all three rows in one
    // step.
    toolbar->clearAction()->trigger();
    QCOMPARE(toolbar->searchText(), QString());
    QVERIFY(!toolbar->clearAction()->isVisible());
    QCOMPARE(shownIds(screen).size(), 3);
}

void TestDirectoryListScreen::sortSwitchAndDirection()
{
    Fixture f;
    const QStringList ids = seedClients(f);
    // Changed last to first: Gamma, Alpha, Beta.
    f.exec(QStringLiteral("UPDATE clients SET updated_at = '2025-01-03T00:00:00.000' WHERE id = ?"), {ids[1]});
    // Beta has 3 January, Alpha 2 January and Gamma 1 January. By name or by time, in either
    // direction, the three rows come out in four different orders, so no wrong setting can pass
    // for the right one.
    f.exec(QStringLiteral("UPDATE clients SET updated_at = '2025-01-02T00:00:00.000' WHERE id = ?"), {ids[0]});
    f.exec(QStringLiteral("UPDATE clients SET updated_at = '2025-01-01T00:00:00.000' WHERE id = ?"), {ids[2]});
    auto *screen = openList(f, QStringLiteral("clients"));
    QVERIFY(screen);
    QCOMPARE(shownIds(screen), (QList<QString>{ids[0], ids[1], ids[2]}));
    QVERIFY(screen->toolbar()->titleSortButton()->isChecked());
    // Switching to the time stamp keeps the ascending direction, so the oldest row, Gamma, comes
    // first.
    screen->toolbar()->updatedSortButton()->click();
    QCOMPARE(shownIds(screen), (QList<QString>{ids[2], ids[0], ids[1]}));
    screen->toolbar()->directionButton()->click();
    QCOMPARE(shownIds(screen), (QList<QString>{ids[1], ids[0], ids[2]}));
    // The direction belongs to the list and not to one sort: it was turned under the time stamp
    // and still holds for the title, giving Gamma, Beta, Alpha.
    screen->toolbar()->titleSortButton()->click();
    QCOMPARE(shownIds(screen), (QList<QString>{ids[2], ids[1], ids[0]}));
    // Only one segment at a time.
    QVERIFY(!screen->toolbar()->updatedSortButton()->isChecked());
}

void TestDirectoryListScreen::selectionCountsHiddenIdsAndSelectAllTakesShownRows()
{
    Fixture f;
    const QStringList ids = seedClients(f);
    auto *screen = openList(f, QStringLiteral("clients"));
    QVERIFY(screen);
    // Long-pressing the first row enters selection mode; taps then toggle.
    screen->longPressRow(0);
    QVERIFY(screen->inSelectionMode());
    // In selection mode the selection bar stands in for the app bar, and the Add button goes away.
    QVERIFY(screen->appBar()->isHidden());
    QVERIFY(!screen->selectionBar()->isHidden());
    QVERIFY(screen->addButton()->isHidden());
    screen->tapRow(1);
    screen->tapRow(2);
    QCOMPARE(screen->selectionBar()->title(), QStringLiteral("Выбрано: 3"));
    // Taps toggle, a long press does nothing more in selection mode.
    screen->tapRow(2);
    screen->longPressRow(2);
    // The tap took Gamma out of the three; had the long press toggled as well, the count would be
    // 3 again.
    QCOMPARE(screen->selection().length(), 2);

    // The search hides a selected row; select-all takes only the shown row.
    screen->clearSelection();
    QVERIFY(!screen->inSelectionMode());
    screen->longPressRow(0); // Alpha
    search(screen, QStringLiteral("gamma"));
    QCOMPARE(shownIds(screen), QList<QString>{ids[2]});
    // The icon depends on the shown rows alone. Alpha is selected but hidden, and Gamma is shown
    // but not selected, so the bar still offers select-all.
    QVERIFY(!screen->selectionBar()->showsDeselectAll());
    screen->toggleSelectAll();
    // Alpha keeps its place at the front although it is hidden, and Gamma is added after it. The
    // count in the title includes the hidden row.
    QCOMPARE(screen->selection().ids(), (QList<QString>{ids[0], ids[2]}));
    QCOMPARE(screen->selectionBar()->title(), QStringLiteral("Выбрано: 2"));
    QVERIFY(screen->selectionBar()->showsDeselectAll());
    // Clearing the shown rows leaves the hidden one selected.
    screen->toggleSelectAll();
    QCOMPARE(screen->selection().ids(), QList<QString>{ids[0]});

    // With nothing shown select-all changes nothing and keeps its icon.
    search(screen, QStringLiteral("nothing like it"));
    // Outside selection mode the same search gives NothingFound. Here the list stays in place,
    // empty, while the selection goes on.
    QCOMPARE(screen->body(), DirectoryListScreen::Body::List);
    screen->toggleSelectAll();
    QCOMPARE(screen->selection().length(), 1);
    QVERIFY(!screen->selectionBar()->showsDeselectAll());

    // Untoggling the last id returns to normal mode at once.
    search(screen, QString());
    // The empty search brings all rows back, so row 0 is Alpha again, the one id still selected.
    screen->tapRow(0);
    QVERIFY(!screen->inSelectionMode());
    QVERIFY(!screen->appBar()->isHidden());
}

void TestDirectoryListScreen::bulkDelete_data()
{
    QTest::addColumn<bool>("secondFails");
    QTest::addColumn<QString>("message");
    QTest::newRow("all deleted") << false << "Удалено записей: 3";
    // When a row fails, the message counts the failures and not the deletions: two rows are gone,
    // yet the text says 1.
    QTest::newRow("the second fails") << true << "Не удалось удалить записей: 1";
}

void TestDirectoryListScreen::bulkDelete()
{
    QFETCH(bool, secondFails);
    QFETCH(QString, message);
    Fixture f;
    QStringList ids;
    // Saved in an order other than by name, so positions in the list and positions in ids differ.
    // ids[3] is Tractor, which is never selected.
    for (const char *name : {"Pump", "Crane", "Loader", "Tractor"})
        ids.append(f.saveRow(QStringLiteral("equipment"), {{"model", name}}));
    auto *screen = openList(f, QStringLiteral("equipment"));
    QVERIFY(screen);
    // By name: Crane, Loader, Pump, Tractor; the first three are selected.
    screen->longPressRow(0);
    screen->tapRow(1);
    screen->tapRow(2);
    // The ids are in the order of the taps: Crane, Loader, Pump. selected[1] is therefore Loader,
    // the row the trigger below refuses.
    const QList<QString> selected = screen->selection().ids();
    QCOMPARE(selected.size(), 3);
    // Deleting a row is an UPDATE that marks it, which is why a trigger on UPDATE can stop it.
    // RAISE(ABORT) undoes just the statement that hit it, so the deletions of the other two rows
    // stand.
    if (secondFails)
        f.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON equipment WHEN NEW.id = '%1' BEGIN "
                              "SELECT RAISE(ABORT, 'database or disk is full'); END")
                   .arg(selected[1]));
    // One of them hidden by the search is deleted as well.
    search(screen, QStringLiteral("Crane"));

    QVERIFY(!screen->selectionBar()->deleteButton()->isHidden());
    screen->selectionBar()->deleteButton()->click();
    // "No" changes nothing.
    Fixture::answerConfirmation(screen, false);
    // Lets any background work finish first. A deletion started in spite of "No" would otherwise
    // be missed by the checks below.
    QVERIFY(test::waitForDetachedTasks());
    QCOMPARE(screen->selection().length(), 3);
    QVERIFY(!f.isDeleted(QStringLiteral("equipment"), selected[0]));

    screen->selectionBar()->deleteButton()->click();
    Fixture::answerConfirmation(screen, true);
    QCOMPARE(f.awaitMessage(screen), message);
    // The message can appear before the list has been read again, so the test waits until both
    // loading and the deletion are over.
    QVERIFY(QTest::qWaitFor([screen] { return !screen->isLoading() && !screen->isBusy(); }, kWait));
    // Selection mode ends after a partial failure too; the failed row does not stay selected.
    QVERIFY(!screen->inSelectionMode());
    QCOMPARE(f.isDeleted(QStringLiteral("equipment"), selected[0]), true);
    // A failure in the middle must not stop the run: the third row, checked next, is deleted in
    // both cases.
    QCOMPARE(f.isDeleted(QStringLiteral("equipment"), selected[1]), !secondFails);
    QCOMPARE(f.isDeleted(QStringLiteral("equipment"), selected[2]), true);
    // The unselected row survives. Of four rows this leaves one, or two when Loader could not be
    // deleted.
    QCOMPARE(f.isDeleted(QStringLiteral("equipment"), ids[3]), false);
    // The list was read again; the search stays.
    QCOMPARE(screen->model()->totalCount(), secondFails ? 2 : 1);
    QCOMPARE(screen->toolbar()->searchText(), QStringLiteral("Crane"));
}

// Clients and employees offer deletion only to a known administrator, and a flag that cannot be
// read counts as no. For equipment, defect templates and parts the flag makes no difference.
void TestDirectoryListScreen::deleteActionFollowsTheAdministratorFlag_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("admin"); // 1 yes, 0 no, -1 the flag cannot be read
    QTest::addColumn<bool>("offered");
    QTest::newRow("clients, administrator") << "clients" << 1 << true;
    QTest::newRow("clients, not administrator") << "clients" << 0 << false;
    QTest::newRow("clients, flag unknown") << "clients" << -1 << false;
    QTest::newRow("employees, administrator") << "employees" << 1 << true;
    QTest::newRow("employees, not administrator") << "employees" << 0 << false;
    QTest::newRow("equipment, not administrator") << "equipment" << 0 << true;
    QTest::newRow("equipment, flag unknown") << "equipment" << -1 << true;
    QTest::newRow("defect templates, not administrator") << "defect_templates" << 0 << true;
    QTest::newRow("parts, not administrator") << "parts" << 0 << true;
}

void TestDirectoryListScreen::deleteActionFollowsTheAdministratorFlag()
{
    QFETCH(QString, table);
    QFETCH(int, admin);
    QFETCH(bool, offered);
    Fixture f;
    // The column that holds the title has a different name in each of these tables; clients and
    // parts share "name".
    const QString title = table == QLatin1String("employees")          ? QStringLiteral("full_name")
                          : table == QLatin1String("equipment")        ? QStringLiteral("model")
                          : table == QLatin1String("defect_templates") ? QStringLiteral("defect_name")
                                                                       : QStringLiteral("name");
    ColumnMap values{{title, "Row"}};
    if (table == QLatin1String("parts"))
        values.set(QStringLiteral("article_number"), QStringLiteral("A-1"));
    f.saveRow(table, values);
    // For -1 the settings table is renamed before the provider is first asked, so the flag has no
    // table to be read from. The name is put back before the list opens.
    if (admin >= 0)
        f.setAdministrator(admin == 1);
    else
        f.exec(QStringLiteral("ALTER TABLE app_settings RENAME TO app_settings_away"));
    CompanyAdminState &state = f.providers.sync.isCompanyAdminProvider.read();
    // The flag arrives some time after read(), so the list is not opened until it has the wanted
    // value. For -1 there is no value to wait for.
    QVERIFY(QTest::qWaitFor([&] { return admin < 0 || state.value() == (admin == 1); }, kWait));
    if (admin < 0)
        f.exec(QStringLiteral("ALTER TABLE app_settings_away RENAME TO app_settings"));
    auto *screen = openList(f, table);
    QVERIFY(screen);
    screen->longPressRow(0);
    QCOMPARE(screen->offersDelete(), offered);
    QCOMPARE(!screen->selectionBar()->deleteButton()->isHidden(), offered);
    // Delete without the action asks nothing.
    screen->askDeleteSelected();
    // The dialog is looked up by its object name straight after the call. It must exist exactly
    // when deletion is offered, so hiding the button is not the only barrier.
    QCOMPARE(screen->findChild<QDialog *>(QStringLiteral("confirmDialog")) != nullptr, offered);
}

void TestDirectoryListScreen::failedReadShowsRetry()
{
    Fixture f;
    seedClients(f);
    // Renaming the table after the rows are saved makes the read fail and keeps the data for the
    // retry.
    f.exec(QStringLiteral("ALTER TABLE clients RENAME TO clients_away"));
    auto *screen = openList(f, QStringLiteral("clients"));
    QVERIFY(screen);
    QCOMPARE(screen->body(), DirectoryListScreen::Body::Error);
    QVERIFY(screen->toolbar()->isHidden());
    // The journal entry is written in the background and may come later than the error view.
    QTRY_VERIFY_WITH_TIMEOUT(!f.journalled(QStringLiteral("load")).isEmpty(), kWait);
    f.exec(QStringLiteral("ALTER TABLE clients_away RENAME TO clients"));
    // The button of the error view reads again. The table has its old name back by now, so the
    // same screen goes over to the list with all three rows.
    screen->errorView()->actionButton()->click();
    QVERIFY(QTest::qWaitFor([screen] { return screen->body() == DirectoryListScreen::Body::List; }, kWait));
    QCOMPARE(screen->model()->totalCount(), 3);
}

void TestDirectoryListScreen::unsupportedTableShowsError()
{
    Fixture f;
    // The route accepts a table name it has no directory for. The screen opens, shows the error
    // and uses the raw name as its title.
    auto *screen = openList(f, QStringLiteral("cars"));
    QVERIFY(screen);
    QCOMPARE(screen->body(), DirectoryListScreen::Body::Error);
    QCOMPARE(screen->appBar()->title(), QStringLiteral("cars"));
    QTRY_VERIFY_WITH_TIMEOUT(!f.journalled(QStringLiteral("load")).isEmpty(), kWait);
    // first() relies on the wait above, which leaves the test if the journal stays empty.
    QVERIFY(f.journalled(QStringLiteral("load")).first().technicalMessage.value_or(QString()).contains(
        QStringLiteral("Unsupported directory")));
}

void TestDirectoryListScreen::excelShortcutsOnlyForImportableTables()
{
    Fixture f;
    auto *templates = openList(f, QStringLiteral("defect_templates"));
    // Tables with an Excel import have both buttons. For parts, at the end, they are not created
    // at all, so the pointers are null and not merely hidden.
    QVERIFY(templates && templates->importButton() && templates->exportButton());
    templates->importButton()->click();
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/excel/import/defect_templates"));
    f.router->pop();
    // The list is taken from the router again after the pop, which also checks that the page
    // returned to is a directory list.
    qobject_cast<DirectoryListScreen *>(f.router->currentScreen())->exportButton()->click();
    // Import names its table in the address; export leads to one common page.
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/excel/export"));
    auto *parts = openList(f, QStringLiteral("parts"));
    QVERIFY(parts && !parts->importButton() && !parts->exportButton());
}

void TestDirectoryListScreen::toolbarIsOneRowFrom700()
{
    Fixture f;
    seedClients(f);
    auto *screen = openList(f, QStringLiteral("clients"));
    QVERIFY(screen);
    // 699 and 700 stand on either side of the limit: at 699 the toolbar still has two rows, at 700
    // it has one.
    for (const auto &[width, oneRow] : {std::pair{400, false}, std::pair{699, false}, std::pair{700, true},
                                        std::pair{1400, true}}) {
        f.showWindow(width, 720);
        // The layout follows a new window size only after events have been handled, so the result
        // is polled.
        QTRY_COMPARE_WITH_TIMEOUT(screen->toolbar()->isOneRow(), oneRow, kWait);
        QWidget *button = screen->toolbar()->directionButton();
        // Checks the real geometry and not just the flag. The top of the direction button is
        // mapped to the toolbar, since the button may sit in a nested widget. On a second row it
        // lies at or below the bottom of the search field; on the same row it lies above it.
        const auto below = [&] {
            const QRect search = screen->toolbar()->searchField()->geometry();
            return button->mapTo(screen->toolbar(), QPoint(0, 0)).y() >= search.bottom();
        };
        QTRY_COMPARE_WITH_TIMEOUT(below(), !oneRow, kWait);
        // Measured after the layout has settled, in toolbar coordinates, so that its right edge
        // can be compared with the toolbar's width.
        const QRect direction(button->mapTo(screen->toolbar(), QPoint(0, 0)), button->size());
        // Nothing sticks out of the window.
        QVERIFY(screen->addButton()->geometry().right() <= screen->width());
        QVERIFY(direction.right() <= screen->toolbar()->width());
    }
}

void TestDirectoryListScreen::keyboard()
{
    Fixture f;
    const QStringList ids = seedClients(f);
    // Clients can be deleted by an administrator only, so without the flag the Delete key further
    // down would open no dialog. The list is opened once the flag has arrived.
    f.setAdministrator(true);
    QTRY_VERIFY_WITH_TIMEOUT(f.providers.sync.isCompanyAdminProvider.read().value() == true, kWait);
    auto *screen = openList(f, QStringLiteral("clients"));
    QVERIFY(screen);
    // Keyboard focus needs a shown window, so this comes before the first setFocus().
    f.showWindow(900, 720);
    screen->toolbar()->searchField()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(screen->toolbar()->searchField()->hasFocus(), kWait);

    // Tab: search, the sort switch (one stop, at its chosen segment), the direction, the
    // list, Add.
    const QList<QWidget *> order{screen->toolbar()->titleSortButton(), screen->toolbar()->directionButton(),
                                 screen->list(), screen->addButton()};
    // Every Tab goes to the widget that has the focus at that moment, so one wrong stop breaks the
    // rest of the chain. The second sort segment is not in the list because Tab passes over it.
    for (QWidget *next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // The arrows choose the other segment of the switch.
    screen->toolbar()->titleSortButton()->setFocus(Qt::TabFocusReason);
    // The arrow moves the focus and also chooses the segment, so the model is sorted by time stamp
    // without a further key.
    QTest::keyClick(screen->toolbar()->titleSortButton(), Qt::Key_Right);
    QVERIFY(screen->toolbar()->updatedSortButton()->hasFocus());
    QTRY_VERIFY_WITH_TIMEOUT(screen->toolbar()->updatedSortButton()->isChecked(), kWait);
    QCOMPARE(screen->model()->sort(), DirectorySort::RecentlyUpdated);
    // Back to the title order, on which the row numbers below rely: row 1 is Beta, ids[1].
    screen->toolbar()->titleSortButton()->click();

    // Ctrl+F returns to the search; Return on a row opens it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(screen->toolbar()->searchField()->hasFocus());
    screen->list()->setFocus();
    screen->list()->setCurrentIndex(screen->model()->index(1));
    QTest::keyClick(screen->list(), Qt::Key_Return);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/directory/clients/%1/edit").arg(ids[1]));
    f.router->pop();
    // Compares pointers: going back from the form must show the same screen object, not a new
    // list.
    QCOMPARE(f.router->currentScreen(), screen);

    // Menu enters selection mode, Space toggles there, Ctrl+A takes the shown rows.
    screen->list()->setFocus();
    // The keys act on the current row, so it is set before each of them. Menu on row 0 selects
    // Alpha.
    screen->list()->setCurrentIndex(screen->model()->index(0));
    QTest::keyClick(screen->list(), Qt::Key_Menu);
    QCOMPARE(screen->selection().ids(), QList<QString>{ids[0]});
    // Space adds Gamma to Alpha, which makes two; Ctrl+A then adds Beta, the one shown row still
    // missing.
    screen->list()->setCurrentIndex(screen->model()->index(2));
    QTest::keyClick(screen->list(), Qt::Key_Space);
    QCOMPARE(screen->selection().length(), 2);
    QTest::keyClick(screen->list(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(screen->selection().length(), 3);
    // Delete asks; Esc in the dialog answers no.
    QTest::keyClick(screen->list(), Qt::Key_Delete);
    QDialog *dialog = nullptr;
    // The assignment inside the condition is intended: it keeps the dialog that was found and ends
    // the wait as soon as the pointer is not null.
    QVERIFY(QTest::qWaitFor([&] { return (dialog = screen->findChild<QDialog *>(QStringLiteral("confirmDialog"))); },
                            kWait));
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Waits until the dialog is gone from the screen's children, so that it cannot take the keys
    // that follow.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("confirmDialog")), kWait);
    QCOMPARE(screen->selection().length(), 3);

    // Esc clears the selection before it goes back. (The offscreen platform does not give
    // the window back its activation when the dialog closes.)
    f.router->activateWindow();
    // A widget has the focus only while its window is active, so the checks below would fail
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(f.router.get()));
    screen->list()->setFocus();
    QVERIFY(screen->list()->hasFocus());
    // The first Esc is used up by the selection and the screen stays. Only with nothing selected
    // does Esc leave it, as the last step shows.
    QTest::keyClick(screen->list(), Qt::Key_Escape);
    QVERIFY(!screen->inSelectionMode());
    QCOMPARE(f.router->currentScreen(), screen);
    // Shift+F10 enters selection mode too; Ctrl+N adds only in normal mode.
    QTest::keyClick(screen->list(), Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(screen->inSelectionMode());
    // In selection mode Ctrl+N must do nothing. The same keys open the new-row form once Esc has
    // ended the mode.
    QTest::keyClick(screen->list(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(f.router->currentScreen(), screen);
    QTest::keyClick(screen->list(), Qt::Key_Escape);
    QVERIFY(!screen->inSelectionMode());
    QVERIFY(screen->list()->hasFocus());
    QTest::keyClick(screen->list(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/directory/clients/new"));
    f.router->pop();
    // Goes back to the dashboard, the page that openList() put under the list.
    QTest::keyClick(screen->list(), Qt::Key_Escape);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/dashboard"));
}

void TestDirectoryListScreen::screensBuildUnderAnAppliedTheme()
{
    // The style sheet repolishes a screen while its constructor sets its surface role,
    // before its children exist.
    Fixture f;
    seedClients(f);
    ThemeApplier::apply(AppTheme::dark());
    // The style sheet belongs to the application and would outlast this test. The guard clears it
    // on every way out, a failed check included, and it runs before the Fixture is destroyed
    // because it was declared later.
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    // Covers the menu, a list and an edit form, each built from nothing with the sheet already in
    // force.
    for (const QString &location : {QStringLiteral("/settings/directories"), QStringLiteral("/directory/clients"),
                                   QStringLiteral("/directory/clients/new")}) {
        f.router->go(location);
        QVERIFY(f.router->currentScreen());
        QCOMPARE(f.router->currentLocation(), location);
    }
    auto *list = openList(f, QStringLiteral("clients"));
    QVERIFY(list);
    list->longPressRow(0);
    // Changing the theme restyles a screen that is in use; the selection made before it must
    // survive.
    ThemeApplier::apply(AppTheme::light());
    QVERIFY(list->inSelectionMode());
}

// Unlike the filter test this one needs a full QApplication, because it creates widgets and sends
// them mouse and key events.
QTEST_MAIN(TestDirectoryListScreen)
#include "test_directory_list_screen.moc"
