#include "core/common/uuid.h"
#include "features/sync/data/keychain_credential_store.h"
#include "support/await_task.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

using namespace kelmor;
using namespace std::chrono_literals;

// The system store may or may not work where the tests run (no secret service on a
// build machine). Either way a secret written must read back, a missing one must read
// as none, no call may outlast its time limit, and the secret must never land in a
// file of the home folder.
class TestKeychainStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTripWithOrWithoutTheSystemStore();
};

void TestKeychainStore::roundTripWithOrWithoutTheSystemStore()
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(".local/share").toUtf8());

    KeychainCredentialStore store(QStringLiteral("kelmor-test-") + newUuidV4(), 1500ms);
    QSignalSpy unavailable(&store, &CredentialStore::persistenceUnavailable);
    const QString secret = QStringLiteral("secret-") + newUuidV4();

    QElapsedTimer timer;
    timer.start();
    // Whether the system store took the secret is reported, never assumed.
    const bool kept = test::await(store.write("sync_access_token", secret));
    QCOMPARE(kept, store.isAvailable());
    QCOMPARE(test::await(store.read("sync_access_token")), std::optional<QString>(secret));
    QCOMPARE(test::await(store.read("missing_key")), std::optional<QString>());
    QCOMPARE(test::await(store.remove("sync_access_token")), store.isAvailable());
    QCOMPARE(test::await(store.read("sync_access_token")), std::optional<QString>());
    // Five calls, each bounded by the limit.
    QVERIFY(timer.elapsed() < 5 * 1500 + 1000);

    if (store.isAvailable())
        QCOMPARE(unavailable.count(), 0);
    else
        QCOMPARE(unavailable.count(), 1); // told once, however many calls followed

    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(secret.toUtf8()), qPrintable(file.fileName()));
    }
}

QTEST_GUILESS_MAIN(TestKeychainStore)
#include "test_keychain_store.moc"
