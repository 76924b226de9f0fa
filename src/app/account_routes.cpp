#include "app/account_routes.h"

#include "app/providers.h"
#include "core/routing/route_table.h"
#include "features/documents/domain/document_type.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/domain/translate.h"
#include "features/sync/presentation/account_change_password_screen.h"
#include "features/sync/presentation/account_welcome_screen.h"
#include "features/sync/presentation/join_company_screen.h"
#include "features/sync/presentation/local_sync_screen.h"
#include "features/sync/presentation/pending_memberships_argument.h"
#include "features/sync/presentation/register_organization_screen.h"
#include "features/sync/presentation/review_queue_screen.h"
#include "features/sync/presentation/sync_settings_screen.h"

namespace kelmor {

QString reviewDocumentTitle(const QString &storedType)
{
    return documentTitle(appTranslate(), documentTypeFromStorage(storedType));
}

void addAccountRoutes(RouteTable &table, Providers &providers)
{
    table.add(QStringLiteral("/auth/welcome"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new AccountWelcomeScreen(providers.core, providers.sync, navigator);
    });
    table.add(QStringLiteral("/auth/change-password"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new AccountChangePasswordScreen(providers.sync, navigator);
    });
    table.add(QStringLiteral("/auth/join"), [&providers](const RouteMatch &match, Navigator &navigator) {
        return new JoinCompanyScreen(pendingMembershipsFromArgument(match.extra), providers.sync, navigator,
                                     joinCompanyOpening(match));
    });
    table.add(QStringLiteral("/settings/sync/register"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new RegisterOrganizationScreen(providers.core, providers.sync, navigator);
    });
    table.add(QStringLiteral("/settings/sync"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new SyncSettingsScreen(providers.core, providers.companies, providers.sync, navigator);
    });
    table.add(QStringLiteral("/review"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new ReviewQueueScreen(providers.sync.syncServiceProvider.read(), navigator, reviewDocumentTitle);
    });
    table.add(QStringLiteral("/settings/local-sync"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new LocalSyncScreen(providers.sync.peerHostControllerProvider.read(),
                                   providers.sync.peerLinkControllerProvider.read(), navigator);
    });
    table.addRedirect(QStringLiteral("/auth/companies"), QStringLiteral("/settings/companies"));
    table.addRedirect(QStringLiteral("/auth/companies/add"), QStringLiteral("/settings/companies/new"));
}

} // namespace kelmor
