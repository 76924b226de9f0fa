#pragma once

// The composition root against the development sync server on 127.0.0.1, with the
// application's router and the account screens, for the tests of those screens.

#include "app/app_repositories.h"
#include "app/app_routes.h"
#include "app/providers.h"
#include "core/database/app_database.h"
#include "core/database/statement_faults.h"
#include "core/routing/router.h"
#include "core/widgets/transient_message_bar.h"
#include "features/sync/data/credential_store.h"
#include "support/await_task.h"
#include "support/recording_opener.h"
#include "support/temp_data_root.h"
#include "support/test_sync_server.h"

#include <QTest>

#include <memory>

namespace kelmor::test {

struct AccountScreenFixture {
    static constexpr int kWaitMs = 20'000;

    // Counts the statements the database runs (see settleLeftWork).
    std::shared_ptr<StatementFaults> statements = std::make_shared<StatementFaults>();
    TempDataRoot root;
    AppDatabase db{AppDatabase::Options{{}, {}, statements}};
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
        // The way to the dashboard starts the company binding in the background; it
        // uses the services, so it must end before they go.
        if (router->currentLocation() == QStringLiteral("/dashboard"))
            settleBackgroundWork();
        router.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settleLeftWork();
    }

    // Screens leave work running that nobody waits for: reads of the database, each step
    // of which queues the next (an account is read setting by setting), and calls to the
    // server whose answers lead to more reads. That work uses the services, which must
    // outlive it: waits until a turn of the event loop brings neither a statement nor a
    // request.
    void settleLeftWork()
    {
        int statementsBefore = -1;
        qsizetype requestsBefore = -1;
        while (statementsBefore != statements->statementsRun() || requestsBefore != server.requests().size()) {
            statementsBefore = statements->statementsRun();
            requestsBefore = server.requests().size();
            await(db.run([](SqlConnection &) {}));
            QTest::qWait(50);
        }
    }

    // Waits until the server has had no request for a while (10 s at most).
    void settleBackgroundWork()
    {
        qsizetype seen = -1;
        for (int round = 0; round < 25 && seen != server.requests().size(); ++round) {
            seen = server.requests().size();
            QTest::qWait(400);
        }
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
