/*
 * Checks how sync settings and preferences are read back from stored text, which of them a
 * sign-out clears, and when the session gate reports a session. The simpler tests work on one
 * fixture: they plant or read raw setting rows beside the store's own getters and setters, so that
 * the stored text and its interpretation are checked separately. The sign-out tests instead build
 * several runs in turn over one database and one hash standing for the system's credential store.
 * What a run kept only in memory is lost with it, so a later run shows what really persisted.
 */
#include "core/database/app_database.h"
#include "core/settings/app_preferences_repository.h"
#include "core/settings/settings_table.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/data/sync_session_gate.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTimer>

using namespace kelmor;

namespace {

// A data root with a database and a store over an in-memory credential store.
struct Fixture {
    // Members are built in this order and destroyed in reverse. The data root has to exist before
    // the database, and the store is made from the two members above it, so it must stay last.
    test::TempDataRoot root;
    AppDatabase db;
    InMemoryCredentialStore credentials;
    SyncConfigStore store{db, credentials};

    // Goes past the store's setters, so a test can plant text that they would not write, such as
    // "abc" for a number.
    void set(const QString &key, const QString &value) { test::await(writeSetting(db, key, value)); }
    std::optional<QString> get(const QString &key) { return test::await(readSetting(db, key)); }
};

// Stands in for the operating system's credential store between runs: `system` is what
// outlives a run, and each run makes a new double over it. A failing double keeps writes
// in memory and answers false, as the system store does after an error or a time-out;
// a hanging one takes its time before it answers false.
class FlakyCredentialStore : public CredentialStore {
public:
    enum class Mode { Working, Failing, Hanging };

    explicit FlakyCredentialStore(QHash<QString, QString> &system) : m_system(system) {}
    Mode mode = Mode::Working;

    // A working double prefers the system's value and falls back to memory. In the other modes
    // only memory is consulted, so a token written by an earlier run is invisible then.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (mode == Mode::Working && m_system.contains(key))
            co_return m_system.value(key);
        co_return m_memory.contains(key) ? std::optional<QString>(m_memory.value(key)) : std::nullopt;
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        // Memory is filled before the wait and whatever the outcome, which is why a token whose
        // write answers false can still be read for the rest of this run.
        m_memory.insert(key, value);
        auto answering = answer();
        const bool reached = co_await std::move(answering);
        if (reached)
            m_system.insert(key, value);
        co_return reached;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        // The key leaves memory at once, but the system hash keeps it when the answer is false,
        // and the next run's double will find it there.
        m_memory.remove(key);
        auto answering = answer();
        const bool reached = co_await std::move(answering);
        if (reached)
            m_system.remove(key);
        co_return reached;
    }

private:
    // Decides the result of both write and remove. The mode is read again after the 50 ms pause,
    // and Hanging ends in false just as Failing does; only the delay differs.
    QCoro::Task<bool> answer()
    {
        if (mode == Mode::Hanging) {
            auto sleeping = QCoro::sleepFor(std::chrono::milliseconds(50));
            co_await std::move(sleeping);
        }
        co_return mode == Mode::Working;
    }

    // Held by reference, so the hash must outlive every double made over it. The tests declare it
    // before their runs for that reason.
    QHash<QString, QString> &m_system;
    QHash<QString, QString> m_memory;
};

// One start of the application over a database and the system store.
struct Run {
    // The store is constructed over the credentials, so they must be declared first.
    FlakyCredentialStore credentials;
    SyncConfigStore store;
    SyncSessionGate gate;

    Run(AppDatabase &db, QHash<QString, QString> &system) : credentials(system), store(db, credentials) {}
    // Refreshes the gate on each call, so the answer reflects the store as it is now. A gate that
    // still knows nothing counts as no session.
    bool hasSession()
    {
        test::await(gate.refresh(store));
        return gate.hasSession().value_or(false);
    }
    // Writes both things the gate needs, token and address, and then the user. The results of the
    // writes are not looked at, so signing in runs to its end even when the credential store
    // answers false.
    void signIn(const QString &token, const QString &user)
    {
        test::await(store.setAccessToken(token));
        test::await(store.setBaseUrl("https://sync.example"));
        test::await(store.setUserId(user));
    }
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data is not run by itself but
// supplies the rows for the slot whose name it extends.
class TestSyncSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void intervalReadsThirtyUnlessPositive_data();
    void intervalReadsThirtyUnlessPositive();
    void cursorReadsZeroUnlessNumber();
    void unknownModeAndQualityFallBack();
    void themeModeReads_data();
    void themeModeReads();
    void roleFlagsAreTrueOnlyForTrue();
    void oneShotFlags();
    void clearSessionKeepsDeviceSettings();
    void gateNeedsTokenAndAddress();
    void writingTwiceLeavesOneRow();
    void tokenNeverReachesTheDatabase();
    void signOutThatCannotDeleteRevokesTheStoredToken_data();
    void signOutThatCannotDeleteRevokesTheStoredToken();
    void memoryOnlyTokenNeverRevivesAnOlderOne();
};

void TestSyncSettings::intervalReadsThirtyUnlessPositive_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("zero") << "0" << 30;
    QTest::newRow("negative") << "-5" << 30;
    QTest::newRow("text") << "abc" << 30;
    // A null string means that no row is planted at all, which is a different case from a row
    // holding unusable text.
    QTest::newRow("missing") << QString() << 30;
    QTest::newRow("fifteen") << "15" << 15;
}

void TestSyncSettings::intervalReadsThirtyUnlessPositive()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);
    Fixture f;
    if (!stored.isNull())
        f.set("sync_interval_minutes", stored);
    QCOMPARE(test::await(f.store.syncIntervalMinutes()), expected);
}

void TestSyncSettings::cursorReadsZeroUnlessNumber()
{
    Fixture f;
    // Three cases in turn: no row gives 0, text that is no number gives 0, and a cursor set
    // through the store comes back as 4200.
    QCOMPARE(test::await(f.store.cursor()), qint64(0));
    f.set("sync_cursor", "abc");
    QCOMPARE(test::await(f.store.cursor()), qint64(0));
    test::await(f.store.setCursor(4200));
    QCOMPARE(test::await(f.store.cursor()), qint64(4200));
}

void TestSyncSettings::unknownModeAndQualityFallBack()
{
    Fixture f;
    QCOMPARE(test::await(f.store.syncMode()), SyncMode::SmartAuto);
    f.set("sync_mode", "sometimes");
    QCOMPARE(test::await(f.store.syncMode()), SyncMode::SmartAuto);
    test::await(f.store.setSyncMode(SyncMode::Manual));
    QCOMPARE(f.get("sync_mode"), std::optional<QString>("manual"));
    QCOMPARE(test::await(f.store.syncMode()), SyncMode::Manual);

    AppPreferencesRepository preferences(f.db);
    // Matching is case-sensitive: "ECONOMY" falls back to Standard, while the setter writes
    // "economy", which reads back as Economy.
    f.set("photo_quality_profile", "ECONOMY");
    QCOMPARE(test::await(preferences.photoQuality()), PhotoQualityProfile::Standard);
    test::await(preferences.setPhotoQuality(PhotoQualityProfile::Economy));
    QCOMPARE(f.get("photo_quality_profile"), std::optional<QString>("economy"));
    QCOMPARE(test::await(preferences.photoQuality()), PhotoQualityProfile::Economy);
}

void TestSyncSettings::themeModeReads_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected"); // -1 none, 0 light, 1 dark
    QTest::newRow("light") << "light" << 0;
    QTest::newRow("dark") << "dark" << 1;
    QTest::newRow("system") << "system" << 0;
    QTest::newRow("other case") << "Dark" << -1;
    QTest::newRow("missing") << QString() << -1;
}

void TestSyncSettings::themeModeReads()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);
    Fixture f;
    if (!stored.isNull())
        f.set("ui_theme_mode", stored);
    AppPreferencesRepository preferences(f.db);
    const auto mode = test::await(preferences.themeMode());
    // An absent mode becomes -1, Dark becomes 1 and any other mode 0. The "system" row thus
    // expects a mode to be present and not Dark, whereas "Dark" with a capital expects none.
    QCOMPARE(mode.has_value() ? int(*mode == ThemeMode::Dark) : -1, expected);
}

void TestSyncSettings::roleFlagsAreTrueOnlyForTrue()
{
    Fixture f;
    QVERIFY(!test::await(f.store.isAdmin()));
    test::await(f.store.setIsAdmin(true));
    QCOMPARE(f.get("sync_is_admin"), std::optional<QString>("true"));
    QVERIFY(test::await(f.store.isAdmin()));
    test::await(f.store.setIsAdmin(false));
    // Clearing a role flag removes its row instead of storing "false".
    QCOMPARE(f.get("sync_is_admin"), std::optional<QString>());
    QVERIFY(!test::await(f.store.isAdmin()));
    // Only the exact text "true" counts for these flags, so neither "1" nor "TRUE" grants
    // anything.
    f.set("sync_is_admin", "1");
    QVERIFY(!test::await(f.store.isAdmin()));
    f.set("sync_must_change_password", "TRUE");
    QVERIFY(!test::await(f.store.mustChangePassword()));
}

// These flags have three outcomes: nothing when the row is missing, true after writeFlag, and
// false for a row with other text. They are stored as "1", so "true", which a role flag would
// accept, reads as false here.
void TestSyncSettings::oneShotFlags()
{
    Fixture f;
    QCOMPARE(test::await(f.store.readFlag("foreign_documents_cleaned:u1")), std::optional<bool>());
    test::await(f.store.writeFlag("foreign_documents_cleaned:u1"));
    QCOMPARE(test::await(f.store.readFlag("foreign_documents_cleaned:u1")), std::optional<bool>(true));
    f.set("foreign_documents_cleaned:u2", "true");
    QCOMPARE(test::await(f.store.readFlag("foreign_documents_cleaned:u2")), std::optional<bool>(false));
}

void TestSyncSettings::clearSessionKeepsDeviceSettings()
{
    Fixture f;
    test::await(f.store.setAccessToken("secret-token"));
    test::await(f.store.setBaseUrl("https://sync.example"));
    test::await(f.store.setSyncMode(SyncMode::Interval));
    test::await(f.store.setSyncIntervalMinutes(60));
    test::await(f.store.writeSetting("device_owner_account", "a@b.c"));
    test::await(f.store.writeFlag("foreign_documents_cleaned:u1"));
    test::await(f.store.setUserId(QString("u1")));
    test::await(f.store.setOrgId(QString("o1")));
    test::await(f.store.setDeviceId(QString("d1")));
    test::await(f.store.setCursor(7));
    test::await(f.store.setAccountEmail("a@b.c"));
    test::await(f.store.setIsAdmin(true));
    test::await(f.store.setIsManager(true));
    test::await(f.store.setMustChangePassword(true));
    test::await(f.store.setLogoContentHash(QString("abc")));

    // The spy is attached after the setup, so it counts only what clearSession emits: one signal
    // for the whole sign-out, not one for each removed value.
    QSignalSpy changed(&f.store, &SyncConfigStore::sessionChanged);
    test::await(f.store.clearSession());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.credentials.value("sync_access_token"), std::optional<QString>());
    // Everything tied to the account must be gone. The key is passed as the failure message, so a
    // failing pass of the loop names the row that stayed.
    for (const char *key : {"sync_device_id", "sync_org_id", "sync_user_id", "sync_cursor", "sync_account_email",
                            "sync_must_change_password", "sync_is_admin", "sync_is_manager",
                            "sync_logo_content_hash"})
        QVERIFY2(!f.get(key).has_value(), key);
    // The address and the schedule belong to the device and survive, as do the owner's account and
    // the one-shot flag. Since the address is still there, the gate's answer below rests on the
    // missing token alone.
    QCOMPARE(f.get("sync_base_url"), std::optional<QString>("https://sync.example"));
    QCOMPARE(f.get("sync_mode"), std::optional<QString>("interval"));
    QCOMPARE(f.get("sync_interval_minutes"), std::optional<QString>("60"));
    QCOMPARE(f.get("device_owner_account"), std::optional<QString>("a@b.c"));
    QCOMPARE(f.get("foreign_documents_cleaned:u1"), std::optional<QString>("1"));

    SyncSessionGate gate;
    test::await(gate.refresh(f.store));
    QCOMPARE(gate.hasSession(), std::optional<bool>(false));
}

void TestSyncSettings::gateNeedsTokenAndAddress()
{
    Fixture f;
    SyncSessionGate gate;
    // Before the first refresh the gate answers neither yes nor no. A token without an address
    // then gives a definite false, and adding the address gives true.
    QCOMPARE(gate.hasSession(), std::optional<bool>());
    test::await(f.store.setAccessToken("t"));
    test::await(gate.refresh(f.store));
    QCOMPARE(gate.hasSession(), std::optional<bool>(false));
    test::await(f.store.setBaseUrl("https://sync.example"));
    test::await(f.store.setMustChangePassword(true));
    test::await(gate.refresh(f.store));
    QCOMPARE(gate.hasSession(), std::optional<bool>(true));
    QCOMPARE(gate.mustChangePassword(), std::optional<bool>(true));
    // Clearing returns both answers to unknown, not to false.
    gate.clear();
    QCOMPARE(gate.hasSession(), std::optional<bool>());
    QCOMPARE(gate.mustChangePassword(), std::optional<bool>());
}

void TestSyncSettings::writingTwiceLeavesOneRow()
{
    Fixture f;
    test::await(f.store.setBaseUrl("https://one.example"));
    test::await(f.store.setBaseUrl("https://two.example"));
    // Counts rows in the table directly, because reading through the store would not reveal a
    // leftover duplicate.
    const int rows = test::await(f.db.run([](SqlConnection &c) {
        return c.scalar("SELECT COUNT(*) FROM app_settings WHERE key = 'sync_base_url'").toInt();
    }));
    QCOMPARE(rows, 1);
    QCOMPARE(test::await(f.store.baseUrl()), std::optional<QString>("https://two.example"));
}

void TestSyncSettings::tokenNeverReachesTheDatabase()
{
    Fixture f;
    test::await(f.store.setAccessToken("very-secret-token"));
    QCOMPARE(test::await(f.store.accessToken()), std::optional<QString>("very-secret-token"));
    // Looks for the token inside any stored value as well as for a row under its own key, so a
    // token embedded in a longer text would be found too.
    const int rows = test::await(f.db.run([](SqlConnection &c) {
        return c.scalar("SELECT COUNT(*) FROM app_settings WHERE value LIKE '%very-secret-token%' "
                        "OR key = 'sync_access_token'").toInt();
    }));
    QCOMPARE(rows, 0);
}

void TestSyncSettings::signOutThatCannotDeleteRevokesTheStoredToken_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("delete fails") << int(FlakyCredentialStore::Mode::Failing);
    QTest::newRow("delete hangs") << int(FlakyCredentialStore::Mode::Hanging);
}

void TestSyncSettings::signOutThatCannotDeleteRevokesTheStoredToken()
{
    QFETCH(int, mode);
    test::TempDataRoot root;
    AppDatabase db;
    QHash<QString, QString> system;
    {
        Run first(db, system);
        first.signIn("token-a", "user-a");
        QVERIFY(first.hasSession());
        // The mode changes only after the sign-in, so "token-a" is already in the system hash when
        // the delete is refused.
        first.credentials.mode = FlakyCredentialStore::Mode(mode);
        test::await(first.store.clearSession());
        QVERIFY(!first.hasSession());
    }
    QCOMPARE(system.value("sync_access_token"), QStringLiteral("token-a")); // the store kept it

    {
        // This run's double is new and working, and it can read "token-a" from the hash. The store
        // must still report no token, so the revocation has to have outlived the first run.
        Run second(db, system);
        QVERIFY(!second.hasSession());
        QCOMPARE(test::await(second.store.accessToken()), std::optional<QString>());
        // Signing in again puts the store's token back into service.
        second.signIn("token-b", "user-b");
        QVERIFY(second.hasSession());
    }
    // With empty memory again, "token-b" can only come from the system hash, and the earlier
    // revocation must no longer hold it back.
    Run third(db, system);
    QVERIFY(third.hasSession());
    QCOMPARE(test::await(third.store.accessToken()), std::optional<QString>("token-b"));

    // A sign-out whose delete works leaves nothing to revoke.
    test::await(third.store.clearSession());
    QVERIFY(!system.contains("sync_access_token"));
    Run fourth(db, system);
    QVERIFY(!fourth.hasSession());
}

void TestSyncSettings::memoryOnlyTokenNeverRevivesAnOlderOne()
{
    test::TempDataRoot root;
    AppDatabase db;
    QHash<QString, QString> system;
    {
        Run first(db, system);
        first.signIn("token-a", "user-a");
    }
    {
        // The store stops answering; another account signs in for this run only.
        Run second(db, system);
        // The write of "token-b" answers false after its pause, so the token lives in this run's
        // memory while the hash keeps "token-a".
        second.credentials.mode = FlakyCredentialStore::Mode::Hanging;
        second.signIn("token-b", "user-b");
        QVERIFY(second.hasSession());
        QCOMPARE(test::await(second.store.accessToken()), std::optional<QString>("token-b"));
    }
    QCOMPARE(system.value("sync_access_token"), QStringLiteral("token-a"));
    Run third(db, system);
    // "token-b" died with the second run and "token-a" is readable again, but "user-b" signed in
    // last. Handing out the older token would join one account's token to another's user id, so no
    // token may be returned.
    QCOMPARE(test::await(third.store.accessToken()), std::optional<QString>());
    QVERIFY(!third.hasSession());
}

// Starts the tests with a core application and no GUI. The pause in the hanging double is a timer
// and needs the event loop that this provides.
QTEST_GUILESS_MAIN(TestSyncSettings)
#include "test_sync_settings.moc"
