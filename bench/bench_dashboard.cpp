// Dashboard benchmark: 10,000 documents with their clients in a real database, each
// document waiting in the outbox as after a long time offline, and the dashboard's data
// load (the live documents' states and the newest four whole, counted in memory, the
// outbox counted, then four display-name lookups) timed over several runs beside a read
// of every document whole. Says whether the load stays under 200 ms; it is not a test.

#include "bench_median.h"
#include "app/app_repositories.h"
#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "features/dashboard/application/dashboard_data.h"
#include "support/temp_data_root.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace kelmor;

namespace {

// The list read further down returns this many records whole, while the verdict rests on the
// dashboard load alone.
constexpr int kDocuments = 10'000;
constexpr int kClients = 100;
constexpr int kRuns = 7;
// The comparison in main is strict: a median of 199 ms passes and one of 200 ms fails. Times are
// whole milliseconds, so fractions are dropped first.
constexpr qint64 kBudgetMs = 200;

// Puts 100 clients, 10,000 documents and 10,000 outbox rows in one transaction, so the fill pays
// for one commit instead of 20,100.
void fillDocuments(AppDatabase &db)
{
    QCoro::waitFor(db.transaction([](SqlConnection &c) {
        // Types and statuses are both four long and both picked by i % 4, so they move in step:
        // defect reports are drafts, inspection acts have pdf_generated, and so on, 2,500
        // documents of each pair.
        const QStringList types{QStringLiteral("defect_report"), QStringLiteral("inspection_act"),
                                QStringLiteral("work_order"), QStringLiteral("work_completion_act")};
        const QStringList statuses{QStringLiteral("draft"), QStringLiteral("pdf_generated"),
                                   QStringLiteral("waiting_for_sync"), QStringLiteral("synced")};
        const QString now = localIsoNow();
        QStringList clientIds;
        for (int i = 0; i < kClients; ++i) {
            clientIds.append(newUuidV4());
            c.execute(QStringLiteral("INSERT INTO clients (id, name, created_at, updated_at) VALUES (?, ?, ?, ?)"),
                      {clientIds.last(), QStringLiteral("Client %1").arg(i), now, now});
        }
        // Documents lie half an hour apart and end 30 minutes before now, reaching back about 208
        // days. How many fall on today depends on the clock: at 10:00 the newest is from 09:30 and
        // 20 are from today, while shortly after midnight there may be none.
        const QDateTime start = localNow().addSecs(-qint64(kDocuments) * 1800);
        // Clients are dealt out by i % 100, so the last four documents belong to clients 96 to 99,
        // four different names to look up.
        for (int i = 0; i < kDocuments; ++i) {
            const QString at = toLocalIso(start.addSecs(qint64(i) * 1800));
            const QString id = newUuidV4();
            // Long texts in the other columns, as filled documents have them.
            c.execute(QStringLiteral("INSERT INTO documents (id, document_type, document_number, status, language, "
                                     "client_id, conclusion, inspection_basis, pdf_path, is_pdf_outdated, created_at, "
                                     "updated_at) VALUES (?, ?, ?, ?, 'ru', ?, ?, ?, ?, ?, ?, ?)"),
                      {id, types[i % types.size()], QStringLiteral("DV-2026-%1").arg(i, 5, 10, QLatin1Char('0')),
                       statuses[i % statuses.size()], clientIds[i % kClients], QString(600, QLatin1Char('c')),
                       QString(400, QLatin1Char('d')),
                       i % 3 == 0 ? QVariant(QStringLiteral("generated/%1.pdf").arg(i)) : QVariant(), i % 6 == 0, at,
                       at});
            // One outbox row per document, in the same transaction and with the document's own
            // time.
            c.execute(QStringLiteral("INSERT INTO sync_outbox (id, entity_table, entity_id, operation, created_at) "
                                     "VALUES (?, 'documents', ?, 'upsert', ?)"),
                      {newUuidV4(), id, at});
        }
    }));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Declared before the database, so it is destroyed after it and the folder outlives the
    // objects built on it.
    test::TempDataRoot root;
    AppDatabase db;
    AppRepositories repositories{db};
    // Opened before the timer starts, so the fill's figure leaves the opening out.
    QCoro::waitFor(db.instance());
    QElapsedTimer timer;
    timer.start();
    fillDocuments(db);
    std::printf("Filled %d documents and %d clients: %lld ms\n", kDocuments, kClients, timer.elapsed());

    QList<qint64> loads;
    DashboardData data;
    // The first load counts like the others; `data` is overwritten each time, so the counts
    // printed are those of the last run.
    for (int run = 0; run < kRuns; ++run) {
        timer.restart();
        data = QCoro::waitFor(loadDashboardData(db, repositories.documents(), repositories.displayNames()));
        loads.append(timer.elapsed());
    }
    std::printf("Dashboard load: median %lld ms, slowest %lld ms over %d runs (drafts %d, ready %d, today %d, "
                "waiting %lld, %lld recent)\n",
                bench::median(loads), *std::max_element(loads.begin(), loads.end()), kRuns, data.counts.drafts,
                data.counts.ready, data.counts.today, data.waitingForSync, qint64(data.recent.size()));

    QList<qint64> lists;
    for (int run = 0; run < 3; ++run) {
        timer.restart();
        const QList<DocumentRecord> all = QCoro::waitFor(repositories.documents().list());
        lists.append(timer.elapsed());
        // The list lives until the end of the loop body, after the sample is taken, so freeing
        // 10,000 records is not timed.
        Q_UNUSED(all);
    }
    std::printf("For comparison, every document read whole: median %lld ms\n", bench::median(lists));

    // The median of seven is the fourth fastest, so up to three slow runs do not fail the
    // benchmark.
    const bool within = bench::median(loads) < kBudgetMs;
    std::printf("%s: the dashboard load %s the %lld ms budget\n", within ? "PASS" : "FAIL",
                within ? "stays under" : "exceeds", kBudgetMs);
    // A load over the budget also shows in the exit code, for scripts that run this.
    return within ? 0 : 1;
}
