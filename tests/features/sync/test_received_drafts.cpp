// A new document reuses only an untouched draft made on its own device: devices of one
// company on the development server receive each other's drafts, untouched, and never
// open one as their own new document. Nor is a draft reused once the device uses another
// company or works for another organisation.

#include "features/sync/application/organisation_company.h"
#include "support/company_devices.h"
#include "support/test_sync_server.h"

#include <QTest>

using namespace kelmor;
using test::CompanyDevice;

namespace {

// The document as the device holds it: live, a draft, never edited.
bool holdsUntouchedDraft(CompanyDevice &device, const QString &id)
{
    return test::await(device.app.db.run([id](SqlConnection &c) {
        return c.scalar(QStringLiteral("SELECT 1 FROM documents WHERE id = ? AND status = 'draft' AND "
                                       "updated_at = created_at AND deleted_at IS NULL"),
                        {id})
            .isValid();
    }));
}

QString companyOf(CompanyDevice &device, const QString &document)
{
    return test::await(device.app.db.run([document](SqlConnection &c) {
        return c.scalar(QStringLiteral("SELECT company_id FROM documents WHERE id = ?"), {document}).toString();
    }));
}

// The administrator's account works for `org` from its next sign-in on.
void signInTo(test::CompanyOnServer &onServer, const QString &org)
{
    test::await(SyncApiClient(onServer.server.baseUrl(), onServer.adminToken).selectCompany(org));
    onServer.admin.signOut();
    onServer.admin.signIn(onServer.server.baseUrl(), test::kCompanyAdmin);
    onServer.admin.getReady();
}

} // namespace

class TestReceivedDrafts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void draftsFromTheServerAreNeverReused();
    void draftIsReusedOnlyForTheCompanyAndOrganisationInUse();
};

void TestReceivedDrafts::draftsFromTheServerAreNeverReused()
{
    test::CompanyOnServer onServer;
    auto &[server, admin, engineer, adminToken] = onServer;

    // The engineer makes a defect report before signing in; it names no author. Its company
    // is another one than the administrator's, so it stays the engineer's company in use
    // after joining.
    engineer.makeCompany(QStringLiteral("ИП Сидоров"), QStringLiteral("500100732259"), true);
    const QString engineersDraft = engineer.newDocument(DocumentType::DefectReport);
    QCOMPARE(engineer.newDocument(DocumentType::DefectReport), engineersDraft);
    // The administrator makes an inspection act signed in.
    admin.signIn(server.baseUrl(), test::kCompanyAdmin);
    admin.getReady();
    const QString adminsDraft = admin.newDocument(DocumentType::InspectionAct);
    admin.sync();

    test::joinByInvitation(engineer, server, test::kCompanyEngineer, adminToken);
    engineer.getReady();
    // Made here signed out, still this device's own after signing in.
    QCOMPARE(engineer.newDocument(DocumentType::DefectReport), engineersDraft);
    engineer.sync();
    admin.sync();
    QVERIFY(holdsUntouchedDraft(admin, engineersDraft));
    QVERIFY(holdsUntouchedDraft(engineer, adminsDraft));

    // Each device's new document of the other's type is a new one, whoever made the
    // received draft and however.
    const QString adminsReport = admin.newDocument(DocumentType::DefectReport);
    QVERIFY(adminsReport != engineersDraft);
    const QString engineersAct = engineer.newDocument(DocumentType::InspectionAct);
    QVERIFY(engineersAct != adminsDraft);
    // Its own drafts are still its own, also once they have been to the server and back.
    QCOMPARE(engineer.newDocument(DocumentType::DefectReport), engineersDraft);
    QCOMPARE(admin.newDocument(DocumentType::InspectionAct), adminsDraft);
    QCOMPARE(admin.newDocument(DocumentType::DefectReport), adminsReport);
}

void TestReceivedDrafts::draftIsReusedOnlyForTheCompanyAndOrganisationInUse()
{
    test::CompanyOnServer onServer;
    auto &[server, admin, engineer, adminToken] = onServer;
    const QString firstOrg =
        test::await(SyncApiClient(server.baseUrl(), adminToken).accountInfo()).companies.first().orgId;
    const QString firstRow = companyIdForServerCompany(firstOrg);
    admin.signIn(server.baseUrl(), test::kCompanyAdmin);
    admin.getReady();
    const QString draft = admin.newDocument(DocumentType::DefectReport);
    QCOMPARE(companyOf(admin, draft), firstRow);

    // The user makes another company active: a new document is of that one.
    const QString own = admin.makeCompany(QStringLiteral("ИП Петров"), QStringLiteral("500100732259"), true);
    const QString ownDraft = admin.newDocument(DocumentType::DefectReport);
    QVERIFY(ownDraft != draft);
    QCOMPARE(companyOf(admin, ownDraft), own);
    QCOMPARE(admin.newDocument(DocumentType::DefectReport), ownDraft);
    // The organisation's company in use again: a new draft of it, not the other company's.
    admin.makeActive(firstRow);
    const QString firstAgain = admin.newDocument(DocumentType::DefectReport);
    QVERIFY(firstAgain != ownDraft);
    QCOMPARE(companyOf(admin, firstAgain), firstRow);
    admin.sync();

    // The account signs in to its second organisation on this device.
    const QString secondOrg = server.createCompanyFor(adminToken, QStringLiteral("Лютик"));
    const QString secondToken =
        test::await(SyncApiClient(server.baseUrl(), adminToken).selectCompany(secondOrg)).accessToken;
    signInTo(onServer, secondOrg);
    const QString secondDraft = admin.newDocument(DocumentType::DefectReport);
    QVERIFY(secondDraft != draft);
    QCOMPARE(companyOf(admin, secondDraft), companyIdForServerCompany(secondOrg));
    // Filled in, it goes to the organisation the device works for.
    admin.use();
    test::await(admin.app.repositories.documents().autosave(secondDraft, ColumnMap{{"conclusion", "Исправно"}}));
    admin.sync();
    QCOMPARE(admin.lastSummary().held, 0);
    QVERIFY(test::serverDocuments(server.baseUrl(), secondToken).contains(secondDraft));

    // Back at the first organisation, the untouched draft of the second is not its new
    // document.
    const QString secondUntouched = admin.newDocument(DocumentType::DefectReport);
    signInTo(onServer, firstOrg);
    const QString firstBack = admin.newDocument(DocumentType::DefectReport);
    QVERIFY(firstBack != secondUntouched);
    QCOMPARE(companyOf(admin, firstBack), firstRow);
    QCOMPARE(admin.newDocument(DocumentType::DefectReport), firstBack);
}

QTEST_MAIN(TestReceivedDrafts)
#include "test_received_drafts.moc"
