#include "app/company_routes.h"

#include "app/providers.h"
#include "core/routing/route_table.h"
#include "features/company_branding/presentation/companies_screen.h"
#include "features/company_branding/presentation/company_edit_screen.h"

namespace kelmor {
namespace {

CompanyFormProviders companyFormProviders(Providers &providers)
{
    return {providers.core, providers.directories, providers.companies};
}

} // namespace

void addCompanyRoutes(RouteTable &table, Providers &providers)
{
    table.add(QStringLiteral("/settings/companies"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new CompaniesScreen(false, providers.core, providers.companies, providers.sync, navigator);
    });
    table.add(QStringLiteral("/settings/companies/new"), [&providers](const RouteMatch &match, Navigator &navigator) {
        auto *screen = new CompanyEditScreen(std::nullopt, companyFormProviders(providers), navigator);
        // "?active=1": the account's own company, made on the join screen.
        screen->setSavesActive(match.queryValue(QStringLiteral("active")) == QStringLiteral("1"));
        return screen;
    });
    table.add(
        QStringLiteral("/settings/companies/:id/edit"), [&providers](const RouteMatch &match, Navigator &navigator) {
            return new CompanyEditScreen(match.param(QStringLiteral("id")), companyFormProviders(providers), navigator);
        });
}

} // namespace kelmor
