// History search benchmark: 10,000 documents with their clients and machines in a real
// database, the history screen opened through the application's router, and the search
// text typed one key at a time into its search field. Prints the time of the first load
// (query, display names, model) and, per keystroke, the time from the key event to the
// repainted list, with the memory the screen holds: in a window 420 wide, 1400 wide (the
// list beside the preview) and, last, at the width where some rows' chips go under their
// texts and others' do not, so the rows are of two heights; it is not a test.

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
#include "features/documents/application/display_name_resolver.h"
#include "features/documents/application/document_history_model.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/presentation/documents_history_screen.h"
#include "keystroke_timing.h"
#include "peak_memory.h"
#include "support/temp_data_root.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStyleOptionViewItem>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace kelmor;

namespace {

constexpr int kDocuments = 10'000;
constexpr int kClients = 101;
constexpr int kMachines = 400;

void fillDocuments(AppDatabase &db)
{
    QCoro::waitFor(db.transaction([](SqlConnection &c) {
        const QStringList clients{QStringLiteral("Alfa Trade"), QStringLiteral("Beta Build"),
                                  QStringLiteral("Gamma Logistics"), QStringLiteral("Delta Mining"),
                                  QStringLiteral("Omega Agro")};
        const QStringList brands{QStringLiteral("Volvo"), QStringLiteral("Komatsu"), QStringLiteral("CAT"),
                                 QStringLiteral("Hitachi")};
        const QStringList types{QStringLiteral("defect_report"), QStringLiteral("inspection_act"),
                                QStringLiteral("work_order"), QStringLiteral("work_completion_act")};
        const QStringList statuses{QStringLiteral("draft"), QStringLiteral("pdf_generated"), QStringLiteral("sent"),
                                   QStringLiteral("signed")};
        const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
        const QString now = localIsoNow();
        QStringList clientIds;
        for (int i = 0; i < kClients; ++i) {
            clientIds.append(newUuidV4());
            c.execute(QStringLiteral("INSERT INTO clients (id, name, created_at, updated_at) VALUES (?, ?, ?, ?)"),
                      {clientIds.last(), clients[i % clients.size()] + QStringLiteral(" %1").arg(i), now, now});
        }
        QStringList machineIds;
        for (int i = 0; i < kMachines; ++i) {
            machineIds.append(newUuidV4());
            c.execute(QStringLiteral("INSERT INTO equipment (id, client_id, brand, model, serial_number, created_at, "
                                     "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {machineIds.last(), clientIds[i % kClients], brands[i % brands.size()],
                       QStringLiteral("EC%1").arg(200 + i % 40), QStringLiteral("SN-%1").arg(i * 7), now, now});
        }
        for (int i = 0; i < kDocuments; ++i) {
            const QString at = start.addSecs(qint64(i) * 3600).toString(Qt::ISODate);
            c.execute(QStringLiteral("INSERT INTO documents (id, document_type, document_number, status, language, "
                                     "client_id, equipment_id, employee_name, responsible_person_name, created_at, "
                                     "updated_at) VALUES (?, ?, ?, ?, 'ru', ?, ?, ?, ?, ?, ?)"),
                      {newUuidV4(), types[i % types.size()], QStringLiteral("DV-2025-%1").arg(i, 5, 10, QLatin1Char('0')),
                       statuses[i % statuses.size()], clientIds[i % kClients], machineIds[i % kMachines],
                       QStringLiteral("Engineer %1").arg(i % 37), QStringLiteral("Manager %1").arg(i % 11), at, at});
        }
    }));
}

// Lets the router lay the screen out at its new size: the list lays its rows out again a
// moment after a resize, which would otherwise land in the first timed key.
void settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The list's width, just under `from`, at which its rows are of more than one height;
// 0 if there is none down to half of it.
int mixedWidth(DocumentsHistoryScreen &screen, int from)
{
    const QAbstractItemDelegate *delegate = screen.list()->itemDelegate();
    const DocumentHistoryModel &rows = *screen.model();
    QStyleOptionViewItem option;
    option.font = screen.list()->font();
    for (int width = from; width > from / 2; --width) {
        option.rect = QRect(0, 0, width, 0);
        const int first = delegate->sizeHint(option, rows.index(0)).height();
        for (int row = 1; row < rows.rowCount(); ++row) {
            if (delegate->sizeHint(option, rows.index(row)).height() != first)
                return width;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    AppLocalizations::setCurrentLocale(QStringLiteral("en"));
    ThemeApplier::apply(AppTheme::light());

    test::TempDataRoot root;
    AppDatabase db;
    AppRepositories repositories{db};
    Providers providers{repositories};
    QCoro::waitFor(db.instance());
    QElapsedTimer timer;
    timer.start();
    fillDocuments(db);
    std::printf("Filled %d documents, %d clients, %d machines: %lld ms\n", kDocuments, kClients, kMachines,
                timer.elapsed());

    // The two steps of a load on their own.
    timer.restart();
    const QList<DocumentRecord> records = QCoro::waitFor(repositories.documents().list());
    const qint64 listed = timer.elapsed();
    timer.restart();
    const QList<DocumentDisplayNames> names = QCoro::waitFor(repositories.displayNames().resolveAll(records));
    std::printf("Reading %lld documents: %lld ms; their names: %lld ms\n", qint64(records.size()), listed,
                timer.elapsed());

    RouteTable table = appRouteTable(providers);
    Router router(std::move(table), Router::Redirect{});
    router.resize(420, 900);
    router.go(QStringLiteral("/documents/history"));
    router.show();

    bench::resetPeakMemory();
    const double before = bench::residentMemoryMiB();
    timer.restart();
    auto *screen = qobject_cast<DocumentsHistoryScreen *>(router.currentScreen());
    // Waits as the application's event loop does (QTest::qWaitFor would sleep 10 ms
    // between polls, once for every database round trip of the load).
    const auto shown = [screen] {
        return !screen->isLoading() && screen->body() == DocumentsHistoryScreen::Body::List;
    };
    while (screen && !shown() && timer.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!screen || !shown()) {
        std::fprintf(stderr, "the history did not show its list (%s)\n",
                     screen ? (screen->isLoading() ? "still loading" : "shows no list") : "no screen");
        return 1;
    }
    // The window's first paint with the rows, which the event loop would otherwise leave
    // to the first timed key.
    QCoreApplication::processEvents();
    router.repaint();
    std::printf("First load of the history (query, names, model, first paint): %lld ms, +%.0f MiB resident, "
                "peak %.0f MiB\n",
                timer.elapsed(), bench::residentMemoryMiB() - before, bench::peakMemoryMiB());

    auto *search = screen->findChild<QLineEdit *>(QStringLiteral("historySearch"));
    const QString typed = QStringLiteral("alfa trade 40");
    std::printf("Window 420 wide:\n");
    bench::timeKeystrokes(search, screen->list(), typed, kDocuments, "documents");

    router.resize(1400, 900);
    settle();
    std::printf("Window 1400 wide (list %d wide beside the preview):\n", screen->list()->width());
    bench::timeKeystrokes(search, screen->list(), typed, kDocuments, "documents");

    // Through 1100 first: resized straight from the expanded layout, the window would keep
    // the width that layout needs (list and preview), wider than 420.
    router.resize(1100, 900);
    settle();
    router.resize(420, 900);
    settle();
    const int viewport = screen->list()->viewport()->width();
    if (const int mixed = mixedWidth(*screen, viewport)) {
        router.resize(420 - (viewport - mixed), 900);
        settle();
        std::printf("Window %d wide, rows of two heights (list viewport %d):\n", router.width(),
                    screen->list()->viewport()->width());
        bench::timeKeystrokes(search, screen->list(), typed, kDocuments, "documents");
    } else {
        std::printf("No width under %d px where the rows are of two heights\n", viewport);
    }
    return 0;
}
