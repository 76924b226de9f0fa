// The company list through the application's router on a real database and data root:
// the empty state, the order and subtitles of the rows, making a company active,
// deleting (the active one too) with its logo files, the two places the list is shown,
// reading again when shown and when the data changed behind it, the keyboard, and a logo
// file that went missing.

#include "company_screen_fixture.h"
#include "core/navigation/home_shell.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/transient_message_bar.h"
#include "features/company_branding/presentation/companies_screen.h"
#include "features/company_branding/presentation/company_edit_screen.h"
#include "features/company_branding/presentation/company_list_row.h"
#include "features/company_branding/presentation/company_logo_preview.h"
#include "features/data_maintenance/application/backup_service.h"
#include "features/data_maintenance/application/demo_data_service.h"
#include "features/data_maintenance/application/restore_service.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/sync_providers.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>

using namespace kelmor;
using Fixture = test::CompanyScreenFixture;

namespace {

constexpr int kWait = Fixture::kWait;

// Expected texts are looked up by key in the application's own localization, so the checks compare
// with whatever wording the current language has.
QString keyText(const char *key)
{
    return AppLocalizations::text(QLatin1String(key));
}

// Pushes the list on top of the dashboard, so there is a page to go back to, then waits until the
// first read has finished. Returns null if the screen does not appear or stays in Loading, so
// callers verify the pointer before using it.
CompaniesScreen *openList(Fixture &f)
{
    f.router->go(QStringLiteral("/dashboard"));
    f.router->push(QStringLiteral("/settings/companies"));
    auto *screen = f.shown<CompaniesScreen>();
    if (!screen || !QTest::qWaitFor([screen] { return screen->body() != CompaniesScreen::Body::Loading; }, kWait))
        return nullptr;
    return screen;
}

// Keeps the order in which the screen lists its rows; the ordering checks rely on that.
QStringList rowIds(CompaniesScreen *screen)
{
    QStringList ids;
    for (CompanyListRow *row : screen->rows())
        ids.append(row->profile().id);
    return ids;
}

// Tells three cases apart: the text of a shown subtitle, an empty string when the label is hidden,
// and a marker when the company has no row. Without the marker a missing row would pass as one
// without a subtitle. isVisibleTo asks about the label relative to its row, so it also works when
// the window was never shown.
QString subtitleOf(CompaniesScreen *screen, const QString &id)
{
    for (CompanyListRow *row : screen->rows())
        if (row->profile().id == id)
            return row->subtitleLabel()->isVisibleTo(row) ? row->subtitleLabel()->text() : QString();
    return QStringLiteral("<no row>");
}

// Sorted by name, so that a comparison depends on which companies are listed and not on which is
// active or was changed last.
QStringList sortedNames(CompaniesScreen *screen)
{
    QStringList names;
    for (CompanyListRow *row : screen->rows())
        names.append(row->profile().name);
    names.sort();
    return names;
}

// What changes the companies while the list exists.
enum class Change { DemoCreated, DemoRemoved, Restored, WrittenWhileHidden };

// Returns null when the company is not listed. The pointer belongs to the screen and may not
// outlive a reload, so tests look the row up again after the list has changed.
CompanyListRow *rowOf(CompaniesScreen *screen, const QString &id)
{
    for (CompanyListRow *row : screen->rows())
        if (row->profile().id == id)
            return row;
    return nullptr;
}

} // namespace

// Lets the enum travel through a QTest data column, which stores its cells as QVariant. The macro
// has to stand at global scope, after the enum is declared.
Q_DECLARE_METATYPE(Change)

class TestCompaniesScreen : public QObject {
    Q_OBJECT

private slots:
    void emptyListOpensABlankForm_data();
    void emptyListOpensABlankForm();
    void activeFirstAndSubtitles();
    void aLoneRowKeepsItsHeight();
    void makeActiveMovesTheCompanyToTheTop();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void boundCompanyIsNotDeleted();
    void embeddedHasNoBackArrow();
    void readsAgainWhenTheDataChange_data();
    void readsAgainWhenTheDataChange();
    void keyboardOpensRowsAndMenus();
    void missingLogoFileShowsTheBuilding();
};

void TestCompaniesScreen::emptyListOpensABlankForm_data()
{
    QTest::addColumn<bool>("floating");
    QTest::newRow("empty state button") << false;
    QTest::newRow("floating button") << true;
}

// The button in the empty state and the floating one must lead to the same place: the route for a
// new company, with a form that has no company id and an empty name.
void TestCompaniesScreen::emptyListOpensABlankForm()
{
    QFETCH(bool, floating);
    Fixture f;
    f.showWindow();
    CompaniesScreen *screen = openList(f);
    QVERIFY(screen);
    QCOMPARE(screen->body(), CompaniesScreen::Body::Empty);
    QCOMPARE(screen->emptyView()->messageLabel()->text(), keyText("no_companies"));
    QPushButton *button = floating ? screen->addButton() : screen->emptyView()->actionButton();
    QCOMPARE(button->text(), keyText("add_company"));
    button->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/settings/companies/new"), kWait);
    auto *form = f.shown<CompanyEditScreen>();
    QVERIFY(form);
    QVERIFY(!form->companyId());
    QCOMPARE(form->field(QStringLiteral("name"))->text(), QString());
}

void TestCompaniesScreen::activeFirstAndSubtitles()
{
    Fixture f;
    auto &companies = f.repositories.companyProfiles();
    // This company has an inn as well, yet its subtitle is expected to say that it is active:
    // being active outranks the other details.
    const QString active = test::await(companies.save(std::nullopt, QStringLiteral("Active Ltd"),
                                                  {.inn = QStringLiteral("7707083893"), .makeActive = true}));
    // Both inn and address are filled in, and the inn is the one expected as subtitle. The next
    // company has only an address, which then takes its place.
    const QString withInn = test::await(companies.save(std::nullopt, QStringLiteral("Inn Ltd"),
                                                   {.inn = QStringLiteral("500100732259"),
                                                    .address = QStringLiteral("Moscow")}));
    const QString withAddress =
        test::await(companies.save(std::nullopt, QStringLiteral("Address Ltd"), {.address = QStringLiteral("Kazan")}));
    // Saved last, so it heads the inactive companies; with nothing but a name it gets no subtitle
    // at all.
    const QString bare = test::await(companies.save(std::nullopt, QStringLiteral("Bare Ltd")));
    CompaniesScreen *screen = openList(f);
    QVERIFY(screen);
    QCOMPARE(screen->body(), CompaniesScreen::Body::List);
    // The active company first, then the most recently changed.
    QCOMPARE(rowIds(screen), (QStringList{active, bare, withAddress, withInn}));
    QCOMPARE(subtitleOf(screen, active), keyText("active_company"));
    QCOMPARE(subtitleOf(screen, withInn), QStringLiteral("500100732259"));
    QCOMPARE(subtitleOf(screen, withAddress), QStringLiteral("Kazan"));
    QCOMPARE(subtitleOf(screen, bare), QString());
    QCOMPARE(rowOf(screen, bare)->titleLabel()->text(), QStringLiteral("Bare Ltd"));
}

// One company in a tall window: its row is as high as its content, the room below empty.
void TestCompaniesScreen::aLoneRowKeepsItsHeight()
{
    Fixture f;
    const QString only = test::await(f.repositories.companyProfiles().save(
        std::nullopt, QStringLiteral("Only Ltd"), {.inn = QStringLiteral("7707083893")}));
    f.showWindow();
    CompaniesScreen *screen = openList(f);
    QVERIFY(screen);
    CompanyListRow *row = rowOf(screen, only);
    QVERIFY(row);
    // The height means something only after the layout has run, so the check waits for the row to
    // be visible.
    QTRY_VERIFY_WITH_TIMEOUT(row->isVisible(), kWait);
    // A layout that shared out the spare room would stretch the single row, making it higher than
    // its size hint.
    QCOMPARE(row->height(), row->sizeHint().height());
}

void TestCompaniesScreen::makeActiveMovesTheCompanyToTheTop()
{
    Fixture f;
    auto &companies = f.repositories.companyProfiles();
    const QString first = test::await(companies.save(std::nullopt, QStringLiteral("First"), {.makeActive = true}));
    const QString second = test::await(companies.save(std::nullopt, QStringLiteral("Second")));
    f.showWindow();
    CompaniesScreen *screen = openList(f);
    QVERIFY(screen);
    QCOMPARE(rowIds(screen), (QStringList{first, second}));
    // The position in the menu is checked on its text here, while the loop below finds the action
    // by object name, which does not change with the language.
    QCOMPARE(screen->rows().at(1)->menu()->actions().at(1)->text(), keyText("make_active"));
    for (QAction *action : screen->rows().at(1)->menu()->actions())
        if (action->objectName() == QLatin1String("menu_active"))
            action->trigger();
    // Triggering the action only starts the write and the new read, so the order is polled until
    // the list has caught up.
    QTRY_COMPARE_WITH_TIMEOUT(rowIds(screen), (QStringList{second, first}), kWait);
    QCOMPARE(subtitleOf(screen, second), keyText("active_company"));
    // Only one company is active at a time: the former one loses its subtitle, having neither inn
    // nor address to show instead.
    QCOMPARE(subtitleOf(screen, first), QString());
    // Asks the repository too, since the rows alone would not prove that the choice was stored.
    QCOMPARE(test::await(companies.chosen())->id, second);
}

void TestCompaniesScreen::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("delete") << true;
    QTest::newRow("cancel") << false;
}

void TestCompaniesScreen::deleteAsksFirst()
{
    QFETCH(bool, confirm);
    Fixture f;
    // The logo goes through the real storage, so that the files of the company can be followed
    // through deletion and through cancelling.
    const QString logo = f.imageFile(QStringLiteral("logo.png"), Fixture::filled(QSize(600, 600), Qt::blue), "PNG");
    const QString active = f.companyWithLogo(QStringLiteral("Active Ltd"), true, logo);
    const QString other = test::await(f.repositories.companyProfiles().save(std::nullopt, QStringLiteral("Other")));
    // Storing one logo leaves two files in the company's folder, the original and the optimized
    // one. Checking this first gives the later checks on the files something to compare with.
    QCOMPARE(f.logoFiles(active).size(), 2);
    f.showWindow();
    CompaniesScreen *screen = openList(f);
    QVERIFY(screen);
    CompanyListRow *row = rowOf(screen, active);
    QVERIFY(row);
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Delete);
    QDialog *dialog = nullptr;
    // The lambda stores the dialog it finds while polling, so the pointer is set once the wait
    // succeeds. The dialog opens some time after the key press, not within it.
    QVERIFY(QTest::qWaitFor([&] { return (dialog = screen->findChild<QDialog *>(QStringLiteral("confirmDialog"))); },
                            kWait));
    QVERIFY(!dialog->findChildren<QLabel *>().isEmpty());
    // Deleting the active company has a warning of its own. The labels are searched for that text,
    // wherever the dialog places it.
    bool asked = false;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        asked = asked || label->text() == keyText("delete_active_company_confirm");
    QVERIFY(asked);
    // Answers the open dialog with the row's choice; everything below depends on that single
    // answer.
    Fixture::answerConfirmation(screen, confirm);
    if (confirm) {
        QTRY_COMPARE_WITH_TIMEOUT(rowIds(screen), QStringList{other}, kWait);
        QCOMPARE(subtitleOf(screen, other), QString());
        // No other company is promoted when the active one is deleted: the remaining row has no
        // active subtitle and the repository reports no chosen company.
        QVERIFY(!test::await(f.repositories.companyProfiles().chosen()));
        // The whole folder has to go, not just the two files in it.
        QVERIFY(!QFileInfo::exists(LogoStorageService::logoFolder(active)));
        QVERIFY(f.isDeleted(QStringLiteral("companies"), active));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("confirmDialog")), kWait);
        // A read started by the answer would show by now; the list keeps both.
        QCOMPARE(test::await(f.repositories.companyProfiles().list()).size(), 2);
        QCOMPARE(rowIds(screen), (QStringList{active, other}));
        QCOMPARE(f.logoFiles(active).size(), 2);
        // Cancelling leaves the database, the logo files and the active mark as they were.
        QVERIFY(f.company(active).isActive);
    }
}

void TestCompaniesScreen::boundCompanyIsNotDeleted()
{
    Fixture f;
    CompanyProfileRepository &companies = f.repositories.companyProfiles();
    CompanyProfileChanges active;
    active.makeActive = true;
    // The active company is the one that gets bound, so the refusal must also win over the special
    // question asked for an active company.
    const QString bound = test::await(companies.save(std::nullopt, QStringLiteral("Ромашка"), active));
    const QString other = test::await(companies.save(std::nullopt, QStringLiteral("Other")));
    // Signed in and bound to the company on the server, as the sign-in leaves it.
    SyncConfigStore &store = f.providers.sync.syncConfigStoreProvider.read();
    // The sign-in state is written straight into the store before the list opens, so no server
    // takes part in the test. The last value ties the organisation to one company row, and the two
    // deletions below differ in exactly that.
    test::await(store.setBaseUrl(QStringLiteral("http://127.0.0.1:9")));
    test::await(store.setAccessToken(QStringLiteral("token")));
    test::await(store.setOrgId(QStringLiteral("org-1")));
    test::await(store.setCompanyRowId(bound));
    f.showWindow();
    CompaniesScreen *screen = openList(f);
    QVERIFY(screen);

    CompanyListRow *row = rowOf(screen, bound);
    QVERIFY(row);
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Delete);
    // The message is awaited first. Only then does the absence of a dialog mean anything, because
    // right after the key press neither would be there yet.
    QTRY_VERIFY_WITH_TIMEOUT(TransientMessageBar::shownIn(screen), kWait);
    QCOMPARE(TransientMessageBar::shownIn(screen)->message(), keyText("delete_organisation_company_refused"));
    QVERIFY(!screen->findChild<QDialog *>(QStringLiteral("confirmDialog")));
    QCOMPARE(test::await(companies.list()).size(), 2);
    // Counting the list is not enough on its own; the row itself must not be marked as deleted
    // either.
    QVERIFY(!f.isDeleted(QStringLiteral("companies"), bound));

    // Any other company is asked about as ever.
    row = rowOf(screen, other);
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Delete);
    QTRY_VERIFY_WITH_TIMEOUT(screen->findChild<QDialog *>(QStringLiteral("confirmDialog")), kWait);
    Fixture::answerConfirmation(screen, true);
    // The bound company is the one left over, so the binding protects its own row and does not
    // block deleting in general.
    QTRY_COMPARE_WITH_TIMEOUT(rowIds(screen), QStringList{bound}, kWait);
}

void TestCompaniesScreen::embeddedHasNoBackArrow()
{
    Fixture f;
    f.showWindow();
    // The tab in the query makes the home shell open its company page, which hosts the same screen
    // class as the separate route.
    f.router->go(QStringLiteral("/dashboard?tab=company"));
    auto *shell = f.shown<HomeShell>();
    QVERIFY(shell);
    auto *tab = qobject_cast<CompaniesScreen *>(shell->tabScreen(NavTab::Company));
    QVERIFY(tab);
    QVERIFY(tab->isEmbedded());
    // Either way of having no arrow is accepted: no button at all, or one that is hidden within
    // the tab.
    QVERIFY(!tab->appBar()->backButton() || !tab->appBar()->backButton()->isVisibleTo(tab));

    // On its own route the back arrow leads to the settings tab of the home shell when
    // nothing can be popped.
    f.router->go(QStringLiteral("/settings/companies"));
    auto *screen = f.shown<CompaniesScreen>();
    QVERIFY(screen);
    QVERIFY(!screen->isEmbedded());
    QVERIFY(screen->appBar()->backButton()->isVisibleTo(screen));
    // go replaces the pages where push would add one, so there is nothing beneath to return to and
    // the arrow has to use its fallback location.
    screen->appBar()->backButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/dashboard?tab=settings"), kWait);
    // The shell is fetched again after the navigation, because the earlier pointer belongs to a
    // page that was left.
    shell = f.shown<HomeShell>();
    QVERIFY(shell);
    QCOMPARE(shell->selectedTab(), NavTab::Settings);
}

void TestCompaniesScreen::readsAgainWhenTheDataChange_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // The name has to match the company that the demo service creates. The expected lists are
    // written in alphabetical order, as sortedNames returns them, so this one stands before "Own
    // Ltd".
    const QString demo = QStringLiteral("Kelmor Demo Contractor");
    QTest::newRow("demo data created") << Change::DemoCreated << QStringList{"Own Ltd"} << QStringList{demo, "Own Ltd"};
    QTest::newRow("demo data removed") << Change::DemoRemoved << QStringList{demo, "Own Ltd"} << QStringList{"Own Ltd"};
    QTest::newRow("backup restored") << Change::Restored << QStringList{"After the backup Ltd", "Own Ltd"}
                                     << QStringList{"Own Ltd"};
    QTest::newRow("written while another tab showed")
        << Change::WrittenWhileHidden << QStringList{"Own Ltd"} << QStringList{"Own Ltd", "Second Ltd"};
}

void TestCompaniesScreen::readsAgainWhenTheDataChange()
{
    QFETCH(Change, change);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    Fixture f;
    auto &companies = f.repositories.companyProfiles();
    DemoDataService &demo = f.providers.dataMaintenance.demoDataServiceProvider.read();
    test::await(companies.save(std::nullopt, QStringLiteral("Own Ltd")));
    // The demo company has to exist before the list opens, so that its removal is the change under
    // test.
    if (change == Change::DemoRemoved)
        QVERIFY(test::await(demo.createDemoData()).created);
    QString backup;
    if (change == Change::Restored) {
        // The backup is taken between the two saves and so holds only "Own Ltd". Restoring it must
        // make the later company disappear from the list.
        backup = test::await(f.repositories.backup().createBackup()).path;
        test::await(companies.save(std::nullopt, QStringLiteral("After the backup Ltd")));
    }

    // The home shell's company tab.
    f.showWindow();
    f.router->go(QStringLiteral("/dashboard?tab=company"));
    auto *shell = f.shown<HomeShell>();
    QVERIFY(shell);
    auto *tab = qobject_cast<CompaniesScreen *>(shell->tabScreen(NavTab::Company));
    QVERIFY(tab);
    // The starting state must be on screen before anything changes. Otherwise the first read could
    // come after the change and show the final names without the screen having read again.
    QTRY_COMPARE_WITH_TIMEOUT(sortedNames(tab), before, kWait);

    // The first three changes happen while the tab is showing, with no navigation, so the list has
    // to notice them by itself. The last one is written behind a hidden tab and is expected once
    // the tab is selected again.
    switch (change) {
    case Change::DemoCreated:
        QVERIFY(test::await(demo.createDemoData()).created);
        break;
    case Change::DemoRemoved:
        QVERIFY(test::await(demo.deleteDemoData()) > 0);
        break;
    case Change::Restored:
        test::await(f.repositories.restore().restore(backup));
        break;
    case Change::WrittenWhileHidden:
        shell->selectTab(NavTab::Home);
        test::await(companies.save(std::nullopt, QStringLiteral("Second Ltd")));
        shell->selectTab(NavTab::Company);
        break;
    }
    QTRY_COMPARE_WITH_TIMEOUT(sortedNames(tab), after, kWait);
}

void TestCompaniesScreen::keyboardOpensRowsAndMenus()
{
    Fixture f;
    auto &companies = f.repositories.companyProfiles();
    const QString first = test::await(companies.save(std::nullopt, QStringLiteral("First"), {.makeActive = true}));
    const QString second = test::await(companies.save(std::nullopt, QStringLiteral("Second")));
    f.showWindow(400, 720);
    CompaniesScreen *screen = openList(f);
    QVERIFY(screen);
    CompanyListRow *top = screen->rows().at(0);
    top->setFocus(Qt::TabFocusReason);
    // Tab passes the first row's menu button on its way to the second row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), top->menuButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), screen->rows().at(1));
    // Shift+F10 is the usual key for a context menu, and it must work on the row itself, without
    // going through the menu button.
    QTest::keyClick(screen->rows().at(1), Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY_WITH_TIMEOUT(screen->rows().at(1)->menu()->isVisible(), kWait);
    // Closed again so that the Return below is tested on the row with no popup open.
    screen->rows().at(1)->menu()->close();
    // At 400 px the name is cut, never wider than the row.
    QVERIFY(top->titleLabel()->width() <= top->width());
    // Return opens the focused row, the second company, so its id and not that of the active one
    // must be in the edit route.
    QTest::keyClick(screen->rows().at(1), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/settings/companies/%1/edit").arg(second),
                              kWait);
    Q_UNUSED(first);
}

void TestCompaniesScreen::missingLogoFileShowsTheBuilding()
{
    Fixture f;
    const QString logo = f.imageFile(QStringLiteral("logo.png"), Fixture::filled(QSize(600, 600), Qt::red), "PNG");
    const QString shown = f.companyWithLogo(QStringLiteral("Shown"), true, logo);
    // Both companies start from the same picture, but each keeps its copies in a folder named by
    // its own id. Removing the files of one leaves the other intact.
    const QString gone = f.companyWithLogo(QStringLiteral("Gone"), false, logo);
    // Only the files are removed; the company row still names them. The screen therefore meets a
    // stored path with nothing behind it, and this must be so before the list is opened.
    for (const QString &file : f.logoFiles(gone))
        QVERIFY(QFile::remove(QDir(LogoStorageService::logoFolder(gone)).filePath(file)));
    CompaniesScreen *screen = openList(f);
    QVERIFY(screen);
    auto *shownPreview = rowOf(screen, shown)->findChild<CompanyLogoPreview *>();
    auto *gonePreview = rowOf(screen, gone)->findChild<CompanyLogoPreview *>();
    QVERIFY(shownPreview->showsLogo());
    // The list shows the optimized file, not the original. Only file names are compared, so the
    // check does not depend on how the folder part is written.
    QCOMPARE(QFileInfo(shownPreview->shownPath()).fileName(), QFileInfo(*f.company(shown).logoOptimizedPath).fileName());
    // The row is still there and usable, its preview merely reports that no logo is shown.
    QVERIFY(!gonePreview->showsLogo());
}

QTEST_MAIN(TestCompaniesScreen)
#include "test_companies_screen.moc"
