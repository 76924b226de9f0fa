// Block editor benchmark: 10,000 clients and 10,000 machines in a real database, the
// main-information and machine blocks of a work order and the client and equipment
// blocks of an inspection act opened through the application's router. Prints the time
// until each block is ready (document read, the persons, every picker's rows shown),
// against its target of 150 ms with "met" or "MISSED", and the longest the event loop
// stood still meanwhile; then, per keystroke into a text field, the time from the key
// event to the repainted field, with the statements the database ran while typing (none
// expected: a keystroke reads no directory and a burst writes once after its last key);
// it is not a test. Before each block the work the previous screen left going has ended,
// so that the figures are the block's own.

#include "app/app_repositories.h"
#include "app/app_routes.h"
#include "app/providers.h"
#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/database/statement_faults.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/router.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "features/documents/presentation/directory_record_picker.h"
#include "features/documents/presentation/document_block_edit_screen.h"
#include "peak_memory.h"
#include "working_organisation.h"
#include "support/detached_work.h"
#include "support/temp_data_root.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace kelmor;

namespace {

constexpr int kClients = 10'000;
constexpr int kMachines = 10'000;
constexpr qint64 kReadyTargetMs = 150;

QString fill(AppDatabase &db)
{
    return QCoro::waitFor(db.transaction([](SqlConnection &c) {
        const QString now = localIsoNow();
        QStringList clientIds;
        for (int i = 0; i < kClients; ++i) {
            clientIds.append(newUuidV4());
            c.execute(QStringLiteral("INSERT INTO clients (id, name, inn, created_at, updated_at) VALUES (?, ?, ?, ?, ?)"),
                      {clientIds.last(), QStringLiteral("ООО «Клиент %1»").arg(i),
                       QStringLiteral("77%1").arg(i, 8, 10, QLatin1Char('0')), now, now});
        }
        for (int i = 0; i < kClients; i += 100)
            c.execute(QStringLiteral("INSERT INTO responsibles (id, client_id, full_name, created_at, updated_at) "
                                     "VALUES (?, ?, ?, ?, ?)"),
                      {newUuidV4(), clientIds.first(), QStringLiteral("Person %1").arg(i), now, now});
        for (int i = 0; i < kMachines; ++i)
            c.execute(QStringLiteral("INSERT INTO equipment (id, client_id, brand, model, serial_number, created_at, "
                                     "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {newUuidV4(), clientIds[i % kClients], QStringLiteral("Komatsu"),
                       QStringLiteral("PC%1").arg(200 + i % 40), QStringLiteral("SN-%1").arg(i * 7), now, now});
        return clientIds.first();
    }));
}

double millis(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

// The block is shown with everything it reads: the document, the persons it lists and
// the rows of every picker.
bool isReady(DocumentBlockEditScreen *screen)
{
    if (!screen->isLoaded() || !screen->body())
        return false;
    for (DirectoryRecordPicker *picker : screen->body()->findChildren<DirectoryRecordPicker *>())
        if (!picker->hasRead())
            return false;
    return (!screen->responsibles().requested || screen->responsibles().answered);
}

struct OpenedBlock {
    QString route;
    QString name;
    QString column; // the text field typed into
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    AppLocalizations::setCurrentLocale(QStringLiteral("ru"));
    ThemeApplier::apply(AppTheme::light());

    test::TempDataRoot root;
    auto statements = std::make_shared<StatementFaults>();
    AppDatabase db(AppDatabase::Options{.statementFaults = statements});
    AppRepositories repositories{db};
    Providers providers{repositories};
    QCoro::waitFor(db.instance());
    bench::workForAnOrganisation(db);
    QElapsedTimer timer;
    timer.start();
    const QString customer = fill(db);
    const QString id = QCoro::waitFor(repositories.documentCreation().create(DocumentType::WorkOrder));
    QCoro::waitFor(repositories.documents().autosave(
        id, ColumnMap{{"work_order_customer_id", customer}, {"client_id", customer}, {"work_order_owner_id", customer}}));
    std::printf("Filled %d clients and %d machines: %lld ms\n", kClients, kMachines, timer.elapsed());

    // An inspection act whose client and equipment point at rows of the 10,000.
    const QString act = QCoro::waitFor(repositories.documentCreation().create(DocumentType::InspectionAct));
    QCoro::waitFor(repositories.documents().autosave(act, ColumnMap{{"client_id", customer}}));

    RouteTable table = appRouteTable(providers);
    Router router(std::move(table), Router::Redirect{});
    router.resize(900, 900);
    router.show();

    const QList<OpenedBlock> blocks{
        {QStringLiteral("/documents/%1/work-order/block/workOrderMainInfo").arg(id),
         QStringLiteral("work order, main information"), QStringLiteral("document_number")},
        {QStringLiteral("/documents/%1/work-order/block/workOrderMachine").arg(id), QStringLiteral("work order, machine"),
         QStringLiteral("work_order_brand")},
        {QStringLiteral("/documents/%1/block/client").arg(act), QStringLiteral("inspection act, client"),
         QStringLiteral("responsible_person_name")},
        {QStringLiteral("/documents/%1/block/equipment").arg(act), QStringLiteral("inspection act, equipment"),
         QString()},
    };
    int exitCode = 0;
    for (const OpenedBlock &block : blocks) {
        router.go(QStringLiteral("/dashboard"));
        QApplication::processEvents();
        // The home screen's tabs read what they show (the settings tab the sync account,
        // through the system's key store) and those reads outlive the screen: they end
        // before the block opens, so that its time and its statements are its own.
        if (!test::waitForDetachedTasks()) {
            std::fprintf(stderr, "the home screen's work did not end\n");
            return 1;
        }
        bench::resetPeakMemory();
        const double before = bench::residentMemoryMiB();
        // The longest time the event loop stood still while the block opened: a 1 ms timer
        // that is late by it.
        QElapsedTimer sinceTurn;
        double longestPauseMs = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestPauseMs = std::max(longestPauseMs, millis(sinceTurn.nsecsElapsed()));
            sinceTurn.restart();
        });
        timer.restart();
        sinceTurn.start();
        tick.start();
        router.go(block.route);
        auto *screen = qobject_cast<DocumentBlockEditScreen *>(router.currentScreen());
        while (screen && !isReady(screen) && timer.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!screen || !isReady(screen)) {
            std::fprintf(stderr, "%s did not get ready\n", qPrintable(block.name));
            return 1;
        }
        // What the user sees: the first paint of the filled block.
        screen->repaint();
        const qint64 readyMs = timer.elapsed();
        tick.stop();
        std::printf("%s ready (document, persons, pickers of %d rows): %lld ms (at most %lld): %s; longest "
                    "event-loop pause %.1f ms; +%.0f MiB resident, peak %.0f MiB\n",
                    qPrintable(block.name), kClients, readyMs, kReadyTargetMs,
                    readyMs <= kReadyTargetMs ? "met" : "MISSED", longestPauseMs,
                    bench::residentMemoryMiB() - before, bench::peakMemoryMiB());
        std::fflush(stdout);
        if (block.column.isEmpty())
            continue;

        QLineEdit *input = nullptr;
        for (QLineEdit *edit : screen->body()->findChildren<QLineEdit *>())
            if (edit->property("blockColumn").toString() == block.column)
                input = edit;
        if (!input) {
            std::fprintf(stderr, "no field %s\n", qPrintable(block.column));
            return 1;
        }
        input->setFocus();
        statements->countOnly();
        QList<qint64> times;
        for (const QChar c : QStringLiteral("WO-2026-0042 Komatsu")) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            timer.restart();
            QApplication::sendEvent(input, &press);
            QApplication::processEvents();
            input->repaint();
            times.append(timer.nsecsElapsed());
        }
        const int whileTyping = statements->statementsRun();
        qint64 total = 0;
        for (const qint64 t : times)
            total += t;
        std::printf("  per keystroke (%lld keys): mean %.2f ms, max %.2f ms; statements while typing: %d\n",
                    qint64(times.size()), millis(total / times.size()),
                    millis(*std::max_element(times.begin(), times.end())), whileTyping);
        if (whileTyping != 0)
            exitCode = 1;
        // The burst's one save.
        timer.restart();
        while (screen->isSavePending() || screen->isSaving())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::printf("  the save after the burst: %d statements\n", statements->statementsRun());
    }
    return exitCode;
}
