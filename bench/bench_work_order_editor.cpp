// Work-order block editor benchmark: 10,000 clients and 10,000 machines in a real
// database, the main-information and machine blocks of a work order opened through the
// application's router. Prints the time until each block is ready (document read, the
// customer's persons, every picker's rows shown) and, per keystroke into a text field,
// the time from the key event to the repainted field, with the statements the database
// ran while typing (none expected: a keystroke reads no directory and a burst writes once
// after its last key); it is not a test.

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
#include "features/work_order/presentation/work_order_block_edit_screen.h"
#include "peak_memory.h"
#include "support/temp_data_root.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace kelmor;

namespace {

constexpr int kClients = 10'000;
constexpr int kMachines = 10'000;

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

bool pickersRead(WorkOrderBlockEditScreen *screen)
{
    for (DirectoryRecordPicker *picker : {screen->customerPicker(), screen->ownerPicker(), screen->equipmentPicker()})
        if (picker && !picker->hasRead())
            return false;
    return screen->isLoaded() && screen->body() &&
           (!screen->responsibles().requested || screen->responsibles().answered);
}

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
    QElapsedTimer timer;
    timer.start();
    const QString customer = fill(db);
    const QString id = QCoro::waitFor(repositories.documentCreation().create(DocumentType::WorkOrder));
    QCoro::waitFor(repositories.documents().autosave(
        id, ColumnMap{{"work_order_customer_id", customer}, {"client_id", customer}, {"work_order_owner_id", customer}}));
    std::printf("Filled %d clients and %d machines: %lld ms\n", kClients, kMachines, timer.elapsed());

    RouteTable table = appRouteTable(providers);
    Router router(std::move(table), Router::Redirect{});
    router.resize(900, 900);
    router.show();

    int exitCode = 0;
    for (const QString &block : {QStringLiteral("workOrderMainInfo"), QStringLiteral("workOrderMachine")}) {
        router.go(QStringLiteral("/dashboard"));
        QApplication::processEvents();
        bench::resetPeakMemory();
        const double before = bench::residentMemoryMiB();
        timer.restart();
        router.go(QStringLiteral("/documents/%1/work-order/block/%2").arg(id, block));
        auto *screen = qobject_cast<WorkOrderBlockEditScreen *>(router.currentScreen());
        while (screen && !pickersRead(screen) && timer.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!screen || !pickersRead(screen)) {
            std::fprintf(stderr, "%s did not get ready\n", qPrintable(block));
            return 1;
        }
        std::printf("%s ready (document, persons, pickers of %d rows): %lld ms, +%.0f MiB resident, peak %.0f MiB\n",
                    qPrintable(block), kClients, timer.elapsed(), bench::residentMemoryMiB() - before,
                    bench::peakMemoryMiB());

        const QString column = block == QLatin1String("workOrderMainInfo") ? QStringLiteral("document_number")
                                                                            : QStringLiteral("work_order_brand");
        QLineEdit *input = nullptr;
        for (QLineEdit *edit : screen->body()->findChildren<QLineEdit *>())
            if (edit->property("blockColumn").toString() == column)
                input = edit;
        if (!input) {
            std::fprintf(stderr, "no field %s\n", qPrintable(column));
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
