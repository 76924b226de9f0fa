// Devices that join one company on the development server, each with its own data root,
// database and composition root, as the application builds them.

#include "features/sync/application/auto_sync_coordinator.h"
#include "features/sync/application/organisation_company.h"
#include "support/company_devices.h"
#include "support/test_sync_server.h"

#include <QHash>
#include <QSet>
#include <QTest>

using namespace kelmor;

namespace {

// Short names for constants of the shared support code, bound by reference so that no string is
// copied at start-up.
const QString &kPassword = test::kDevicePassword;
const QString &kInn = test::kCompanyInn;
const QString &kAdmin = test::kCompanyAdmin;
const QString &kEngineer = test::kCompanyEngineer;

using Device = test::CompanyDevice;
using test::serverCompanies;
using test::serverCompanyRows;

// Whether the administrator's device has already synced when the engineer joins, or both are bound
// before the first run of either.
enum class Joining { OneAfterTheOther, BothAtOnce };
// Manual goes through the device's own sync(), Automatic through a trigger of the coordinator.
enum class Run { Manual, Automatic };
// What the engineer's own company has in common with the organisation's: the name or the tax
// number.
enum class Match { ByName, ByInn };

const QString kThird = QStringLiteral("third@example.ru");
// Two different numbers, so that a check can tell whether the published profile or the edit of the
// row came out on top.
const QString kPublishedPhone = QStringLiteral("+7 111 111-11-11");
const QString kEditedPhone = QStringLiteral("+7 222 222-22-22");

using test::CompanyOnServer;
// The tests here call it on devices that have not signed in before; it is given the account and
// the administrator's token for the invitation.
const auto join = test::joinByInvitation;

} // namespace

// Lets the enums be used as test columns, which Qt handles through its meta-type system.
Q_DECLARE_METATYPE(Joining)
Q_DECLARE_METATYPE(Run)
Q_DECLARE_METATYPE(Match)

class TestCompanyJoining : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void devicesOfOneCompanyShareItsRow_data();
    void devicesOfOneCompanyShareItsRow();
    void ownCompanyMadeBeforeJoiningIsTheCompanys_data();
    void ownCompanyMadeBeforeJoiningIsTheCompanys();
    void companyEditSurvivesJoiningAndSigningInAgain();
    void joiningIsQuiet_data();
    void joiningIsQuiet();
    void boundCompanyStaysAndItsCopiesFold_data();
    void boundCompanyStaysAndItsCopiesFold();
    void membershipEndedWhileSettling();
};

void TestCompanyJoining::devicesOfOneCompanyShareItsRow_data()
{
    QTest::addColumn<Joining>("joining");
    QTest::newRow("one after the other") << Joining::OneAfterTheOther;
    // Both bound before either has pushed: each decides without the other's row.
    QTest::newRow("both at once") << Joining::BothAtOnce;
}

void TestCompanyJoining::devicesOfOneCompanyShareItsRow()
{
    QFETCH(Joining, joining);
    // The administrator's device and an engineer's, neither with a company of its own.
    CompanyOnServer onServer;
    // The names bind by position to the members of CompanyOnServer. Both devices have the same
    // type, so swapping them in that struct would swap their roles here without a compile error.
    auto &[server, admin, engineer, adminToken] = onServer;

    admin.signIn(server.baseUrl(), kAdmin);
    const auto engineerJoins = [&] {
        engineer.signIn(server.baseUrl(), kEngineer);
        test::await(engineer.controller().joinByInvite(server.createInvite(adminToken)));
    };
    if (joining == Joining::OneAfterTheOther) {
        admin.getReady();
        admin.sync();
        engineerJoins();
        engineer.getReady();
    } else {
        // The first sync has to stay behind both getReady() calls. Moved up, it would let the
        // engineer see the administrator's row and turn this into the other case.
        engineerJoins();
        admin.getReady();
        engineer.getReady();
        admin.sync();
    }
    // Each device's documents name its active company.
    admin.newDocument();
    engineer.newDocument();
    // The runs alternate so that each device has one after the other's last changes: the
    // administrator after the engineer, then the engineer once more.
    engineer.sync();
    admin.sync();
    engineer.sync();

    const QSet<QString> rows = serverCompanyRows(server.baseUrl(), adminToken);
    QCOMPARE(rows.size(), 1);
    // The id is taken from the server and not from a device, so both devices are measured against
    // the same row.
    const QString row = *rows.begin();
    for (Device *device : {&admin, &engineer}) {
        const QList<CompanyProfile> companies = test::await(device->companies().list());
        QCOMPARE(companies.size(), 1);
        QCOMPARE(companies.first().id, row);
        QVERIFY(companies.first().isActive);
        QCOMPARE(companies.first().name, QStringLiteral("Ромашка"));
        QCOMPARE(companies.first().inn.value_or(QString()), kInn);
        // Its own document at least; the administrator also sees the engineer's.
        const QStringList named = device->companyIdsOfDocuments();
        // Needed for the next check, where an empty list would equal a list of zero copies.
        QVERIFY(!named.isEmpty());
        // Every document must name the shared row, however many the device sees: with two
        // documents the expected list is {row, row}.
        QCOMPARE(named, QStringList(named.size(), row));
        QVERIFY(!device->controller().state().error);
    }
}

void TestCompanyJoining::ownCompanyMadeBeforeJoiningIsTheCompanys_data()
{
    QTest::addColumn<Match>("match");
    QTest::addColumn<bool>("rowOnServer");
    QTest::newRow("same name, company's row on the server") << Match::ByName << true;
    QTest::newRow("same tax number, company's row on the server") << Match::ByInn << true;
    // Nobody edited the company yet: the engineer's row becomes the company's.
    QTest::newRow("same name, no row on the server yet") << Match::ByName << false;
    QTest::newRow("same tax number, no row on the server yet") << Match::ByInn << false;
}

void TestCompanyJoining::ownCompanyMadeBeforeJoiningIsTheCompanys()
{
    QFETCH(Match, match);
    QFETCH(bool, rowOnServer);
    CompanyOnServer onServer;
    auto &[server, admin, engineer, adminToken] = onServer;
    // Without this block the engineer binds while the server has no row of the company, and the
    // administrator signs in only later.
    if (rowOnServer) {
        admin.signIn(server.baseUrl(), kAdmin);
        admin.getReady();
        admin.editPhone(admin.onlyCompany().id, kEditedPhone);
        admin.sync();
        QCOMPARE(serverCompanyRows(server.baseUrl(), adminToken).size(), 1);
    }

    // The engineer starts without a company on the server ("continue without a company").
    engineer.use();
    // Each case offers one thing to match by. The first has no tax number and a name with other
    // case and outer spaces; the second has a different name and a tax number typed with a hyphen
    // and spaces.
    const QString own = match == Match::ByName
                            ? engineer.makeCompany(QStringLiteral(" ромашка "), std::nullopt, true)
                            : engineer.makeCompany(QStringLiteral("ООО «Ромашка-Сервис»"),
                                                   QStringLiteral("77-07 083 893"), true);
    // Written under the engineer's own company before joining, so it must be moved to the shared
    // row and also reach the administrator.
    const QString ownDocument = engineer.newDocument();
    join(engineer, server, kEngineer, adminToken);
    engineer.getReady();
    engineer.sync();
    if (!rowOnServer) {
        // The administrator's device comes after the engineer's row reached the server.
        admin.signIn(server.baseUrl(), kAdmin);
        admin.getReady();
    }
    admin.sync();
    engineer.sync();

    const QSet<QString> rows = serverCompanyRows(server.baseUrl(), adminToken);
    QCOMPARE(rows.size(), 1);
    const QString row = *rows.begin();
    // The engineer's local id does not survive, not even when the server had no row and the
    // engineer's company became the shared one.
    QVERIFY(row != own);
    for (Device *device : {&admin, &engineer}) {
        device->use();
        QCOMPARE(test::await(device->companies().list()).size(), 1);
        const CompanyProfile company = device->onlyCompany();
        QCOMPARE(company.id, row);
        QVERIFY(company.isActive);
        // The organisation's name replaces what the engineer typed, also in the tax number case,
        // where the two names differ.
        QCOMPARE(company.name, QStringLiteral("Ромашка"));
        // The engineer entered no phone, so one can come only from the administrator's edit, which
        // is made just when the row was there first.
        QCOMPARE(company.phone.value_or(QString()), rowOnServer ? kEditedPhone : QString());
        const QStringList named = device->companyIdsOfDocuments();
        // This test makes a single document, so both devices must list exactly one, under the
        // shared row.
        QCOMPARE(named, QStringList{row});
        QCOMPARE(device->waiting(), 0);
        QVERIFY(!device->controller().state().error);
    }
    // The loop ended with the engineer's device in use, so the administrator's is selected again
    // before its database is read.
    admin.use();
    // Looks for the document by its id: the list of company ids above would not tell this document
    // from another.
    QVERIFY(test::await(admin.app.db.run([ownDocument](SqlConnection &c) {
        return c.queryOne(QStringLiteral("SELECT 1 FROM documents WHERE id = ?"), {ownDocument}).has_value();
    })));
}

// The published profile keeps the old phone while the row gets a new one. Each later binding, by a
// third device and by the engineer signing in again, reads the old value and must not write it
// over the edit.
void TestCompanyJoining::companyEditSurvivesJoiningAndSigningInAgain()
{
    CompanyOnServer onServer;
    auto &[server, admin, engineer, adminToken] = onServer;
    Device third(server.baseUrl());
    // The profile the administrator published, which every binding reads.
    SyncJson profile = SyncJson::object();
    profile["phone"] = kPublishedPhone.toStdString();
    test::await(SyncApiClient(server.baseUrl(), adminToken).updateCompanyProfile(profile));
    server.createAccount(kThird, kPassword);

    admin.signIn(server.baseUrl(), kAdmin);
    admin.getReady();
    admin.sync();
    join(engineer, server, kEngineer, adminToken);
    engineer.getReady();
    engineer.sync();
    // Shows that the profile's phone did arrive through the binding; without that, the old value
    // could never compete with the edit below.
    QCOMPARE(engineer.onlyCompany().phone.value_or(QString()), kPublishedPhone);

    // An engineer edits the company's row; only an administrator publishes the profile.
    engineer.editPhone(engineer.onlyCompany().id, kEditedPhone);
    engineer.sync();
    // Joins after the edit has been synced, so this binding meets a newer row and an older
    // profile.
    join(third, server, kThird, adminToken);
    third.getReady();
    third.sync();
    // Signing in again binds the same device a second time, now with its own edit at stake.
    engineer.signOut();
    engineer.signIn(server.baseUrl(), kEngineer);
    engineer.getReady();
    engineer.sync();
    // Every device gets a run after the last binding, so an old phone brought back by one of them
    // would spread and show up in the checks.
    admin.sync();
    third.sync();
    engineer.sync();

    // Maps the id of each row to its phone, which is how key() and value() are used below.
    const QHash<QString, QString> rows = serverCompanies(server.baseUrl(), adminToken);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.begin().value(), kEditedPhone);
    for (Device *device : {&admin, &engineer, &third}) {
        device->use();
        QCOMPARE(test::await(device->companies().list()).size(), 1);
        QCOMPARE(device->onlyCompany().id, rows.begin().key());
        QCOMPARE(device->onlyCompany().phone.value_or(QString()), kEditedPhone);
        QCOMPARE(device->waiting(), 0);
    }
}

void TestCompanyJoining::joiningIsQuiet_data()
{
    QTest::addColumn<bool>("rowOnServer");
    QTest::addColumn<Joining>("joining");
    QTest::newRow("company's row on the server") << true << Joining::OneAfterTheOther;
    QTest::newRow("no row yet, one after the other") << false << Joining::OneAfterTheOther;
    // Both bound before either has pushed: each decides without the other's row.
    QTest::newRow("no row yet, both at once") << false << Joining::BothAtOnce;
}

// Joining must cause no traffic or trouble of its own: nothing pushed by the engineer's first run,
// no conflicts, nothing waiting and an empty journal.
void TestCompanyJoining::joiningIsQuiet()
{
    QFETCH(bool, rowOnServer);
    QFETCH(Joining, joining);
    CompanyOnServer onServer;
    auto &[server, admin, engineer, adminToken] = onServer;
    admin.signIn(server.baseUrl(), kAdmin);
    if (joining == Joining::OneAfterTheOther) {
        admin.getReady();
        if (rowOnServer)
            admin.editPhone(admin.onlyCompany().id, kEditedPhone);
        admin.sync();
        join(engineer, server, kEngineer, adminToken);
        engineer.getReady();
    } else {
        join(engineer, server, kEngineer, adminToken);
        admin.getReady();
        engineer.getReady();
        admin.sync();
    }
    engineer.sync();

    // The engineer's first run sends nothing: it edited nothing.
    const std::optional<SyncSummary> first = engineer.controller().state().summary;
    QVERIFY(first.has_value());
    QCOMPARE(first->pushed, 0);
    QCOMPARE(first->conflicts, 0);
    admin.sync();
    engineer.sync();
    for (Device *device : {&admin, &engineer}) {
        device->use();
        // value() throws when there is no summary, so a run that left none fails here too.
        QCOMPARE(device->controller().state().summary.value().conflicts, 0);
        QCOMPARE(device->waiting(), 0);
        // Compared with an empty list instead of tested for emptiness, so a failure can print the
        // entries.
        QCOMPARE(device->syncJournal(), QStringList());
        QVERIFY(device->onlyCompany().isActive);
    }
    // The engineer's device is still the one in use after the loop. Its company must be the
    // server's only row, in all three cases.
    QCOMPARE(serverCompanyRows(server.baseUrl(), adminToken), QSet<QString>{engineer.onlyCompany().id});
}

void TestCompanyJoining::boundCompanyStaysAndItsCopiesFold_data()
{
    QTest::addColumn<Run>("run");
    QTest::newRow("manual run") << Run::Manual;
    QTest::newRow("automatic run") << Run::Automatic;
}

void TestCompanyJoining::boundCompanyStaysAndItsCopiesFold()
{
    QFETCH(Run, run);
    CompanyOnServer onServer;
    auto &[server, admin, engineer, adminToken] = onServer;
    admin.signIn(server.baseUrl(), kAdmin);
    admin.getReady();
    admin.sync();
    join(engineer, server, kEngineer, adminToken);
    engineer.getReady();
    engineer.sync();
    const QString company = engineer.onlyCompany().id;
    // The first of two documents, under the bound company; the second is made below while the copy
    // is active.
    engineer.newDocument();

    // Deleting it would delete it for the whole company: the company list refuses it.
    QVERIFY(test::await(engineer.service().isBoundCompany(company)));

    // The user makes a company of the same name and works under it.
    const QString copy = engineer.makeCompany(QStringLiteral("Ромашка"), std::nullopt, true);
    // Having the same name does not make the copy the bound company; it is an ordinary local one
    // until a run folds it.
    QVERIFY(!test::await(engineer.service().isBoundCompany(copy)));
    engineer.newDocument();
    if (run == Run::Manual) {
        engineer.sync();
    } else {
        // The coordinator is reached directly and not through the device's sync(), so the device
        // has to be selected by hand first.
        engineer.use();
        AutoSyncCoordinator &automatic = engineer.app.providers.sync.autoSyncCoordinatorProvider.read();
        // The result of the trigger is not looked at here. Were it dropped, the copy would still
        // stand and the checks below would fail.
        test::await(automatic.trigger(SyncTrigger::AppResume));
    }
    admin.sync();

    QCOMPARE(serverCompanyRows(server.baseUrl(), adminToken), QSet<QString>{company});
    for (Device *device : {&admin, &engineer}) {
        device->use();
        QCOMPARE(test::await(device->companies().list()).size(), 1);
        QCOMPARE(device->onlyCompany().id, company);
        QVERIFY(device->onlyCompany().isActive);
        // Both documents, the one made under the copy included, name the bound company on both
        // devices.
        QCOMPARE(device->companyIdsOfDocuments(), QStringList(2, company));
        QVERIFY(!device->controller().state().error);
    }
    engineer.use();
    QCOMPARE(engineer.waiting(), 0);
}

void TestCompanyJoining::membershipEndedWhileSettling()
{
    test::TestSyncServer server;
    Device engineer(server.baseUrl());
    const QString adminToken = server.createCompanyAccount(kAdmin, kPassword, QStringLiteral("Ромашка"), kInn);
    server.createAccount(kEngineer, kPassword);
    engineer.use();
    // Neither this name nor a tax number matches the organisation, so the company has no reason to
    // fold into the shared one.
    engineer.makeCompany(QStringLiteral("Своя"), std::nullopt, true);
    engineer.newDocument();
    join(engineer, server, kEngineer, adminToken);
    // Makes sure that the binding still waits for its first pull; otherwise the scripted reply
    // would not strike in the middle of settling.
    QVERIFY(test::await(engineer.service().companyAwaitsPull()));
    // The company ends the membership before the first pull.
    devserver::ScriptedReply ended;
    // The status together with this detail must come out as SyncMembershipEnded, the exception
    // expected below.
    ended.status = 401;
    ended.body = QByteArrayLiteral("{\"detail\":\"membership_ended\"}");
    server.script("POST", QStringLiteral("/sync/pull"), ended, -1);

    engineer.use();
    QVERIFY_THROWS_EXCEPTION(SyncMembershipEnded, test::await(engineer.controller().ensureSyncReady()));
    // The end of the membership also ends the session, without a call to sign out.
    QVERIFY(!test::await(engineer.service().isSignedIn()));
    const std::optional<QString> told = engineer.controller().state().error;
    QVERIFY(told.has_value());
    // Only the opening sentence is fixed, so the text after it may change. On a failure the whole
    // message is printed.
    QVERIFY2(told->startsWith(QStringLiteral("Вы больше не состоите в компании.")), qPrintable(*told));
    // Work that never reached the company stays.
    QCOMPARE(engineer.companyIdsOfDocuments().size(), 1);
}

QTEST_MAIN(TestCompanyJoining)
#include "test_company_joining.moc"
