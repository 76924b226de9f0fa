#pragma once

// The application's composition root over a fresh data root and database, as main()
// builds it, for programs that drive the real route table: the credential store is the
// one in memory and nothing listens at the service address. Link kelmor_ui.

#include "app/app_repositories.h"
#include "app/providers.h"
#include "core/database/app_database.h"
#include "core/database/statement_faults.h"
#include "features/sync/data/credential_store.h"
#include "support/await_task.h"
#include "support/detached_work.h"
#include "support/temp_data_root.h"

#include <QCoreApplication>
#include <QEvent>

#include <memory>

namespace kelmor::test {

struct AppComposition {
    std::shared_ptr<StatementFaults> statements = std::make_shared<StatementFaults>();
    TempDataRoot root;
    AppDatabase db{AppDatabase::Options{{}, {}, statements}};
    AppRepositories repositories{db};
    Providers providers{repositories};

    AppComposition()
    {
        providers.sync.credentialStoreProvider.overrideWith(std::make_unique<InMemoryCredentialStore>());
        providers.setServiceBaseUrl(QStringLiteral("http://127.0.0.1:1"));
        await(db.instance());
    }

    ~AppComposition() { settle(); }

    // Screens leave work running after them (reads, journal entries, the readiness
    // checks): waits until it has ended and closed screens are gone. False, naming where
    // the work that never ended was started, after the wait's limit.
    bool settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return waitForDetachedTasks();
    }
};

} // namespace kelmor::test
