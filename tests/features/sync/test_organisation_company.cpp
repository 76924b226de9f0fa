// The organisation's one company row, kept right whatever the devices of a company do and
// in whatever order: each case walks devices of one company through the services the
// screens call, on the development server.

#include "app/app_routes.h"
#include "core/routing/router.h"
#include "core/sync/bound_company.h"
#include "core/widgets/labeled_text_field.h"
#include "features/company_branding/application/company_form_service.h"
#include "features/company_branding/data/logo_storage_service.h"
#include "features/data_maintenance/application/demo_data_service.h"
#include "features/directories/data/directory_repository.h"
#include "features/directories/directory_providers.h"
#include "features/directories/presentation/directory_edit_screen.h"
#include "features/documents/presentation/widgets/required_text_field.h"
#include "features/sync/application/organisation_company.h"
#include "features/sync/peer/peer_repository.h"
#include "support/company_devices.h"
#include "support/test_sync_server.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace kelmor;
using test::CompanyDevice;

namespace {

const QString &kInn = test::kCompanyInn;
const QString &kAdmin = test::kCompanyAdmin;
const QString &kEngineer = test::kCompanyEngineer;
const QString kAdminPhone = QStringLiteral("+7 111 111-11-11");
const QString kEngineerPhone = QStringLiteral("+7 222 222-22-22");

// The company on the server with the id every device derives for its row.
struct Organisation : test::CompanyOnServer {
    QString orgRow = companyIdForServerCompany(
        test::await(SyncApiClient(server.baseUrl(), adminToken).accountInfo()).companies.first().orgId);

    // A member who joins, then gets ready as the join screen does on its way to the
    // dashboard.
    void join(CompanyDevice &device, const QString &email)
    {
        test::joinByInvitation(device, server, email, adminToken);
        device.getReady();
    }

    void adminSignsIn()
    {
        admin.signIn(server.baseUrl(), kAdmin);
        admin.getReady();
    }

    // The administrator's device gives the company its row, then the engineer joins: both
    // synchronised, each holding the row.
    void bothOnTheCompany()
    {
        adminSignsIn();
        admin.sync();
        join(engineer, kEngineer);
        engineer.sync();
    }

    QHash<QString, QString> onServer() { return test::serverCompanies(server.baseUrl(), adminToken); }
};

qint64 primaryEmployees(CompanyDevice &device, const QString &company)
{
    return test::await(device.app.db.run([company](SqlConnection &c) {
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM employees WHERE company_id = ? AND is_primary = 1 "
                                       "AND deleted_at IS NULL"),
                        {company})
            .toLongLong();
    }));
}

QString savePrimaryEmployee(CompanyDevice &device, const QString &company, const QString &name)
{
    device.use();
    return test::await(device.app.repositories.directories().savePrimaryEmployee(company, {name, {}, {}, {}}, std::nullopt));
}

// A company as a user fills in the company form.
QString makeCompanyWith(CompanyDevice &device, const QString &name, const std::optional<QString> &inn,
                        const QString &phone, const QString &address)
{
    device.use();
    CompanyProfileChanges changes;
    changes.inn = inn;
    changes.phone = phone;
    changes.address = address;
    return test::await(device.companies().save(std::nullopt, name, changes));
}

QString companyField(CompanyDevice &device, const QString &id, const QString &column)
{
    return test::await(device.app.db.run([id, column](SqlConnection &c) {
        return c.scalar(QStringLiteral("SELECT %1 FROM companies WHERE id = ?").arg(column), {id}).toString();
    }));
}

// The employee a new document of the device is filled in with.
QString prefilledEmployee(CompanyDevice &device)
{
    const QString document = device.newDocument(DocumentType::DefectReport);
    return test::await(device.app.db.run([document](SqlConnection &c) {
        return c.scalar(QStringLiteral("SELECT employee_name FROM documents WHERE id = ?"), {document}).toString();
    }));
}

QVariant employeeColumn(CompanyDevice &device, const QString &employee, const QString &column)
{
    return test::await(device.app.db.run([employee, column](SqlConnection &c) {
        return c.scalar(QStringLiteral("SELECT %1 FROM employees WHERE id = ?").arg(column), {employee});
    }));
}

// The company form as its screen calls the form's service, opened on `company`.
struct CompanyForm {
    CompanyFormService &service;
    CompanySaveRequest request;

    CompanyForm(CompanyDevice &device, const QString &company)
        : service(device.app.providers.companies.companyFormServiceProvider.read())
    {
        device.use();
        const CompanyFormContent content = test::await(service.load(company));
        request.companyId = content.profile.value().id;
        request.primaryEmployeeId = content.primaryEmployeeId;
        request.texts = content.texts;
        request.savedTexts = content.texts;
    }
    CompanySaveResult save() { return test::await(service.save(request)); }
};

// The directory form of a stored row, opened through the device's route table.
struct DirectoryForm {
    Router router;
    QPointer<DirectoryEditScreen> screen;

    DirectoryForm(CompanyDevice &device, const QString &table, const QString &id)
        : router(appRouteTable(device.app.providers), Router::Redirect{})
    {
        device.use();
        router.push(QStringLiteral("/directory/%1/%2/edit").arg(table, id));
        screen = qobject_cast<DirectoryEditScreen *>(router.currentScreen());
    }
    // The form shows the row read.
    bool opened()
    {
        return screen &&
               QTest::qWaitFor([this] { return screen->state() == DirectoryEditScreen::State::Form; }, 20'000) &&
               !screen->value(QStringLiteral("full_name")).isEmpty();
    }
    // Types as the user would: the field reports the edit.
    void type(const QString &column, const QString &text)
    {
        QLineEdit *line = screen->textField(column)->field()->lineEdit();
        line->setText(text);
        Q_EMIT line->textEdited(text);
    }
    // Saves and waits until the form has left.
    bool save()
    {
        screen->save();
        return QTest::qWaitFor([this] { return router.currentScreen() != screen.data(); }, 20'000);
    }
};

} // namespace

class TestOrganisationCompany : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void makingActiveSendsNothing_data();
    void makingActiveSendsNothing();
    void editMadeBeforeSigningOutIsNotLost_data();
    void editMadeBeforeSigningOutIsNotLost();
    void editOfARowNeverSentIsKeptAcrossSigningIn();
    void ownCompanyBecomesTheOrganisationsWhateverTheOrder_data();
    void ownCompanyBecomesTheOrganisationsWhateverTheOrder();
    void anotherActiveCompanyAfterJoiningIsOrdinary();
    void formFollowsItsCompanyAcrossTheBinding();
    void anotherOrganisationGetsNothingOfTheFirst();
    void demoWorkMovesToTheOrganisationsRow();
    void twoDevicesOfOneAdministratorMeetNoConflict();
    void boundCompanyIsGuardedOnEveryPath();
    void foldingKeepsOnePrimaryEmployeeAndMovesTheLogo();
    void companyFormOpenedBeforeAFoldingWritesOnlyItsEdit_data();
    void companyFormOpenedBeforeAFoldingWritesOnlyItsEdit();
    void employeeFormOpenedBeforeAFoldingWritesOnlyItsEdit();
    void formsSavedUnchangedSendNothing_data();
    void formsSavedUnchangedSendNothing();
    void bindingThatCannotSettleSaysSo();
    void foldingKeepsWhatTheUserTyped_data();
    void foldingKeepsWhatTheUserTyped();
    void rowFromTheProfileNeverBeatsTheUsersValues_data();
    void rowFromTheProfileNeverBeatsTheUsersValues();
    void foldedEmployeesFillNoColleaguesDocuments_data();
    void foldedEmployeesFillNoColleaguesDocuments();
    void ownPersonFillsTheUsersNewDocuments_data();
    void ownPersonFillsTheUsersNewDocuments();
    void companyInUseIsTheOneThatJoins();
};

void TestOrganisationCompany::makingActiveSendsNothing_data()
{
    QTest::addColumn<bool>("fromTheForm");
    QTest::newRow("the company list's make active") << false;
    // The form saves its unchanged texts with the flag.
    QTest::newRow("the company form's make active") << true;
}

void TestOrganisationCompany::makingActiveSendsNothing()
{
    QFETCH(bool, fromTheForm);
    Organisation o;
    o.bothOnTheCompany();
    // The engineer brands documents with a company of their own for a while.
    o.engineer.makeCompany(QStringLiteral("ИП Иванов"), std::nullopt, true);
    o.engineer.sync();

    // The administrator edits the phone and has not synchronised yet ...
    o.admin.editPhone(o.orgRow, kAdminPhone);
    // ... while the engineer makes the organisation's company active again and does.
    o.engineer.use();
    if (fromTheForm) {
        CompanyFormService &form = o.engineer.app.providers.companies.companyFormServiceProvider.read();
        CompanySaveRequest request;
        request.companyId = o.orgRow;
        request.texts = test::await(form.load(o.orgRow)).texts;
        request.makeActive = true;
        test::await(form.save(request));
    } else {
        o.engineer.makeActive(o.orgRow);
    }
    QCOMPARE(test::await(o.engineer.companies().chosen()).value().id, o.orgRow);
    o.engineer.sync();
    QCOMPARE(o.engineer.lastSummary().pushed, 0);

    o.admin.sync();
    QCOMPARE(o.admin.lastSummary().conflicts, 0);
    QCOMPARE(o.admin.syncJournal(), QStringList());
    o.engineer.sync();
    QCOMPARE(o.onServer().value(o.orgRow), kAdminPhone);
    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        device->use();
        QCOMPARE(test::await(device->companies().byId(o.orgRow)).value().phone.value_or(QString()), kAdminPhone);
        QCOMPARE(device->waiting(), 0);
    }
}

void TestOrganisationCompany::editMadeBeforeSigningOutIsNotLost_data()
{
    QTest::addColumn<bool>("engineerEdits");
    QTest::addColumn<bool>("adminEditsMeanwhile");
    QTest::newRow("an edit, signed out, removed, signed in") << true << false;
    // The server's version is newer: it wins, as any conflict of one row.
    QTest::newRow("an edit, and a newer one from another device") << true << true;
    // Away without an edit: the device takes what changed meanwhile.
    QTest::newRow("no edit, a newer one from another device") << false << true;
}

void TestOrganisationCompany::editMadeBeforeSigningOutIsNotLost()
{
    QFETCH(bool, engineerEdits);
    QFETCH(bool, adminEditsMeanwhile);
    Organisation o;
    o.bothOnTheCompany();

    if (engineerEdits)
        o.engineer.editPhone(o.orgRow, kEngineerPhone);
    o.engineer.signOut();
    // Signed out, the company may be removed from this device.
    o.engineer.removeCompany(o.orgRow);
    QVERIFY(o.engineer.liveCompanies().isEmpty());
    if (adminEditsMeanwhile) {
        o.admin.editPhone(o.orgRow, kAdminPhone);
        o.admin.sync();
    }

    o.engineer.signIn(o.server.baseUrl(), kEngineer);
    o.engineer.getReady();
    o.engineer.sync();
    o.admin.sync();
    o.engineer.sync();

    const QString newest = adminEditsMeanwhile ? kAdminPhone : kEngineerPhone;
    QCOMPARE(o.onServer(), (QHash<QString, QString>{{o.orgRow, newest}}));
    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        device->use();
        QCOMPARE(device->onlyCompany().id, o.orgRow);
        QCOMPARE(device->onlyCompany().phone.value_or(QString()), newest);
        QCOMPARE(device->waiting(), 0);
        QCOMPARE(device->lastSummary().conflicts, 0);
    }
}

void TestOrganisationCompany::editOfARowNeverSentIsKeptAcrossSigningIn()
{
    Organisation o;
    // The engineer's device makes the company's row from the profile before the
    // administrator's device gives the company its row.
    o.join(o.engineer, kEngineer);
    o.engineer.sync();
    o.adminSignsIn();
    o.admin.editPhone(o.orgRow, kAdminPhone);
    o.admin.sync();

    // Not synchronised since: an edit, a sign-out and a sign-in.
    o.engineer.editPhone(o.orgRow, kEngineerPhone);
    o.engineer.signOut();
    o.engineer.signIn(o.server.baseUrl(), kEngineer);
    o.engineer.getReady();
    // The binding's profile does not go over what the user wrote.
    QCOMPARE(o.engineer.onlyCompany().phone.value_or(QString()), kEngineerPhone);

    // Sent on a row the server had from another device: that version stands, and the
    // engineer's value is told, not silently gone.
    o.engineer.sync();
    o.admin.sync();
    QCOMPARE(o.engineer.lastSummary().conflicts, 1);
    QVERIFY(o.engineer.syncJournal().join(QLatin1Char('\n')).contains(kEngineerPhone));
    const QHash<QString, QString> onServer = o.onServer();
    QCOMPARE(onServer, (QHash<QString, QString>{{o.orgRow, kAdminPhone}}));
    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        device->use();
        QCOMPARE(device->onlyCompany().phone.value_or(QString()), kAdminPhone);
        QCOMPARE(device->waiting(), 0);
    }
}

void TestOrganisationCompany::ownCompanyBecomesTheOrganisationsWhateverTheOrder_data()
{
    QTest::addColumn<bool>("adminFirst");
    QTest::newRow("the administrator's device synchronised first") << true;
    QTest::newRow("the engineer's device first") << false;
}

void TestOrganisationCompany::ownCompanyBecomesTheOrganisationsWhateverTheOrder()
{
    QFETCH(bool, adminFirst);
    Organisation o;
    if (adminFirst) {
        o.adminSignsIn();
        o.admin.sync();
    }
    // Another name and no tax number: not the same company, but the one the engineer works
    // with when joining.
    o.engineer.use();
    o.engineer.makeCompany(QStringLiteral("ООО Ромашка"), std::nullopt, true);
    const QString document = o.engineer.newDocument();
    o.join(o.engineer, kEngineer);
    o.engineer.sync();
    if (!adminFirst)
        o.adminSignsIn();
    o.admin.sync();
    o.engineer.sync();

    QCOMPARE(o.onServer().keys(), QStringList{o.orgRow});
    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        device->use();
        QCOMPARE(device->onlyCompany().id, o.orgRow);
        QCOMPARE(device->onlyCompany().name, QStringLiteral("Ромашка"));
        QCOMPARE(device->companyIdsOfDocuments(), QStringList{o.orgRow});
        QCOMPARE(device->waiting(), 0);
    }
    // The engineer is told which company became the organisation's.
    o.engineer.use();
    const QList<JoinedCompany> joined = test::await(o.engineer.store().companiesJoined());
    QCOMPARE(joined.size(), 1);
    QCOMPARE(joined.first().name, QStringLiteral("ООО Ромашка"));
    QVERIFY(test::await(o.admin.app.db.run([document](SqlConnection &c) {
        return c.queryOne(QStringLiteral("SELECT 1 FROM documents WHERE id = ?"), {document}).has_value();
    })));
}

void TestOrganisationCompany::anotherActiveCompanyAfterJoiningIsOrdinary()
{
    Organisation o;
    o.bothOnTheCompany();

    // The administrator brands some documents with a company of their own, edits it on the
    // company form and gives it a logo: no new binding, nothing published as the company's.
    o.admin.use();
    const QString own = o.admin.makeCompany(QStringLiteral("ИП Иванов"), std::nullopt, true);
    CompanyFormService &form = o.admin.app.providers.companies.companyFormServiceProvider.read();
    CompanySaveRequest request;
    request.companyId = own;
    request.texts = {{QStringLiteral("name"), QStringLiteral("ИП Иванов")}, {QStringLiteral("phone"), kEngineerPhone}};
    test::await(form.save(request));
    const QString picked = o.admin.app.root.filePath(QStringLiteral("own-logo.png"));
    QImage logo(600, 600, QImage::Format_RGB32);
    logo.fill(Qt::green);
    QVERIFY(logo.save(picked));
    test::await(form.replaceLogo(request, picked));
    const QString document = o.admin.newDocument();
    o.admin.sync();
    o.engineer.sync();

    const SyncApiClient server(o.server.baseUrl(), o.adminToken);
    const CompanySummary published = test::await(server.accountInfo()).companies.first();
    QCOMPARE(published.name, QStringLiteral("Ромашка"));
    QCOMPARE(published.phone.value_or(QString()), QString());
    QVERIFY(!published.logoContentHash.has_value());
    QCOMPARE(o.onServer(), (QHash<QString, QString>{{o.orgRow, QString()}, {own, kEngineerPhone}}));
    QCOMPARE(o.admin.boundRow(), o.orgRow);
    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        device->use();
        QCOMPARE(test::await(device->companies().byId(o.orgRow)).value().name, QStringLiteral("Ромашка"));
        QCOMPARE(device->liveCompanies().size(), 2);
        QCOMPARE(device->documentsWithoutTheirCompany(), QStringList());
    }
    QVERIFY(o.engineer.companyIdsOfDocuments().contains(own));

    // Signing in again leaves the device's choice as it was.
    o.admin.signOut();
    o.adminSignsIn();
    o.admin.sync();
    o.admin.use();
    QCOMPARE(test::await(o.admin.companies().chosen()).value().id, own);
    QCOMPARE(o.admin.liveCompanies().size(), 2);
    Q_UNUSED(document);
}

void TestOrganisationCompany::formFollowsItsCompanyAcrossTheBinding()
{
    Organisation o;
    // The head of a company not on the server yet: an account of their own, the join
    // screen's "Создать компанию" form (every save makes the company active).
    const QString head = QStringLiteral("head@example.ru");
    o.server.createAccount(head, test::kDevicePassword);
    CompanyDevice &device = o.engineer;
    device.signIn(o.server.baseUrl(), head);
    device.use();
    CompanyFormService &form = device.app.providers.companies.companyFormServiceProvider.read();
    CompanySaveRequest request;
    request.texts = {{QStringLiteral("name"), QStringLiteral("Лютик")},
                     {QStringLiteral("inn"), QStringLiteral("1234567894")},
                     {QStringLiteral("emp_full_name"), QStringLiteral("Петров")}};
    request.makeActive = true;
    const CompanySaveResult first = test::await(form.save(request));
    // The save starts the binding in the background; the form stays open meanwhile.
    QVERIFY(test::waitForDetachedTasks());
    QVERIFY(test::await(device.service().isConfigured()));
    QVERIFY(!test::await(device.service().companyAwaitsPull()));
    const QString row = device.boundRow().value();
    QVERIFY(row != first.companyId);

    // The form's next save, still on the company it opened.
    request.companyId = first.companyId;
    request.primaryEmployeeId = first.primaryEmployeeId;
    request.texts.insert(QStringLiteral("phone"), kEngineerPhone);
    request.texts.insert(QStringLiteral("emp_full_name"), QStringLiteral("Петров П."));
    const CompanySaveResult second = test::await(form.save(request));
    QCOMPARE(second.companyId, row);
    QCOMPARE(device.liveCompanies().size(), 1);
    QCOMPARE(device.onlyCompany().phone.value_or(QString()), kEngineerPhone);
    QCOMPARE(primaryEmployees(device, row), 1);
    // A form opened on the old id reads the company it became.
    QCOMPARE(test::await(form.load(first.companyId)).profile.value().id, row);

    device.sync();
    const QString token = test::await(SyncApiClient(o.server.baseUrl(), QString()).login(head, test::kDevicePassword)).accessToken;
    QCOMPARE(test::serverCompanies(o.server.baseUrl(), token), (QHash<QString, QString>{{row, kEngineerPhone}}));
    QCOMPARE(device.waiting(), 0);
}

void TestOrganisationCompany::anotherOrganisationGetsNothingOfTheFirst()
{
    Organisation o;
    // The device works for "Ромашка" as its administrator, and its row went out from here.
    o.adminSignsIn();
    o.admin.editPhone(o.orgRow, kAdminPhone);
    o.admin.sync();
    o.admin.signOut();

    // The same device, signed in as the administrator of another organisation.
    const QString other = QStringLiteral("head@lutik.ru");
    const QString otherToken =
        o.server.createCompanyAccount(other, test::kDevicePassword, QStringLiteral("Лютик"), QStringLiteral("1234567894"));
    const QString otherRow =
        companyIdForServerCompany(test::await(SyncApiClient(o.server.baseUrl(), otherToken).accountInfo()).companies.first().orgId);
    o.admin.signIn(o.server.baseUrl(), other);
    o.admin.getReady();
    o.admin.sync();
    o.admin.sync();

    // The new organisation has its own row, as a fresh device would have made it, and
    // nothing of the first; the first keeps its row.
    const QHash<QString, test::CompanyValues> second = test::serverCompanyValues(o.server.baseUrl(), otherToken);
    QCOMPARE(second.keys(), QStringList{otherRow});
    QCOMPARE(second.value(otherRow).value(QStringLiteral("name")), QStringLiteral("Лютик"));
    QCOMPARE(o.onServer(), (QHash<QString, QString>{{o.orgRow, kAdminPhone}}));
    QCOMPARE(o.admin.boundRow(), otherRow);
    o.admin.use();
    QCOMPARE(test::await(o.admin.companies().chosen()).value().id, otherRow);
    QVERIFY(test::await(o.admin.companies().byId(o.orgRow)).has_value());
    QCOMPARE(o.admin.lastSummary().conflicts, 0);
}

void TestOrganisationCompany::demoWorkMovesToTheOrganisationsRow()
{
    Organisation o;
    o.adminSignsIn();
    o.admin.sync();
    o.engineer.use();
    test::await(o.engineer.app.repositories.demoData().createDemoData());
    // With only the demo company here, a new document goes under it.
    const QString document = o.engineer.newDocument(DocumentType::DefectReport);
    QVERIFY(o.engineer.companyIdsOfDocuments().contains(QStringLiteral("demo-company")));
    o.join(o.engineer, kEngineer);
    o.engineer.sync();
    o.admin.sync();

    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        device->use();
        QCOMPARE(device->documentsWithoutTheirCompany(), QStringList());
        const QString company = test::await(device->app.db.run([document](SqlConnection &c) {
            return c.scalar(QStringLiteral("SELECT company_id FROM documents WHERE id = ?"), {document}).toString();
        }));
        QCOMPARE(company, o.orgRow);
    }
    // The sample data stays on the engineer's device alone.
    QCOMPARE(o.onServer().keys(), QStringList{o.orgRow});
    o.engineer.use();
    QVERIFY(test::await(o.engineer.companies().byId(QStringLiteral("demo-company"))).has_value());
    QVERIFY(o.engineer.companyIdsOfDocuments().contains(QStringLiteral("demo-company")));
    QCOMPARE(o.engineer.waiting(), 0);
}

void TestOrganisationCompany::twoDevicesOfOneAdministratorMeetNoConflict()
{
    Organisation o;
    CompanyDevice laptop(o.server.baseUrl());
    // Both bind, and make the company's row, before either has sent it.
    o.adminSignsIn();
    laptop.signIn(o.server.baseUrl(), kAdmin);
    laptop.getReady();
    o.admin.sync();
    laptop.sync();
    o.admin.sync();

    QCOMPARE(o.onServer().keys(), QStringList{o.orgRow});
    for (CompanyDevice *device : {&o.admin, &laptop}) {
        device->use();
        QCOMPARE(device->lastSummary().conflicts, 0);
        QCOMPARE(device->syncJournal(), QStringList());
        QCOMPARE(device->onlyCompany().id, o.orgRow);
        QCOMPARE(device->waiting(), 0);
    }
}

void TestOrganisationCompany::boundCompanyIsGuardedOnEveryPath()
{
    Organisation o;
    o.bothOnTheCompany();

    // The directory form deletes through the directory repository.
    o.engineer.use();
    DirectoryRepository &directories = o.engineer.app.repositories.directories();
    QVERIFY_THROWS_EXCEPTION(BoundCompanyDeletion, test::await(directories.deleteRow(QStringLiteral("companies"), o.orgRow)));
    QVERIFY(test::await(o.engineer.companies().byId(o.orgRow)).has_value());

    // Another device's deletion of it, newer than the row here, comes by the direct exchange.
    PeerRepository &peer = o.engineer.app.providers.sync.peerRepositoryProvider.read();
    QList<PeerRow> removed = test::await(peer.rowsFor({{QStringLiteral("companies"), o.orgRow}}));
    QCOMPARE(removed.size(), 1);
    const QString later = QStringLiteral("2099-01-01T00:00:00.000");
    removed.first().data["deleted_at"] = later.toStdString();
    removed.first().updatedAt = later;
    removed.first().dirty = true;
    test::await(peer.applyRows(removed));
    QCOMPARE(o.engineer.onlyCompany().id, o.orgRow);
    QCOMPARE(o.engineer.waiting(), 0);
}

void TestOrganisationCompany::foldingKeepsOnePrimaryEmployeeAndMovesTheLogo()
{
    Organisation o;
    // The administrator's own company, with its primary employee and a logo, becomes the
    // organisation's row.
    const QString own = o.admin.makeCompany(QStringLiteral("Ромашка"), kInn, true);
    savePrimaryEmployee(o.admin, own, QStringLiteral("Иванов"));
    const auto giveLogo = [&o](const QString &company, const QString &file) {
        LogoStorageService &logos = o.admin.app.providers.companies.logoStorageServiceProvider.read();
        const QString picked = o.admin.app.root.filePath(file);
        QImage image(600, 600, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picked));
        const StoredLogo stored = test::await(logos.saveLogo(company, picked));
        const CompanyProfile profile = test::await(o.admin.companies().byId(company)).value();
        CompanyProfileChanges changes;
        changes.inn = profile.inn;
        changes.logoOriginalPath = stored.originalPath;
        changes.logoOptimizedPath = stored.optimizedPath;
        test::await(o.admin.companies().save(company, profile.name, changes));
    };
    o.admin.use();
    giveLogo(own, QStringLiteral("own.png"));
    const QString ownFolder = LogoStorageService::logoFolder(own);
    QVERIFY(QDir(ownFolder).exists());

    o.adminSignsIn();
    const CompanyProfile row = o.admin.onlyCompany();
    QCOMPARE(row.id, o.orgRow);
    QVERIFY(row.logoOriginalPath.has_value());
    QCOMPARE(QFileInfo(*row.logoOriginalPath).absolutePath(), LogoStorageService::logoFolder(o.orgRow));
    QVERIFY(QFileInfo(*row.logoOriginalPath).isFile());
    QVERIFY(QFileInfo(*row.logoOptimizedPath).isFile());
    QVERIFY(!QDir(ownFolder).exists());
    QCOMPARE(primaryEmployees(o.admin, o.orgRow), 1);

    // A copy made later, with a primary employee and a logo of its own, folds at the next run.
    o.admin.use();
    const QString copy = o.admin.makeCompany(QStringLiteral("ромашка"), std::nullopt, false);
    savePrimaryEmployee(o.admin, copy, QStringLiteral("Петров"));
    giveLogo(copy, QStringLiteral("copy.png"));
    const QString copyFolder = LogoStorageService::logoFolder(copy);
    QVERIFY(QDir(copyFolder).exists());
    o.admin.sync();

    QCOMPARE(o.admin.onlyCompany().id, o.orgRow);
    QCOMPARE(primaryEmployees(o.admin, o.orgRow), 1);
    QVERIFY(!QDir(copyFolder).exists());
    QVERIFY(QFileInfo(*o.admin.onlyCompany().logoOriginalPath).isFile());
    o.join(o.engineer, kEngineer);
    o.engineer.sync();
    QCOMPARE(primaryEmployees(o.engineer, o.orgRow), 1);
}

void TestOrganisationCompany::companyFormOpenedBeforeAFoldingWritesOnlyItsEdit_data()
{
    QTest::addColumn<bool>("onTheAdministratorsDevice");
    // The save publishes the profile, as the row now stands.
    QTest::newRow("the administrator's device") << true;
    QTest::newRow("the engineer's device") << false;
}

void TestOrganisationCompany::companyFormOpenedBeforeAFoldingWritesOnlyItsEdit()
{
    QFETCH(bool, onTheAdministratorsDevice);
    Organisation o;
    o.bothOnTheCompany();
    const QString address = QStringLiteral("Казань, ул. Баумана, 1");
    o.admin.use();
    test::await(o.admin.companies().save(o.orgRow, std::nullopt, {.address = address}));
    o.admin.sync();
    o.engineer.sync();
    CompanyDevice &device = onTheAdministratorsDevice ? o.admin : o.engineer;
    CompanyDevice &other = onTheAdministratorsDevice ? o.engineer : o.admin;

    // A copy of the company, opened in the form; the next run folds it into the row.
    const QString copy = device.makeCompany(QStringLiteral("ромашка"), std::nullopt, false);
    CompanyForm form(device, copy);
    device.sync();
    QCOMPARE(device.onlyCompany().id, o.orgRow);

    form.request.texts.insert(QStringLiteral("phone"), kEngineerPhone);
    QCOMPARE(form.save().companyId, o.orgRow);
    device.sync();
    other.sync();

    test::CompanyValues expected{{QStringLiteral("name"), QStringLiteral("Ромашка")},
                                 {QStringLiteral("inn"), kInn},
                                 {QStringLiteral("address"), address},
                                 {QStringLiteral("phone"), kEngineerPhone}};
    const auto shared = [&expected](const test::CompanyValues &values) {
        test::CompanyValues kept;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            kept.insert(it.key(), values.value(it.key()));
        return kept;
    };
    const QHash<QString, test::CompanyValues> onServer = test::serverCompanyValues(o.server.baseUrl(), o.adminToken);
    QCOMPARE(onServer.keys(), QStringList{o.orgRow});
    QCOMPARE(shared(onServer.value(o.orgRow)), expected);
    for (CompanyDevice *each : {&o.admin, &o.engineer}) {
        QCOMPARE(shared(each->companyValues().value(o.orgRow)), expected);
        QCOMPARE(each->waiting(), 0);
    }
    // The published profile keeps its name; an administrator's save published the row.
    const CompanySummary published =
        test::await(SyncApiClient(o.server.baseUrl(), o.adminToken).accountInfo()).companies.first();
    QCOMPARE(published.name, QStringLiteral("Ромашка"));
    QCOMPARE(published.inn.value_or(QString()), kInn);
    QCOMPARE(published.phone.value_or(QString()), onTheAdministratorsDevice ? kEngineerPhone : QString());
    QCOMPARE(published.address.value_or(QString()), onTheAdministratorsDevice ? address : QString());
}

void TestOrganisationCompany::employeeFormOpenedBeforeAFoldingWritesOnlyItsEdit()
{
    Organisation o;
    o.bothOnTheCompany();
    const QString primary = savePrimaryEmployee(o.admin, o.orgRow, QStringLiteral("Иванов"));
    // A copy of the company with its own primary employee, whose form is open when the
    // next run folds the copy into the row and the employee stops being primary.
    const QString copy = o.admin.makeCompany(QStringLiteral("ромашка"), std::nullopt, false);
    const QString employee = savePrimaryEmployee(o.admin, copy, QStringLiteral("Петров"));
    DirectoryForm form(o.admin, QStringLiteral("employees"), employee);
    QVERIFY(form.opened());
    o.admin.sync();
    QCOMPARE(employeeColumn(o.admin, employee, QStringLiteral("company_id")).toString(), o.orgRow);
    QCOMPARE(employeeColumn(o.admin, employee, QStringLiteral("is_primary")).toInt(), 0);

    form.type(QStringLiteral("phone"), kAdminPhone);
    QVERIFY(form.save());
    o.admin.sync();
    o.engineer.sync();
    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        QCOMPARE(employeeColumn(*device, employee, QStringLiteral("phone")).toString(), kAdminPhone);
        QCOMPARE(employeeColumn(*device, employee, QStringLiteral("full_name")).toString(), QStringLiteral("Петров"));
        QCOMPARE(employeeColumn(*device, employee, QStringLiteral("company_id")).toString(), o.orgRow);
        QCOMPARE(employeeColumn(*device, employee, QStringLiteral("is_primary")).toInt(), 0);
        QCOMPARE(employeeColumn(*device, primary, QStringLiteral("is_primary")).toInt(), 1);
        QCOMPARE(primaryEmployees(*device, o.orgRow), 1);
        QCOMPARE(device->waiting(), 0);
    }
}

void TestOrganisationCompany::formsSavedUnchangedSendNothing_data()
{
    QTest::addColumn<bool>("companyForm");
    // With its primary employee's section.
    QTest::newRow("the company form") << true;
    QTest::newRow("the employee form") << false;
}

void TestOrganisationCompany::formsSavedUnchangedSendNothing()
{
    QFETCH(bool, companyForm);
    Organisation o;
    o.bothOnTheCompany();
    const QString employee = savePrimaryEmployee(o.admin, o.orgRow, QStringLiteral("Иванов"));
    o.admin.sync();
    o.engineer.sync();
    QCOMPARE(o.engineer.waiting(), 0);

    if (companyForm) {
        CompanyForm form(o.engineer, o.orgRow);
        QCOMPARE(form.request.primaryEmployeeId, std::optional<QString>(employee));
        form.save();
    } else {
        DirectoryForm form(o.engineer, QStringLiteral("employees"), employee);
        QVERIFY(form.opened());
        QVERIFY(form.save());
    }
    QCOMPARE(o.engineer.waiting(), 0);
    o.engineer.sync();
    QCOMPARE(o.engineer.lastSummary().pushed, 0);
}

void TestOrganisationCompany::bindingThatCannotSettleSaysSo()
{
    Organisation o;
    o.admin.makeCompany(QStringLiteral("Ромашка"), kInn, true);
    const QString document = o.admin.newDocument();
    o.admin.signIn(o.server.baseUrl(), kAdmin);
    // The company's profile cannot be read when the binding would settle.
    devserver::ScriptedReply refused;
    refused.status = 500;
    refused.body = QByteArrayLiteral("{\"detail\":\"down\"}");
    o.server.script("GET", QStringLiteral("/auth/account"), refused);

    o.admin.use();
    QVERIFY_THROWS_EXCEPTION(std::exception, test::await(o.admin.controller().syncNow()));
    const SyncState failed = o.admin.controller().state();
    QCOMPARE(failed.lastRun, SyncRunOutcome::Failed);
    QVERIFY(failed.error.has_value() && !failed.error->isEmpty());
    // Nothing went out before the company's row is settled, and the run said why.
    QVERIFY(o.server.requestsTo(QStringLiteral("/sync/push")).isEmpty());
    QVERIFY(o.admin.waiting() > 0);

    o.server.clearScripts();
    o.admin.sync();
    QCOMPARE(o.admin.controller().state().lastRun, SyncRunOutcome::Succeeded);
    QCOMPARE(o.admin.waiting(), 0);
    QCOMPARE(o.admin.companyIdsOfDocuments(), QStringList{o.orgRow});
    Q_UNUSED(document);
}

void TestOrganisationCompany::foldingKeepsWhatTheUserTyped_data()
{
    QTest::addColumn<bool>("madeAfterJoining");
    QTest::newRow("made before joining, folded by the binding") << false;
    QTest::newRow("made after joining, folded before the push") << true;
}

void TestOrganisationCompany::foldingKeepsWhatTheUserTyped()
{
    QFETCH(bool, madeAfterJoining);
    Organisation o;
    o.adminSignsIn();
    o.admin.editPhone(o.orgRow, kAdminPhone);
    o.admin.sync();
    // The engineer's own copy of the company, with a phone of its own and an address the
    // organisation's row lacks.
    const QString address = QStringLiteral("г. Тверь, ул. Советская, 1");
    if (madeAfterJoining)
        o.join(o.engineer, kEngineer);
    makeCompanyWith(o.engineer, QStringLiteral("ромашка"), std::nullopt, kEngineerPhone, address);
    if (!madeAfterJoining)
        o.join(o.engineer, kEngineer);
    o.engineer.sync();
    o.admin.sync();

    // The address fills the row for every device; the differing phone is named.
    const QHash<QString, test::CompanyValues> onServer = test::serverCompanyValues(o.server.baseUrl(), o.adminToken);
    QCOMPARE(onServer.keys(), QStringList{o.orgRow});
    QCOMPARE(onServer.value(o.orgRow).value(QStringLiteral("address")), address);
    QCOMPARE(onServer.value(o.orgRow).value(QStringLiteral("phone")), kAdminPhone);
    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        device->use();
        QCOMPARE(device->companyValues(), onServer);
        QCOMPARE(device->waiting(), 0);
    }
    o.engineer.use();
    QVERIFY(o.engineer.syncJournal().join(QLatin1Char('\n')).contains(kEngineerPhone));
    const QList<JoinedCompany> joined = test::await(o.engineer.store().companiesJoined());
    QCOMPARE(joined.size(), 1);
    QCOMPARE(joined.first().setAside, (QList<SetAsideValue>{{QStringLiteral("phone"), kEngineerPhone}}));
    QCOMPARE(o.admin.lastSummary().conflicts + o.engineer.lastSummary().conflicts, 0);
}

void TestOrganisationCompany::rowFromTheProfileNeverBeatsTheUsersValues_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("the row from the profile reaches the server first") << QStringLiteral("profile first");
    QTest::newRow("the user's row reaches the server first") << QStringLiteral("user first");
    QTest::newRow("the two meet on the local network first") << QStringLiteral("local network");
}

void TestOrganisationCompany::rowFromTheProfileNeverBeatsTheUsersValues()
{
    QFETCH(QString, order);
    Organisation o;
    // The administrator's phone holds its own company, with what was typed into it; the
    // laptop has nothing and makes the row from the server's profile.
    const QString address = QStringLiteral("г. Тверь, ул. Советская, 1");
    makeCompanyWith(o.admin, QStringLiteral("Ромашка"), kInn, kAdminPhone, address);
    CompanyDevice laptop(o.server.baseUrl());
    laptop.signIn(o.server.baseUrl(), kAdmin);
    laptop.getReady();
    o.adminSignsIn();
    if (order == QLatin1String("local network")) {
        const PeerLinkState exchanged = test::exchangeOnLan(laptop, o.admin);
        QVERIFY2(!exchanged.error, qPrintable(exchanged.error.value_or(QString())));
    }
    CompanyDevice &first = order == QLatin1String("user first") ? o.admin : laptop;
    CompanyDevice &second = &first == &laptop ? o.admin : laptop;
    first.sync();
    second.sync();
    first.sync();

    const QHash<QString, test::CompanyValues> onServer = test::serverCompanyValues(o.server.baseUrl(), o.adminToken);
    QCOMPARE(onServer.keys(), QStringList{o.orgRow});
    QCOMPARE(onServer.value(o.orgRow).value(QStringLiteral("phone")), kAdminPhone);
    QCOMPARE(onServer.value(o.orgRow).value(QStringLiteral("address")), address);
    for (CompanyDevice *device : {&o.admin, &laptop}) {
        device->use();
        QCOMPARE(device->lastSummary().conflicts, 0);
        QCOMPARE(device->syncJournal(), QStringList());
        QCOMPARE(device->companyValues(), onServer);
        QCOMPARE(device->waiting(), 0);
    }
}

void TestOrganisationCompany::foldedEmployeesFillNoColleaguesDocuments_data()
{
    QTest::addColumn<bool>("organisationHasOne");
    QTest::newRow("the organisation has its primary employee") << true;
    QTest::newRow("the organisation has none") << false;
}

void TestOrganisationCompany::foldedEmployeesFillNoColleaguesDocuments()
{
    QFETCH(bool, organisationHasOne);
    Organisation o;
    o.adminSignsIn();
    if (organisationHasOne)
        savePrimaryEmployee(o.admin, o.orgRow, QStringLiteral("Иванов"));
    o.admin.sync();
    // The engineer's own company, with the engineer as its primary employee, folds into the
    // organisation's row when the engineer joins.
    const QString own = o.engineer.makeCompany(QStringLiteral("ООО Ромашка"), std::nullopt, false);
    savePrimaryEmployee(o.engineer, own, QStringLiteral("Сидоров"));
    o.join(o.engineer, kEngineer);
    o.engineer.sync();
    o.admin.sync();

    // The engineer's own person fills the engineer's documents only.
    const QString expected = organisationHasOne ? QStringLiteral("Иванов") : QString();
    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        device->use();
        QCOMPARE(primaryEmployees(*device, o.orgRow), organisationHasOne ? 1 : 0);
        QCOMPARE(prefilledEmployee(*device), device == &o.engineer ? QStringLiteral("Сидоров") : expected);
    }
}

void TestOrganisationCompany::ownPersonFillsTheUsersNewDocuments_data()
{
    QTest::addColumn<bool>("adminsOwnCompany");
    // The administrator's company with its person becomes the row by a re-key.
    QTest::newRow("the administrator's company becomes the row") << true;
    QTest::newRow("the row made from the profile") << false;
}

void TestOrganisationCompany::ownPersonFillsTheUsersNewDocuments()
{
    QFETCH(bool, adminsOwnCompany);
    Organisation o;
    QString ivanov;
    if (adminsOwnCompany) {
        const QString own = o.admin.makeCompany(QStringLiteral("Ромашка"), kInn, true);
        ivanov = savePrimaryEmployee(o.admin, own, QStringLiteral("Иванов"));
        o.adminSignsIn();
    } else {
        o.adminSignsIn();
        ivanov = savePrimaryEmployee(o.admin, o.orgRow, QStringLiteral("Иванов"));
    }
    o.admin.sync();
    // The engineer typed their own person into their copy of the company before joining.
    const QString own = o.engineer.makeCompany(QStringLiteral("Ромашка"), kInn, true);
    const QString sidorov = savePrimaryEmployee(o.engineer, own, QStringLiteral("Сидоров"));
    o.join(o.engineer, kEngineer);
    o.engineer.sync();
    o.admin.sync();
    // A colleague who joins without a company of their own.
    const QString colleagueEmail = QStringLiteral("eng2@example.ru");
    o.server.createAccount(colleagueEmail, test::kDevicePassword);
    CompanyDevice colleague(o.server.baseUrl());
    o.join(colleague, colleagueEmail);
    colleague.sync();

    const QString engineerUser = test::await(o.engineer.store().userId()).value();
    const QString adminUser = test::await(o.admin.store().userId()).value();
    for (CompanyDevice *device : {&o.admin, &o.engineer, &colleague}) {
        // The engineer's person travels linked to the engineer's account, and is never the
        // row's primary employee.
        QCOMPARE(employeeColumn(*device, sidorov, QStringLiteral("account_user_id")).toString(), engineerUser);
        QCOMPARE(employeeColumn(*device, sidorov, QStringLiteral("company_id")).toString(), o.orgRow);
        QCOMPARE(employeeColumn(*device, sidorov, QStringLiteral("is_primary")).toLongLong(), 0);
        QCOMPARE(employeeColumn(*device, ivanov, QStringLiteral("account_user_id")),
                 adminsOwnCompany ? QVariant(adminUser) : QVariant());
        QCOMPARE(primaryEmployees(*device, o.orgRow), 1);

        const QString person = device == &o.engineer ? QStringLiteral("Сидоров") : QStringLiteral("Иванов");
        const QString personId = device == &o.engineer ? sidorov : ivanov;
        for (const DocumentType type : {DocumentType::DefectReport, DocumentType::WorkOrder}) {
            const QString document = device->newDocument(type);
            const QString columns = type == DocumentType::WorkOrder
                                        ? QStringLiteral("employee_id || '|' || employee_name || '|' || "
                                                         "work_order_service_mechanic_id || '|' || "
                                                         "work_order_service_mechanic_name")
                                        : QStringLiteral("employee_id || '|' || employee_name");
            const QString named = test::await(device->app.db.run([document, columns](SqlConnection &c) {
                return c.scalar(QStringLiteral("SELECT %1 FROM documents WHERE id = ?").arg(columns), {document})
                    .toString();
            }));
            const QString one = personId + QLatin1Char('|') + person;
            QCOMPARE(named, type == DocumentType::WorkOrder ? one + QLatin1Char('|') + one : one);
        }
    }
}

void TestOrganisationCompany::companyInUseIsTheOneThatJoins()
{
    Organisation o;
    o.adminSignsIn();
    o.admin.sync();
    // The engineer's only company, never flagged active, is the one the dashboard and the
    // engineer's documents use: it becomes the organisation's row when the engineer joins.
    const QString own = o.engineer.makeCompany(QStringLiteral("ООО Ромашка"), std::nullopt, false);
    QCOMPARE(test::await(o.engineer.companies().active()).value().id, own);
    const QString document = o.engineer.newDocument(DocumentType::DefectReport);
    o.join(o.engineer, kEngineer);
    o.engineer.sync();
    o.admin.sync();

    QCOMPARE(o.onServer().keys(), QStringList{o.orgRow});
    for (CompanyDevice *device : {&o.admin, &o.engineer}) {
        device->use();
        QCOMPARE(device->onlyCompany().id, o.orgRow);
        QCOMPARE(device->companyIdsOfDocuments(), QStringList{o.orgRow});
        QCOMPARE(device->waiting(), 0);
    }
    o.engineer.use();
    QCOMPARE(test::await(o.engineer.companies().active()).value().id, o.orgRow);
    QCOMPARE(companyField(o.engineer, o.orgRow, QStringLiteral("name")), QStringLiteral("Ромашка"));
    Q_UNUSED(document);
}

QTEST_MAIN(TestOrganisationCompany)
#include "test_organisation_company.moc"
