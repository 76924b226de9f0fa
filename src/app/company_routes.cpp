#include "app/company_routes.h"

#include "core/routing/route_table.h"
#include "features/company_branding/presentation/companies_screen.h"
#include "features/company_branding/presentation/company_edit_screen.h"

namespace kelmor {

void addCompanyScreens(RouteTable &table, Providers &providers)
{
    table.setFactory(QStringLiteral("/settings/companies"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new CompaniesScreen(false, providers, navigator);
    });
    table.setFactory(QStringLiteral("/settings/companies/new"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new CompanyEditScreen(std::nullopt, providers, navigator);
    });
    table.setFactory(QStringLiteral("/settings/companies/:id/edit"),
                     [&providers](const RouteMatch &match, Navigator &navigator) {
                         return new CompanyEditScreen(match.param(QStringLiteral("id")), providers, navigator);
                     });
}

} // namespace kelmor
