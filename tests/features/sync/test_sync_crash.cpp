#include "core/database/app_database.h"
#include "core/sync/change_recorder.h"
#include "features/sync/application/sync_push_service.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_api_client.h"
#include "features/sync/data/sync_config_store.h"
#include "support/await_task.h"
#include "support/process_steps.h"
#include "support/temp_data_root.h"
#include "support/test_sync_server.h"

#include <QProcess>
#include <QSet>
#include <QTest>

using namespace kelmor;

namespace {

const char *const kTime = "2025-03-01T10:00:00.000";
// Three batches of the push: two full ones and a short one.
constexpr int kDocuments = 2 * SyncPushService::kBatchSize + 10;
constexpr int kBatches = 3;
// Each batch passes three steps: read, answered, written back.
constexpr int kStepsPerBatch = 3;

QString childProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/sync_cycle_child"); }

} // namespace

// A sync cycle killed at any step of its push leaves a database that opens, checks clean
// and, synchronised again, gives the server every change exactly once.
class TestSyncCrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedCycleResumesCleanly();
};

void TestSyncCrash::killedCycleResumesCleanly()
{
    // Each round kills the first cycle one step later: a batch read, its answer in hand
    // (the server has committed it), the answer written back; then the next batch.
    for (int stopAt = 1;; ++stopAt) {
        test::TempDataRoot root;
        test::TestSyncServer server;
        const QString token = server.createCompanyAccount(QStringLiteral("eng@example.ru"), QStringLiteral("password-1"),
                                                          QStringLiteral("Acme"));
        {
            AppDatabase db;
            InMemoryCredentialStore credentials;
            SyncConfigStore store(db, credentials);
            test::await(store.setBaseUrl(server.baseUrl()));
            test::await(db.transaction([](SqlConnection &c) {
                for (int i = 0; i < kDocuments; ++i) {
                    const QString id = QStringLiteral("doc-%1").arg(i, 3, 10, QLatin1Char('0'));
                    c.execute(QStringLiteral("INSERT INTO documents (id, document_type, document_number, status, "
                                             "language, created_at, updated_at) "
                                             "VALUES (?, 'defect_report', ?, 'draft', 'ru', ?, ?)"),
                              {id, QStringLiteral("D-%1").arg(i), kTime, kTime});
                    ChangeRecorder().markUpsert(c, QStringLiteral("documents"), id);
                }
            }));
            test::await(db.close());
        }

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KELMOR_TEST_SYNC_TOKEN"), token);
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(childProgram(), {root.path(), QString::number(stopAt)});
        QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
        const QByteArray reached = test::waitForChildStep(first, stopAt, 60'000);
        if (reached.isEmpty()) {
            // The push ended before that step: every step of it was a kill point.
            QVERIFY(first.state() == QProcess::NotRunning || first.waitForFinished(10'000));
            QVERIFY2(first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0,
                     first.readAllStandardError().constData());
            QCOMPARE(stopAt, kBatches * kStepsPerBatch + 1);
            break;
        }
        first.kill(); // SIGKILL, while the child stands at the step
        QVERIFY(first.waitForFinished(10'000));
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);
        // A batch is sent after its "read" step and answered before its "answered" one.
        const int pushesBeforeKill = int(server.requestsTo(QStringLiteral("/sync/push")).size());
        QVERIFY2(pushesBeforeKill == (stopAt + 1) / kStepsPerBatch, reached.constData());

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(childProgram(), {root.path()});
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 120'000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());

        // The server holds every document once, each under a revision of its own.
        const SyncApiClient client(server.baseUrl(), token);
        QSet<QString> ids;
        QSet<qint64> revisions;
        int documentChanges = 0;
        qint64 cursor = 0;
        for (bool more = true; more;) {
            const PullResponse page = test::await(client.pull(cursor));
            for (const PullChange &change : page.changes) {
                if (change.table != QLatin1String("documents"))
                    continue;
                ++documentChanges;
                ids.insert(QString::fromStdString(change.data["id"].get<std::string>()));
                revisions.insert(change.serverRev);
            }
            cursor = page.nextCursor;
            more = page.hasMore;
        }
        QVERIFY2(documentChanges == kDocuments, reached.constData());
        QCOMPARE(ids.size(), kDocuments);
        QCOMPARE(revisions.size(), kDocuments);
        // No change was applied twice: the revisions of the documents follow one another.
        const auto [lowest, highest] = std::minmax_element(revisions.cbegin(), revisions.cend());
        QCOMPARE(*highest - *lowest + 1, qint64(kDocuments));

        AppDatabase db;
        const auto check = test::await(db.run([](SqlConnection &c) {
            return c.queryOne(QStringLiteral("PRAGMA integrity_check"))->at(0).toString();
        }));
        QCOMPARE(check, QStringLiteral("ok"));
        const auto counts = test::await(db.run([](SqlConnection &c) {
            return QList<qint64>{
                c.queryOne(QStringLiteral("SELECT COUNT(*) FROM sync_outbox"))->at(0).toLongLong(),
                c.queryOne(QStringLiteral("SELECT COUNT(*) FROM documents WHERE dirty = 0 AND server_rev IS NOT NULL"))
                    ->at(0)
                    .toLongLong(),
                c.queryOne(QStringLiteral("SELECT COUNT(*) FROM documents"))->at(0).toLongLong()};
        }));
        QCOMPARE(counts, (QList<qint64>{0, kDocuments, kDocuments}));
        test::await(db.close());
    }
}

QTEST_GUILESS_MAIN(TestSyncCrash)
#include "test_sync_crash.moc"
