// A new document reuses only an untouched draft made on its own device: devices of one
// company on the development server receive each other's drafts, untouched, and never
// open one as their own new document.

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

} // namespace

class TestReceivedDrafts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void draftsFromTheServerAreNeverReused();
};

void TestReceivedDrafts::draftsFromTheServerAreNeverReused()
{
    test::CompanyOnServer onServer;
    auto &[server, admin, engineer, adminToken] = onServer;

    // The engineer makes a defect report before signing in; it names no author.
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

QTEST_MAIN(TestReceivedDrafts)
#include "test_received_drafts.moc"
