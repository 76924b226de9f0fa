// Rows that devices share reach only their organisation, keep each device's own choices
// and meet without a conflict where no two edits met, on every road they travel: the
// development server and the direct exchange on the local network.

#include "core/sync/row_organisation.h"
#include "features/sync/application/organisation_company.h"
#include "support/company_devices.h"
#include "support/test_sync_server.h"

#include <QTest>

using namespace kelmor;
using test::CompanyDevice;
using test::serverDocuments;

namespace {

const QString &kAdmin = test::kCompanyAdmin;
const QString &kEngineer = test::kCompanyEngineer;

using test::Organisation;

QString documentField(CompanyDevice &device, const QString &id, const QString &column)
{
    return test::await(device.app.db.run([id, column](SqlConnection &c) {
        return c.scalar(QStringLiteral("SELECT %1 FROM documents WHERE id = ?").arg(column), {id}).toString();
    }));
}

// Whether the device's outbox holds a change of the company row.
bool companyQueued(CompanyDevice &device, const QString &id)
{
    return test::await(device.app.db.run([id](SqlConnection &c) {
        const QVariant queued = c.scalar(
            QStringLiteral("SELECT 1 FROM sync_outbox WHERE entity_table = 'companies' AND entity_id = ?"), {id});
        return queued.isValid();
    }));
}

QStringList activeCompanies(CompanyDevice &device)
{
    return test::await(device.app.db.run([](SqlConnection &c) {
        QStringList ids;
        for (const SqlRow &row : c.query(QStringLiteral("SELECT id FROM companies WHERE is_active = 1 AND deleted_at IS NULL")))
            ids.append(row.text(QStringLiteral("id")));
        return ids;
    }));
}

} // namespace

class TestSharedRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void workForOneOrganisationStaysWithIt();
    void rowMadeSignedOutBelongsWhereTheDeviceFirstBinds();
    void rowsOfAnotherOrganisationAreNeverExchanged();
    void activeCompanyStaysOnItsDevice();
    void twoDeletionsOfOneRowAreNoConflict();
    void editReplacedOnTheLocalNetworkIsTold();
    void rowPassedOnTheLocalNetworkAfterItsPushMeetsNoConflict();
    void rowPassedOnTheLocalNetworkBeforeItsPushIsRemovedEverywhere();
    void copyThatComesBackIsItsOwnAgain();
    void rowReceivedUnsentMeetsNoConflictOfItsMaker_data();
    void rowReceivedUnsentMeetsNoConflictOfItsMaker();
    void rowThePeerPushedIsTheServersAfterTheNextExchange_data();
    void rowThePeerPushedIsTheServersAfterTheNextExchange();
};

void TestSharedRows::workForOneOrganisationStaysWithIt()
{
    Organisation o;
    o.admin.signIn(o.server.baseUrl(), kAdmin);
    o.admin.getReady();
    o.admin.sync();
    // The administrator of "Ромашка" also heads "Лютик". Signed out, a report is made for
    // "Ромашка", the company in use; the next sign-in works for "Лютик".
    o.admin.signOut();
    const QString report = o.admin.newDocument(DocumentType::DefectReport);
    QCOMPARE(documentField(o.admin, report, QStringLiteral("company_id")), o.orgRow);
    const QString lutik = o.server.createCompanyFor(o.adminToken, QStringLiteral("Лютик"));
    const QString lutikToken = test::await(SyncApiClient(o.server.baseUrl(), o.adminToken).selectCompany(lutik)).accessToken;
    o.admin.signIn(o.server.baseUrl(), kAdmin);
    o.admin.getReady();
    o.admin.sync();

    QCOMPARE(o.admin.boundRow(), companyIdForServerCompany(lutik));
    QVERIFY(!serverDocuments(o.server.baseUrl(), lutikToken).contains(report));
    QCOMPARE(test::serverCompanyRows(o.server.baseUrl(), lutikToken), QSet<QString>{companyIdForServerCompany(lutik)});
    // The report waits, counted, until the device works for its organisation again.
    QCOMPARE(o.admin.lastSummary().held, 1);
    QCOMPARE(o.admin.waiting(), 1);

    o.admin.signOut();
    test::await(SyncApiClient(o.server.baseUrl(), o.adminToken).selectCompany(o.orgId));
    o.admin.signIn(o.server.baseUrl(), kAdmin);
    o.admin.getReady();
    o.admin.sync();
    QCOMPARE(o.admin.boundRow(), o.orgRow);
    QVERIFY(serverDocuments(o.server.baseUrl(), o.adminToken).contains(report));
    QCOMPARE(o.admin.lastSummary().held, 0);
    QCOMPARE(o.admin.waiting(), 0);
}

void TestSharedRows::rowMadeSignedOutBelongsWhereTheDeviceFirstBinds()
{
    Organisation o;
    o.admin.signIn(o.server.baseUrl(), kAdmin);
    o.admin.getReady();
    o.admin.sync();
    // Made signed out, the company is nobody's until the device binds to "Ромашка"; it is
    // "Ромашка"'s from then on, sent or not, and waits while the device works for "Лютик".
    o.admin.signOut();
    const QString service = o.admin.makeCompany(QStringLiteral("Сервис"), std::nullopt, false);
    o.admin.signIn(o.server.baseUrl(), kAdmin);
    o.admin.getReady();
    o.admin.signOut();
    const QString lutik = o.server.createCompanyFor(o.adminToken, QStringLiteral("Лютик"));
    const QString lutikToken = test::await(SyncApiClient(o.server.baseUrl(), o.adminToken).selectCompany(lutik)).accessToken;
    o.admin.signIn(o.server.baseUrl(), kAdmin);
    o.admin.getReady();
    o.admin.sync();

    QCOMPARE(o.admin.boundRow(), companyIdForServerCompany(lutik));
    QVERIFY(!test::serverCompanyRows(o.server.baseUrl(), lutikToken).contains(service));
    QCOMPARE(o.admin.lastSummary().held, 1);
}

void TestSharedRows::rowsOfAnotherOrganisationAreNeverExchanged()
{
    Organisation o;
    o.bothOnTheCompany();
    // The engineer's device once worked for another organisation: its company and a
    // report under it are that organisation's, and wait here.
    o.engineer.use();
    const QString elsewhere = QStringLiteral("other-company");
    test::await(o.engineer.app.db.run([elsewhere](SqlConnection &c) {
        c.execute(QStringLiteral("INSERT INTO companies (id, name, org_id, created_at, updated_at, rev, dirty, is_active) "
                                 "VALUES (?, 'Лютик', 'org-elsewhere', '2026-01-01T10:00:00.000', "
                                 "'2026-01-01T10:00:00.000', 1, 0, 0)"),
                  {elsewhere});
    }));
    const QString report = o.engineer.newDocument(DocumentType::DefectReport);
    // Made under that company while the device worked for no organisation.
    test::await(o.engineer.app.db.run([report, elsewhere](SqlConnection &c) {
        c.execute(QStringLiteral("UPDATE documents SET company_id = ?, org_id = NULL WHERE id = ?"), {elsewhere, report});
    }));
    QCOMPARE(test::await(o.engineer.app.db.run([report](SqlConnection &c) {
                 return rowOrganisationIn(c, QStringLiteral("documents"), report);
             })),
             std::optional<QString>(QStringLiteral("org-elsewhere")));

    // Whichever device opens access, the other gets nothing of it.
    for (const bool engineerHosts : {true, false}) {
        CompanyDevice &host = engineerHosts ? o.engineer : o.admin;
        CompanyDevice &client = engineerHosts ? o.admin : o.engineer;
        const PeerLinkState exchanged = test::exchangeOnLan(host, client);
        QVERIFY2(!exchanged.error, qPrintable(exchanged.error.value_or(QString())));
        o.admin.use();
        QVERIFY(!test::await(o.admin.companies().byId(elsewhere)));
        QVERIFY(documentField(o.admin, report, QStringLiteral("id")).isEmpty());
    }
    o.engineer.sync();
    QVERIFY(!serverDocuments(o.server.baseUrl(), o.adminToken).contains(report));
    QCOMPARE(o.engineer.lastSummary().held, 1);
}

void TestSharedRows::activeCompanyStaysOnItsDevice()
{
    Organisation o;
    o.bothOnTheCompany();
    // The engineer brands documents with a company of their own; the administrator edits
    // the organisation's row, which the devices then exchange on the local network.
    const QString own = o.engineer.makeCompany(QStringLiteral("ИП Иванов"), std::nullopt, true);
    o.admin.editPhone(o.orgRow, QStringLiteral("+7 111 111-11-11"));
    for (const bool engineerHosts : {true, false}) {
        const PeerLinkState exchanged =
            engineerHosts ? test::exchangeOnLan(o.engineer, o.admin) : test::exchangeOnLan(o.admin, o.engineer);
        QVERIFY2(!exchanged.error, qPrintable(exchanged.error.value_or(QString())));
        o.engineer.use();
        QCOMPARE(test::await(o.engineer.companies().byId(o.orgRow)).value().phone.value_or(QString()),
                 QStringLiteral("+7 111 111-11-11"));
        QCOMPARE(activeCompanies(o.engineer), QStringList{own});
        QCOMPARE(activeCompanies(o.admin), QStringList{o.orgRow});
        const QString document = o.engineer.newDocument(DocumentType::DefectReport);
        QCOMPARE(documentField(o.engineer, document, QStringLiteral("company_id")), own);
    }
}

void TestSharedRows::twoDeletionsOfOneRowAreNoConflict()
{
    Organisation o;
    o.bothOnTheCompany();
    // An ordinary company of the organisation reaches both devices ...
    const QString service = o.engineer.makeCompany(QStringLiteral("Сервис"), std::nullopt, false);
    o.engineer.sync();
    o.admin.sync();
    // ... and each device, on its own, renames it to the organisation's name: a copy of the
    // organisation's row that each run folds into it, deleting it on the server.
    for (CompanyDevice *device : {&o.engineer, &o.admin}) {
        device->use();
        test::await(device->companies().save(service, QStringLiteral("ромашка"), {}));
    }
    o.engineer.sync();
    o.admin.sync();
    o.engineer.sync();

    QCOMPARE(test::serverCompanyRows(o.server.baseUrl(), o.adminToken), QSet<QString>{o.orgRow});
    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        device->use();
        QCOMPARE(device->lastSummary().conflicts, 0);
        QVERIFY2(!device->syncJournal().join(QLatin1Char('\n')).contains(QStringLiteral("server's version stands")),
                 qPrintable(device->syncJournal().join(QLatin1Char('\n'))));
        QCOMPARE(device->liveCompanies().size(), 1);
        QCOMPARE(device->waiting(), 0);
    }
}

void TestSharedRows::editReplacedOnTheLocalNetworkIsTold()
{
    Organisation o;
    o.bothOnTheCompany();
    // Both edit the organisation's row without synchronising; the administrator's edit is
    // the later one and wins the exchange.
    const QString engineersPhone = QStringLiteral("+7 222 222-22-22");
    o.engineer.editPhone(o.orgRow, engineersPhone);
    o.admin.editPhone(o.orgRow, QStringLiteral("+7 111 111-11-11"));
    const PeerLinkState exchanged = test::exchangeOnLan(o.admin, o.engineer);
    QVERIFY2(!exchanged.error, qPrintable(exchanged.error.value_or(QString())));

    o.engineer.use();
    QCOMPARE(test::await(o.engineer.companies().byId(o.orgRow)).value().phone.value_or(QString()),
             QStringLiteral("+7 111 111-11-11"));
    const QString journal = o.engineer.syncJournal().join(QLatin1Char('\n'));
    QVERIFY2(journal.contains(engineersPhone), qPrintable(journal));
    // The administrator lost nothing and is told nothing.
    o.admin.use();
    QCOMPARE(o.admin.syncJournal(), QStringList());
}

void TestSharedRows::rowPassedOnTheLocalNetworkAfterItsPushMeetsNoConflict()
{
    Organisation o;
    o.bothOnTheCompany();
    // The administrator's new company reaches the engineer directly, and the engineer's
    // run sends it; the administrator's later edit of it comes the same way.
    const QString company = o.admin.makeCompany(QStringLiteral("Сервис"), std::nullopt, false);
    QVERIFY(!test::exchangeOnLan(o.admin, o.engineer).error);
    o.engineer.sync();
    const QString phone = QStringLiteral("+7 333 333-33-33");
    o.admin.editPhone(company, phone);
    QVERIFY(!test::exchangeOnLan(o.admin, o.engineer).error);
    o.engineer.sync();
    o.admin.sync();

    QCOMPARE(test::serverCompanies(o.server.baseUrl(), o.adminToken).value(company), phone);
    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        device->use();
        QCOMPARE(device->lastSummary().conflicts, 0);
        QCOMPARE(device->syncJournal(), QStringList());
        QCOMPARE(device->waiting(), 0);
    }
}

void TestSharedRows::rowPassedOnTheLocalNetworkBeforeItsPushIsRemovedEverywhere()
{
    Organisation o;
    o.bothOnTheCompany();
    // The administrator's new company reaches the engineer directly before any run sends
    // it; the administrator's run sends it, and the engineer removes it before the next.
    const QString company = o.admin.makeCompany(QStringLiteral("Сервис"), std::nullopt, false);
    QVERIFY(!test::exchangeOnLan(o.admin, o.engineer).error);
    o.admin.sync();
    o.engineer.removeCompany(company);
    o.engineer.sync();
    QCOMPARE(o.engineer.lastSummary().conflicts, 0);
    o.engineer.sync();
    o.admin.sync();

    QVERIFY(!test::serverCompanies(o.server.baseUrl(), o.adminToken).contains(company));
    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        device->use();
        QVERIFY(!test::await(device->companies().byId(company)));
        QCOMPARE(device->syncJournal(), QStringList());
        QCOMPARE(device->waiting(), 0);
    }
}

void TestSharedRows::rowThePeerPushedIsTheServersAfterTheNextExchange_data()
{
    QTest::addColumn<bool>("adminHosts");
    QTest::newRow("maker hosts") << true;
    QTest::newRow("maker connects") << false;
}

void TestSharedRows::rowThePeerPushedIsTheServersAfterTheNextExchange()
{
    QFETCH(bool, adminHosts);
    Organisation o;
    o.bothOnTheCompany();
    CompanyDevice &host = adminHosts ? o.admin : o.engineer;
    CompanyDevice &client = adminHosts ? o.engineer : o.admin;
    // The administrator's new company reaches the engineer directly, unsent on both; the
    // engineer's run sends it. The next exchange moves no edit (the version is the same on
    // both), but tells the administrator's device that the server has it.
    const QString company = o.admin.makeCompany(QStringLiteral("Сервис"), std::nullopt, false);
    QVERIFY(!test::exchangeOnLan(host, client).error);
    o.engineer.sync();
    QVERIFY(!companyQueued(o.engineer, company));
    QVERIFY(!test::exchangeOnLan(host, client).error);
    QVERIFY(!companyQueued(o.admin, company));

    // The administrator's edit goes out on the revision the engineer's run made: no two
    // edits met.
    const QString phone = QStringLiteral("+7 444 444-44-44");
    o.admin.editPhone(company, phone);
    o.admin.sync();
    QCOMPARE(o.admin.lastSummary().conflicts, 0);
    QCOMPARE(o.admin.syncJournal(), QStringList());
    QCOMPARE(test::serverCompanies(o.server.baseUrl(), o.adminToken).value(company), phone);
    o.engineer.sync();
    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        device->use();
        QCOMPARE(test::await(device->companies().byId(company)).value().phone.value_or(QString()), phone);
        QCOMPARE(device->syncJournal(), QStringList());
        QCOMPARE(device->waiting(), 0);
    }
}

void TestSharedRows::copyThatComesBackIsItsOwnAgain()
{
    Organisation o;
    o.bothOnTheCompany();
    // The administrator's company reaches the server through the engineer before the
    // administrator runs; renamed to the organisation's name it folds into the row on the
    // administrator's device, and the server's version brings it back.
    const QString company = o.admin.makeCompany(QStringLiteral("Сервис"), std::nullopt, false);
    QVERIFY(!test::exchangeOnLan(o.admin, o.engineer).error);
    o.engineer.sync();
    o.admin.use();
    test::await(o.admin.companies().save(company, QStringLiteral("ромашка"), {}));
    o.admin.sync();
    o.admin.sync();
    o.admin.use();
    QVERIFY(test::await(o.admin.companies().byId(company)));

    // Its edits are its own again, never the organisation's row's.
    const QString phone = QStringLiteral("+7 444 444-44-44");
    o.admin.editPhone(company, phone);
    QCOMPARE(test::await(o.admin.companies().byId(company)).value().phone.value_or(QString()), phone);
    const CompanyProfile row = test::await(o.admin.companies().byId(o.orgRow)).value();
    QCOMPARE(row.name, QStringLiteral("Ромашка"));
    QVERIFY(row.phone.value_or(QString()) != phone);
}

void TestSharedRows::rowReceivedUnsentMeetsNoConflictOfItsMaker_data()
{
    QTest::addColumn<bool>("editedHere");
    // The engineer edits the row the administrator's run has sent meanwhile: the server
    // holds the very version the edit began from.
    QTest::newRow("edited after it came") << true;
    // The engineer only passes it on, and the administrator's later edit reached the server
    // first: the administrator made both versions, the engineer is told nothing.
    QTest::newRow("passed on unchanged") << false;
}

void TestSharedRows::rowReceivedUnsentMeetsNoConflictOfItsMaker()
{
    QFETCH(bool, editedHere);
    Organisation o;
    o.bothOnTheCompany();
    const QString company = o.admin.makeCompany(QStringLiteral("Сервис"), std::nullopt, false);
    QVERIFY(!test::exchangeOnLan(o.admin, o.engineer).error);
    const QString phone = QStringLiteral("+7 555 555-55-55");
    if (editedHere) {
        o.admin.sync();
        o.engineer.editPhone(company, phone);
    } else {
        o.admin.editPhone(company, phone);
        o.admin.sync();
    }
    o.engineer.sync();
    o.admin.sync();

    for (CompanyDevice *device : {&o.engineer, &o.admin}) {
        device->use();
        QCOMPARE(device->lastSummary().conflicts, 0);
        QCOMPARE(device->syncJournal(), QStringList());
        QCOMPARE(device->waiting(), 0);
        QCOMPARE(test::await(device->companies().byId(company)).value().phone.value_or(QString()), phone);
    }
    QCOMPARE(test::serverCompanies(o.server.baseUrl(), o.adminToken).value(company), phone);
}

QTEST_MAIN(TestSharedRows)
#include "test_shared_rows.moc"
