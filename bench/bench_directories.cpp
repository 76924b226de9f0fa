// Directory list benchmark: 10,000 clients in a real database, the clients list opened
// through the application's router, and a search typed one key at a time into its search
// field and deleted again. Prints the time of the first show (read, search texts, sort,
// first paint) and, per keystroke, the time from the key event to the repainted list
// (filter, counter, view update), with the memory the screen holds; it is not a test.

#include "app/app_repositories.h"
#include "app/app_routes.h"
#include "app/providers.h"
#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/router.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "features/directories/application/directory_list_model.h"
#include "features/directories/presentation/directory_list_screen.h"
#include "features/directories/presentation/directory_toolbar.h"
#include "keystroke_timing.h"
#include "peak_memory.h"
#include "working_organisation.h"
#include "support/temp_data_root.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace kelmor;

namespace {

// Also handed to the keystroke timing, so the fill and the count given there cannot drift apart.
constexpr int kClients = 10'000;

void fillClients(AppDatabase &db)
{
    // A single transaction, so the 10,000 inserts share one commit.
    QCoro::waitFor(db.transaction([](SqlConnection &c) {
        const QStringList names{QStringLiteral("Alfa Trade"), QStringLiteral("Beta Build"),
                                QStringLiteral("Gamma Logistics"), QStringLiteral("Delta Mining"),
                                QStringLiteral("Omega Agro")};
        const QStringList people{QStringLiteral("Ivan Petrov"), QStringLiteral("Anna Smirnova"),
                                 QStringLiteral("Oleg Ivanov"), QStringLiteral("Maria Kuznetsova")};
        // A fixed start keeps the dates the same from run to run. Clients are half an hour apart,
        // so the last one falls in late July 2023.
        const QDateTime start(QDate(2023, 1, 1), QTime(8, 0));
        // The index goes into the name, so no two are alike: client 0 is "Alfa Trade 0", client 1
        // "Beta Build 1", client 5 "Alfa Trade 5".
        for (int i = 0; i < kClients; ++i) {
            const QString at = start.addSecs(qint64(i) * 1800).toString(Qt::ISODate);
            // Every fourth client, starting with index 3: 2,500 private persons among 7,500
            // organisations.
            const bool privatePerson = i % 4 == 3;
            c.execute(QStringLiteral("INSERT INTO clients (id, client_type, name, inn, address, phone, email, "
                                     "contact_person, contact_position, comment, rev, dirty, created_at, updated_at) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?, ?)"),
                      {newUuidV4(), privatePerson ? QStringLiteral("private_person") : QStringLiteral("organization"),
                       names[i % names.size()] + QStringLiteral(" %1").arg(i),
                       QStringLiteral("77%1").arg(10'000'000 + i * 13), QStringLiteral("Moscow, Street %1").arg(i % 300),
                       QStringLiteral("+7 900 %1").arg(1'000'000 + i), QStringLiteral("client%1@example.ru").arg(i),
                       people[i % people.size()], QStringLiteral("Director"),
                       QStringLiteral("Customer since %1").arg(2000 + i % 25), at, at});
        }
    }));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Locale and theme are set before any widget exists, so the first show is not charged with a
    // later retranslation or restyling.
    AppLocalizations::setCurrentLocale(QStringLiteral("en"));
    ThemeApplier::apply(AppTheme::light());

    // The order of these declarations matters: they are destroyed in reverse, so the router and
    // its screens go first, then the providers, the repositories and the database, and the data
    // folder last.
    test::TempDataRoot root;
    AppDatabase db;
    AppRepositories repositories{db};
    Providers providers{repositories};
    QCoro::waitFor(db.instance());
    bench::workForAnOrganisation(db);
    QElapsedTimer timer;
    timer.start();
    fillClients(db);
    std::printf("Filled %d clients: %lld ms\n", kClients, timer.elapsed());

    RouteTable table = appRouteTable(providers);
    Router router(std::move(table), Router::Redirect{});
    // A fixed size keeps the number of visible rows, and so the paint cost, comparable. Showing
    // the window before the timer restarts leaves its own creation out of the first show.
    router.resize(900, 900);
    router.show();

    // The fill has raised the peak already; the reset makes the printed one belong to the list.
    bench::resetPeakMemory();
    const double before = bench::residentMemoryMiB();
    timer.restart();
    router.go(QStringLiteral("/directory/clients"));
    // Null if the route led to another kind of screen. The checks below test the pointer before
    // they call shown(), which dereferences it.
    auto *screen = qobject_cast<DirectoryListScreen *>(router.currentScreen());
    // Waits as the application's event loop does.
    const auto shown = [screen] { return !screen->isLoading() && screen->body() == DirectoryListScreen::Body::List; };
    // Sleeps until an event arrives instead of spinning, which would take processor time from the
    // load. The 60 s limit is looked at after each wake-up.
    while (screen && !shown() && timer.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Asked again because the loop also ends when the time is up; without rows the figures below
    // would mean nothing.
    if (!screen || !shown()) {
        std::fprintf(stderr, "the list did not show its rows\n");
        return 1;
    }
    // repaint() paints at once, where update() would only queue it, so the first paint is inside
    // the time printed next.
    screen->list()->viewport()->repaint();
    std::printf("First show of %d clients (read, search texts, sort, first paint): %lld ms, +%.0f MiB resident, "
                "peak %.0f MiB\n",
                screen->model()->totalCount(), timer.elapsed(), bench::residentMemoryMiB() - before,
                bench::peakMemoryMiB());

    QListView *list = screen->list();
    // With the names filled above, the full text begins 23 of them: numbers 40, 400, 405 and 4000
    // to 4095 in steps of five. The list thus shrinks from 10,000 rows to a few as the text grows.
    bench::timeKeystrokes(screen->toolbar()->searchField(), list, QStringLiteral("alfa trade 40"), kClients,
                          "clients");

    // A change of sort and of direction re-sorts all rows once.
    for (const bool descending : {true, false}) {
        timer.restart();
        // Each click flips the direction, so the label is right only if the list starts out
        // ascending. The click's handlers run at once; queued work follows in processEvents, and
        // the repaint brings the painting into the time.
        screen->toolbar()->directionButton()->click();
        QApplication::processEvents();
        list->viewport()->repaint();
        std::printf("Direction %s: %.2f ms\n", descending ? "descending" : "ascending",
                    bench::millis(timer.nsecsElapsed()));
    }
    // No budget is checked here: the exit code is 1 only when the list did not appear.
    return 0;
}
