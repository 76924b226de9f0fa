#pragma once

// Devices of one company on the development server, each with its own data root,
// database and composition root, as the application builds them. The data root is
// process-wide, so each step first makes its device's root the current one. Link
// kelmor_ui.

#include "app/app_repositories.h"
#include "app/providers.h"
#include "core/sync/change_recorder.h"
#include "core/sync/untouched_rows.h"
#include "features/company_branding/company_providers.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/documents/application/document_creation_service.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/sync_api_client.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/peer/peer_controllers.h"
#include "features/sync/peer/peer_host.h"
#include "features/sync/peer/peer_repository.h"
#include "features/sync/sync_providers.h"
#include "support/app_composition.h"
#include "support/test_sync_server.h"

#include <QHash>
#include <QMap>
#include <QSet>

namespace kelmor::test {

inline const QString kDevicePassword = QStringLiteral("password-1");
// The company of `CompanyOnServer` and its two accounts.
inline const QString kCompanyInn = QStringLiteral("7707083893");
inline const QString kCompanyAdmin = QStringLiteral("boss@example.ru");
inline const QString kCompanyEngineer = QStringLiteral("eng@example.ru");

// A company's values as every device and the server must hold them alike.
using CompanyValues = QMap<QString, QString>;

inline const QStringList &sharedCompanyColumns()
{
    static const QStringList columns{QStringLiteral("name"),  QStringLiteral("inn"),     QStringLiteral("address"),
                                     QStringLiteral("phone"), QStringLiteral("email"),   QStringLiteral("website"),
                                     QStringLiteral("brand_primary_color"), QStringLiteral("brand_accent_color")};
    return columns;
}

struct CompanyDevice {
    AppComposition app;
    // Opened by `exchangeOnLan` on loopback; kept while the device lives, since the host's
    // requests end after the run that made them.
    std::unique_ptr<PeerHost> lanHost;

    explicit CompanyDevice(const QString &serviceUrl) { app.providers.setServiceBaseUrl(serviceUrl); }

    void use() const { AppPaths::initWithRoot(app.root.path()); }
    SyncController &controller() { return app.providers.sync.syncControllerProvider.read(); }
    SyncService &service() { return app.providers.sync.syncServiceProvider.read(); }
    SyncConfigStore &store() { return app.providers.sync.syncConfigStoreProvider.read(); }
    CompanyProfileRepository &companies() { return app.repositories.companyProfiles(); }

    void signIn(const QString &baseUrl, const QString &email, const QString &password = kDevicePassword)
    {
        use();
        await(controller().signIn(baseUrl, email, password));
    }

    // What the welcome and join screens start on the way to the dashboard, awaited.
    void getReady()
    {
        use();
        await(controller().ensureSyncReady());
    }

    void sync()
    {
        use();
        await(controller().syncNow());
    }

    // The last visible run's counts.
    SyncSummary lastSummary() { return controller().state().summary.value_or(SyncSummary{}); }

    QString newDocument(DocumentType type = DocumentType::WorkOrder)
    {
        use();
        return await(app.repositories.documentCreation().create(type));
    }

    void signOut()
    {
        use();
        await(controller().signOut());
    }

    bool signedIn()
    {
        use();
        return await(service().isSignedIn());
    }

    // A company made on the company form, as the user fills it in.
    QString makeCompany(const QString &name, const std::optional<QString> &inn, bool active)
    {
        use();
        CompanyProfileChanges changes;
        changes.inn = inn;
        changes.makeActive = active;
        return await(companies().save(std::nullopt, name, changes));
    }

    // The company form's save of the company with another phone: the one value its user
    // changed.
    void editPhone(const QString &id, const QString &phone)
    {
        use();
        CompanyProfileChanges changes;
        changes.phone = phone;
        await(companies().save(id, std::nullopt, changes));
    }

    // The company list's "make active".
    void makeActive(const QString &id)
    {
        use();
        await(companies().setActive(id));
    }

    // The company list's delete, as the user confirms it.
    void removeCompany(const QString &id)
    {
        use();
        await(companies().deleteCompany(id));
    }

    // The one live company; empty when there are more or none.
    CompanyProfile onlyCompany()
    {
        use();
        const QList<CompanyProfile> live = await(companies().list());
        if (live.size() != 1)
            qWarning() << "live companies:" << live.size();
        return live.size() == 1 ? live.first() : CompanyProfile{};
    }

    QList<CompanyProfile> liveCompanies()
    {
        use();
        return await(companies().list());
    }

    qint64 waiting()
    {
        return await(app.db.run([](SqlConnection &c) { return unsentRecordCount(c); }));
    }

    QStringList syncJournal()
    {
        QStringList entries;
        for (const ErrorLogEntry &entry : await(app.repositories.errorLog().list())) {
            if (entry.category == QLatin1String("sync"))
                entries.append(entry.technicalMessage.value_or(QString()));
        }
        return entries;
    }

    QStringList companyIdsOfDocuments()
    {
        return await(app.db.run([](SqlConnection &c) {
            QStringList ids;
            for (const SqlRow &row : c.query(QStringLiteral("SELECT company_id FROM documents ORDER BY id")))
                ids.append(row.text(QStringLiteral("company_id")));
            return ids;
        }));
    }

    // The live documents whose company is not a live company here.
    QStringList documentsWithoutTheirCompany()
    {
        return await(app.db.run([](SqlConnection &c) {
            QStringList ids;
            for (const SqlRow &row : c.query(QStringLiteral(
                     "SELECT d.id FROM documents d WHERE d.deleted_at IS NULL AND d.company_id IS NOT NULL AND "
                     "NOT EXISTS (SELECT 1 FROM companies c WHERE c.id = d.company_id AND c.deleted_at IS NULL)")))
                ids.append(row.text(QStringLiteral("id")));
            return ids;
        }));
    }

    // The live companies besides the demonstration's, by id, with their shared values.
    QHash<QString, CompanyValues> companyValues()
    {
        return await(app.db.run([](SqlConnection &c) {
            QHash<QString, CompanyValues> companies;
            for (const SqlRow &row :
                 c.query(QStringLiteral("SELECT * FROM companies WHERE deleted_at IS NULL AND is_demo = 0"))) {
                CompanyValues values;
                for (const QString &column : sharedCompanyColumns())
                    values.insert(column, row.text(column));
                companies.insert(row.text(QStringLiteral("id")), values);
            }
            return companies;
        }));
    }

    std::optional<QString> boundRow()
    {
        use();
        return await(store().companyRowId());
    }
};

// One direct exchange on the local network, as "Локальная синхронизация" runs it: `host`
// opens access on loopback and `client` connects with its code. Both devices share the
// process's data root, so rows travel as on two machines; files need two processes.
// Answers the client's outcome: its summary, or its error's text.
inline PeerLinkState exchangeOnLan(CompanyDevice &host, CompanyDevice &client)
{
    host.use();
    if (!host.lanHost) {
        PeerHost::Options options;
        options.address = QHostAddress::LocalHost;
        options.port = 0;
        SyncConfigStore *store = &host.store();
        host.lanHost = std::make_unique<PeerHost>(
            QStringLiteral("0.1.0+0"), QStringLiteral("Kelmor"), [](int) {}, [store] { return store->orgId(); },
            host.app.providers.sync.peerRepositoryProvider.read(), options);
    }
    host.lanHost->start();
    PeerLinkController &link = client.app.providers.sync.peerLinkControllerProvider.read();
    await(link.connectAndSync(QStringLiteral("127.0.0.1:%1").arg(host.lanHost->port()), host.lanHost->pairingCode()));
    host.lanHost->stop();
    waitForDetachedTasks();
    return link.state();
}

// The development server with the administrator's company "Ромашка", an engineer's
// account without a company, and a device for each, neither signed in.
struct CompanyOnServer {
    TestSyncServer server;
    CompanyDevice admin{server.baseUrl()};
    CompanyDevice engineer{server.baseUrl()};
    QString adminToken = server.createCompanyAccount(kCompanyAdmin, kDevicePassword, QStringLiteral("Ромашка"),
                                                     kCompanyInn);

    CompanyOnServer() { server.createAccount(kCompanyEngineer, kDevicePassword); }
};

// A member who signs in and joins by the administrator's invitation.
inline void joinByInvitation(CompanyDevice &device, TestSyncServer &server, const QString &email,
                             const QString &adminToken)
{
    device.signIn(server.baseUrl(), email);
    device.use();
    await(device.controller().joinByInvite(server.createInvite(adminToken)));
}

// `CompanyOnServer` with its organisation's id and row.
struct Organisation : CompanyOnServer {
    QString orgId = await(SyncApiClient(server.baseUrl(), adminToken).accountInfo()).companies.first().orgId;
    QString orgRow = companyIdForServerCompany(orgId);

    // The administrator signs in, then the engineer joins; each synchronises once.
    void bothOnTheCompany()
    {
        admin.signIn(server.baseUrl(), kCompanyAdmin);
        admin.getReady();
        admin.sync();
        joinByInvitation(engineer, server, kCompanyEngineer, adminToken);
        engineer.getReady();
        engineer.sync();
    }
};

// The live company rows the server holds for the company of the session `token`, by id,
// with their shared values.
inline QHash<QString, CompanyValues> serverCompanyValues(const QString &baseUrl, const QString &token)
{
    const SyncApiClient client(baseUrl, token);
    QHash<QString, CompanyValues> companies;
    for (qint64 cursor = 0;;) {
        const PullResponse page = await(client.pull(cursor));
        for (const PullChange &change : page.changes) {
            if (change.table != QLatin1String("companies"))
                continue;
            const QString id = QString::fromStdString(change.data["id"].get<std::string>());
            const bool live = !change.data.contains("deleted_at") || change.data["deleted_at"].is_null();
            if (!live) {
                companies.remove(id);
                continue;
            }
            CompanyValues values;
            for (const QString &column : sharedCompanyColumns()) {
                const auto member = change.data.find(column.toStdString());
                values.insert(column, member != change.data.end() && member->is_string()
                                          ? QString::fromStdString(member->get<std::string>())
                                          : QString());
            }
            companies.insert(id, values);
        }
        cursor = page.nextCursor;
        if (!page.hasMore)
            return companies;
    }
}

// The ids of the live documents the server holds for the company of the session `token`.
inline QStringList serverDocuments(const QString &baseUrl, const QString &token)
{
    QStringList ids;
    const SyncApiClient client(baseUrl, token);
    for (qint64 cursor = 0;;) {
        const PullResponse page = await(client.pull(cursor));
        for (const PullChange &change : page.changes) {
            if (change.table == QLatin1String("documents"))
                ids.append(QString::fromStdString(change.data["id"].get<std::string>()));
        }
        cursor = page.nextCursor;
        if (!page.hasMore)
            return ids;
    }
}

// The live company rows the server holds: each row's phone by its id.
inline QHash<QString, QString> serverCompanies(const QString &baseUrl, const QString &token)
{
    QHash<QString, QString> phones;
    const QHash<QString, CompanyValues> companies = serverCompanyValues(baseUrl, token);
    for (auto it = companies.cbegin(); it != companies.cend(); ++it)
        phones.insert(it.key(), it.value().value(QStringLiteral("phone")));
    return phones;
}

inline QSet<QString> serverCompanyRows(const QString &baseUrl, const QString &token)
{
    const QList<QString> ids = serverCompanies(baseUrl, token).keys();
    return QSet<QString>(ids.begin(), ids.end());
}

} // namespace kelmor::test
