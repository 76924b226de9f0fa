// Devices that join one company on the development server, each with its own data root,
// database and composition root, as the application builds them. The data root is
// process-wide, so each step first makes its device's root the current one.

#include "app/app_repositories.h"
#include "app/providers.h"
#include "features/company_branding/company_providers.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/documents/application/document_creation_service.h"
#include "features/sync/application/auto_sync_coordinator.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/sync_providers.h"
#include "support/app_composition.h"
#include "support/test_sync_server.h"

#include <QSet>
#include <QTest>

using namespace kelmor;

namespace {

const QString kPassword = QStringLiteral("password-1");
const QString kInn = QStringLiteral("7707083893");
const QString kAdmin = QStringLiteral("boss@example.ru");
const QString kEngineer = QStringLiteral("eng@example.ru");

struct Device {
    test::AppComposition app;

    explicit Device(const QString &serviceUrl) { app.providers.setServiceBaseUrl(serviceUrl); }

    void use() const { AppPaths::initWithRoot(app.root.path()); }
    SyncController &controller() { return app.providers.sync.syncControllerProvider.read(); }
    CompanyProfileRepository &companies() { return app.repositories.companyProfiles(); }

    void signIn(const QString &baseUrl, const QString &email)
    {
        use();
        test::await(controller().signIn(baseUrl, email, kPassword));
    }

    // What the welcome and join screens start on the way to the dashboard, awaited.
    void getReady()
    {
        use();
        test::await(controller().ensureSyncReady());
    }

    void sync()
    {
        use();
        test::await(controller().syncNow());
    }

    QString newDocument()
    {
        use();
        return test::await(app.repositories.documentCreation().create(DocumentType::WorkOrder));
    }

    QStringList companyIdsOfDocuments()
    {
        return test::await(app.db.run([](SqlConnection &c) {
            QStringList ids;
            for (const SqlRow &row : c.query(QStringLiteral("SELECT company_id FROM documents ORDER BY id")))
                ids.append(row.text(QStringLiteral("company_id")));
            return ids;
        }));
    }
};

// The live company rows the server holds for the company of the session `token`, by id.
QSet<QString> serverCompanyRows(const QString &baseUrl, const QString &token)
{
    const SyncApiClient client(baseUrl, token);
    QSet<QString> ids;
    for (qint64 cursor = 0;;) {
        const PullResponse page = test::await(client.pull(cursor));
        for (const PullChange &change : page.changes) {
            if (change.table != QLatin1String("companies"))
                continue;
            const QString id = QString::fromStdString(change.data["id"].get<std::string>());
            const bool live = !change.data.contains("deleted_at") || change.data["deleted_at"].is_null();
            if (live)
                ids.insert(id);
            else
                ids.remove(id);
        }
        cursor = page.nextCursor;
        if (!page.hasMore)
            return ids;
    }
}

enum class Joining { OneAfterTheOther, BothAtOnce };
enum class Run { Manual, Automatic };

} // namespace

Q_DECLARE_METATYPE(Joining)
Q_DECLARE_METATYPE(Run)

class TestCompanyJoining : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void devicesOfOneCompanyShareItsRow_data();
    void devicesOfOneCompanyShareItsRow();
    void deletedCompanyStaysDeleted_data();
    void deletedCompanyStaysDeleted();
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
    test::TestSyncServer server;
    // The administrator's device and an engineer's, neither with a company of its own.
    Device admin(server.baseUrl());
    Device engineer(server.baseUrl());
    const QString adminToken = server.createCompanyAccount(kAdmin, kPassword, QStringLiteral("Ромашка"), kInn);
    server.createAccount(kEngineer, kPassword);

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
        engineerJoins();
        admin.getReady();
        engineer.getReady();
        admin.sync();
    }
    // Each device's documents name its active company.
    admin.newDocument();
    engineer.newDocument();
    engineer.sync();
    admin.sync();
    engineer.sync();

    const QSet<QString> rows = serverCompanyRows(server.baseUrl(), adminToken);
    QCOMPARE(rows.size(), 1);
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
        QVERIFY(!named.isEmpty());
        QCOMPARE(named, QStringList(named.size(), row));
        QVERIFY(!device->controller().state().error);
    }
}

void TestCompanyJoining::deletedCompanyStaysDeleted_data()
{
    QTest::addColumn<Run>("run");
    QTest::newRow("manual run") << Run::Manual;
    QTest::newRow("automatic run") << Run::Automatic;
}

void TestCompanyJoining::deletedCompanyStaysDeleted()
{
    QFETCH(Run, run);
    test::TestSyncServer server;
    Device device(server.baseUrl());
    const QString token = server.createCompanyAccount(kAdmin, kPassword, QStringLiteral("Ромашка"), kInn);
    device.signIn(server.baseUrl(), kAdmin);
    device.getReady();
    device.sync();
    const QList<CompanyProfile> before = test::await(device.companies().list());
    QCOMPARE(before.size(), 1);

    test::await(device.companies().deleteCompany(before.first().id));
    device.use();
    if (run == Run::Manual) {
        QVERIFY_THROWS_EXCEPTION(SyncNoActiveCompany, test::await(device.controller().syncNow()));
    } else {
        AutoSyncCoordinator &automatic = device.app.providers.sync.autoSyncCoordinatorProvider.read();
        test::await(automatic.trigger(SyncTrigger::AppResume));
    }

    QCOMPARE(device.controller().state().error.value_or(QString()),
             QStringLiteral("Выберите активную компанию в разделе «Компании»."));
    QVERIFY(test::await(device.companies().list()).isEmpty());
    QCOMPARE(serverCompanyRows(server.baseUrl(), token), QSet<QString>{before.first().id});
}

QTEST_MAIN(TestCompanyJoining)
#include "test_company_joining.moc"
