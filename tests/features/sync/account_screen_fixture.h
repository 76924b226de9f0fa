#pragma once

// The composition root against the development sync server on 127.0.0.1, with the
// application's router and the account screens, for the tests of those screens.

#include "app/app_repositories.h"
#include "app/app_routes.h"
#include "app/providers.h"
#include "core/database/app_database.h"
#include "core/routing/router.h"
#include "core/widgets/transient_message_bar.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_session_gate.h"
#include "features/sync/sync_providers.h"
#include "support/await_task.h"
#include "support/detached_work.h"
#include "support/recording_opener.h"
#include "support/temp_data_root.h"
#include "support/test_sync_server.h"

#include <QTest>

#include <memory>

namespace kelmor::test {

struct AccountScreenFixture {
    static constexpr int kWaitMs = 20'000;

    TempDataRoot root;
    AppDatabase db;
    AppRepositories repositories{db};
    Providers providers{repositories};
    TestSyncServer server;
    RecordingOpener *opener = nullptr;
    std::unique_ptr<Router> router;

    AccountScreenFixture()
    {
        providers.sync.credentialStoreProvider.overrideWith(std::make_unique<InMemoryCredentialStore>());
        auto recording = std::make_unique<RecordingOpener>();
        opener = recording.get();
        providers.core.systemOpenerProvider.overrideWith(std::move(recording));
        providers.setServiceBaseUrl(server.baseUrl());
        await(db.instance());
        RouteTable table = appRouteTable(providers);
        router = std::make_unique<Router>(std::move(table), Router::Redirect{});
        router->resize(900, 720);
        router->show();
    }

    ~AccountScreenFixture()
    {
        router.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Screens and the way to the dashboard (the company binding) leave work running
        // that nobody awaits: reads of the database and calls to the server. It uses the
        // services, which must outlive it.
        QVERIFY(waitForDetachedTasks());
    }

    // A router with the application's sign-in guard over the session gate, refreshed from
    // what is stored now (the fixture's own router opens every screen without a session).
    void guardBySession()
    {
        SyncSessionGate &gate = providers.sync.syncSessionGateProvider.read();
        await(gate.refresh(providers.sync.syncConfigStoreProvider.read()));
        router = std::make_unique<Router>(appRouteTable(providers), sessionGuard(gate));
        router->resize(900, 720);
        router->show();
    }

    template <typename Screen>
    Screen *open(const QString &location, const QVariant &extra = {})
    {
        router->go(location, extra);
        return qobject_cast<Screen *>(router->currentScreen());
    }

    SyncController &controller() { return providers.sync.syncControllerProvider.read(); }

    // The text of the message bar shown in the router's window, empty when none shows.
    QString message() const
    {
        const TransientMessageBar *bar = TransientMessageBar::shownIn(router.get());
        return bar ? bar->message() : QString();
    }

    int requestCount(const QString &path) const { return int(server.requestsTo(path).size()); }
};

} // namespace kelmor::test
