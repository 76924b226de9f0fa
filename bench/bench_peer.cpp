// LAN exchange benchmark: 10,000 client rows move one way from a host in a second
// process (the tests' peer_host_child) to an empty device, against plain inserts of the
// same rows into an empty database in one transaction, and in transactions of 100 rows as
// the exchange writes them. The rows carry the server revisions a synchronised device
// holds. Each round then exchanges once more, when nothing moves: what the manifests
// cost. Each is measured in five rounds, one after the other; the medians are compared:
// the exchange under 5 s and within three times the inserts in one transaction. Prints
// every round and the verdict; it is not a test.
// Usage: bench_peer [path of peer_host_child]

#include "bench_median.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/peer/peer_controllers.h"
#include "features/sync/peer/peer_repository.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#include <QCoro/QCoroTask>

#include <cstdio>

using namespace kelmor;

namespace {

constexpr int kRows = 10'000;
constexpr int kBatchRows = 100;
constexpr int kRounds = 5;

void insertClients(SqlConnection &c, int from = 0, int to = kRows)
{
    for (int i = from; i < to; ++i) {
        c.execute(QStringLiteral("INSERT INTO clients (id, client_type, name, inn, phone, email, address, created_at, "
                                 "updated_at, server_rev, dirty) VALUES (?, 'company', ?, ?, '+7 900 000 00 00', "
                                 "'client@example.ru', 'ул. Ленина, 1', '2025-03-01T10:00:00.000', "
                                 "'2025-03-01T10:00:00.000', ?, 0)"),
                  {QStringLiteral("client-%1").arg(i), QStringLiteral("ООО «Клиент %1»").arg(i),
                   QStringLiteral("77%1").arg(i, 8, 10, QLatin1Char('0')), i + 1});
    }
}

// Milliseconds to insert the rows into a new database in transactions of `perTransaction`.
qint64 timedInserts(int perTransaction)
{
    QTemporaryDir root;
    AppPaths::initWithRoot(root.path());
    AppDatabase database;
    QCoro::waitFor(database.run([](SqlConnection &) {}));
    QElapsedTimer clock;
    clock.start();
    for (int from = 0; from < kRows; from += perTransaction) {
        const int to = std::min(from + perTransaction, kRows);
        QCoro::waitFor(database.transaction([from, to](SqlConnection &c) { insertClients(c, from, to); }));
    }
    return clock.elapsed();
}

void setOrg(AppDatabase &database)
{
    QCoro::waitFor(database.run([](SqlConnection &c) {
        c.execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES "
                                 "('sync_org_id', 'org-bench', '2025-01-01T00:00:00.000')"));
    }));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString child = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(KELMOR_PEER_HOST_CHILD);

    QTemporaryDir hostRoot;
    {
        AppDatabase host(AppDatabase::Options{QDir(hostRoot.path()).filePath(QStringLiteral("kelmor_v0_001.sqlite")), {}, {}});
        QCoro::waitFor(host.transaction([](SqlConnection &c) {
            insertClients(c);
            c.execute(QStringLiteral("UPDATE defect_categories SET created_at = '2020-01-01T00:00:00.000', "
                                     "updated_at = '2020-01-01T00:00:00.000'"));
        }));
        setOrg(host);
    }
    QProcess process;
    process.start(child, {hostRoot.path()});
    if (!process.waitForStarted(30'000) || !process.waitForReadyRead(60'000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(child));
        return 1;
    }
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^PORT (\\d+) CODE (\\d{6})"))
                                              .match(QString::fromUtf8(process.readLine()).trimmed());
    if (!match.hasMatch()) {
        std::fprintf(stderr, "the host did not say its port\n");
        return 1;
    }

    // Each round: plain inserts of the same rows, the measure to compare with; the same
    // inserts in transactions of 100 rows, as the exchange writes them, which shows what
    // its one commit per batch costs; the exchange into a new, empty device; and a second
    // exchange of the two, where only the manifests go.
    std::vector<qint64> inserts;
    std::vector<qint64> batched;
    std::vector<qint64> exchanges;
    std::vector<qint64> repeats;
    for (int round = 1; round <= kRounds; ++round) {
        inserts.push_back(timedInserts(kRows));
        batched.push_back(timedInserts(kBatchRows));

        QTemporaryDir clientRoot;
        AppPaths::initWithRoot(clientRoot.path());
        AppDatabase database;
        QCoro::waitFor(database.run([](SqlConnection &c) {
            c.execute(QStringLiteral("UPDATE defect_categories SET created_at = '2020-01-01T00:00:00.000', "
                                     "updated_at = '2020-01-01T00:00:00.000'"));
        }));
        setOrg(database);
        InMemoryCredentialStore credentials;
        SyncConfigStore store(database, credentials);
        PeerRepository repository(database);
        PeerLinkController link(store, repository);

        // One exchange with the host, timed into `times`; false when it failed.
        const auto exchange = [&](std::vector<qint64> &times) {
            QElapsedTimer clock;
            clock.start();
            QCoro::waitFor(link.connectAndSync(QStringLiteral("127.0.0.1:") + match.captured(1), match.captured(2)));
            times.push_back(clock.elapsed());
            if (!link.state().summary)
                std::fprintf(stderr, "exchange failed: %s\n", qPrintable(link.state().error.value_or(QString())));
            return link.state().summary.has_value();
        };
        if (!exchange(exchanges))
            return 1;
        const int received = link.state().summary->rowsReceived;
        if (!exchange(repeats))
            return 1;
        const int moved = link.state().summary->rowsReceived + link.state().summary->rowsSent;
        std::printf("round %d: exchange %lld ms, plain inserts %lld ms, in transactions of %d rows %lld ms; "
                    "rows received %d of %d; again, manifests only: %lld ms, rows moved %d\n",
                    round, static_cast<long long>(exchanges.back()), static_cast<long long>(inserts.back()), kBatchRows,
                    static_cast<long long>(batched.back()), received, kRows, static_cast<long long>(repeats.back()),
                    moved);
        if (received != kRows || moved != 0)
            return 2;
    }
    process.kill();
    process.waitForFinished(10'000);

    const qint64 exchangeMs = bench::median(exchanges);
    const qint64 insertMs = std::max<qint64>(bench::median(inserts), 1);
    const qint64 batchedMs = std::max<qint64>(bench::median(batched), 1);
    const bool fast = exchangeMs < 5000;
    const bool close = exchangeMs <= 3 * insertMs;
    std::printf("medians of %d rounds:\n", kRounds);
    std::printf("exchange: %lld ms (target < 5000 ms): %s\n", static_cast<long long>(exchangeMs), fast ? "ok" : "SLOW");
    std::printf("plain inserts: %lld ms; exchange / inserts = %.1f (target <= 3): %s\n",
                static_cast<long long>(insertMs), double(exchangeMs) / double(insertMs), close ? "ok" : "SLOW");
    std::printf("plain inserts in transactions of %d rows: %lld ms; exchange / those = %.1f\n", kBatchRows,
                static_cast<long long>(batchedMs), double(exchangeMs) / double(batchedMs));
    std::printf("second exchange, manifests of %d rows only: %lld ms\n", kRows,
                static_cast<long long>(bench::median(repeats)));
    return fast && close ? 0 : 2;
}
