#include "app/app_routes.h"

#include "core/routing/placeholder_screen.h"
#include "app/route_params.h"
#include "features/documents/domain/document_type.h"
#include "features/security/auth_session_redirect.h"
#include "features/sync/data/sync_session_gate.h"

#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace kelmor {

namespace {

using Arguments = QList<std::pair<const char *, QVariant>>;
using ArgumentsOf = std::function<Arguments(const RouteMatch &)>;

QVariant optionalText(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QString describe(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("(none)");
    if (value.typeId() == QMetaType::QVariantMap) {
        QStringList parts;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            parts.append(it.key() + QLatin1Char('=') + it.value().toString());
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return value.toString();
}

// A placeholder naming the screen and the route; each argument becomes a dynamic
// property of the same name and a line of text. Its back arrow and the back keys lead
// back, or home when there is nothing to go back to.
QWidget *placeholder(const QString &screen, const RouteMatch &match, Navigator &navigator, const Arguments &arguments)
{
    auto *widget = new PlaceholderScreen(match.pattern, navigator, QStringLiteral("/dashboard"));
    widget->setProperty("screen", screen);
    QStringList lines{screen};
    for (const auto &[name, value] : arguments) {
        widget->setProperty(name, value);
        lines.append(QString::fromLatin1(name) + QStringLiteral(": ") + describe(value));
    }
    auto *details = new QLabel(lines.join(QLatin1Char('\n')), widget);
    details->setObjectName(QStringLiteral("placeholderDetails"));
    details->setAlignment(Qt::AlignCenter);
    details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (auto *layout = qobject_cast<QVBoxLayout *>(widget->layout()))
        layout->insertWidget(layout->count() - 1, details);
    return widget;
}

RouteTable::Factory screen(const QString &name, ArgumentsOf arguments = {})
{
    return [name, arguments = std::move(arguments)](const RouteMatch &match, Navigator &navigator) {
        return placeholder(name, match, navigator, arguments ? arguments(match) : Arguments{});
    };
}

QVariant documentTypeArgument(std::optional<DocumentType> type)
{
    return type ? QVariant(documentTypeStorage(*type)) : QVariant();
}

Arguments documentArgs(const RouteMatch &m)
{
    return {{"documentId", m.param(QStringLiteral("id"))}, {"fromPreview", m.fromPreview()}};
}

Arguments photoArgs(const RouteMatch &m, bool withPhoto)
{
    Arguments args{{"documentId", m.param(QStringLiteral("id"))}};
    if (withPhoto)
        args.append({"photoId", m.param(QStringLiteral("photoId"))});
    args.append({"defectId", optionalText(m.queryValue(QStringLiteral("defectId")))});
    args.append({"stageId", optionalText(m.queryValue(QStringLiteral("stageId")))});
    args.append({"fromPreview", m.fromPreview()});
    return args;
}

Arguments childArgs(const RouteMatch &m, const char *childName, const QString &childParam)
{
    return {{"documentId", m.param(QStringLiteral("id"))},
            {childName, childParam.isEmpty() ? QVariant() : QVariant(m.param(childParam))},
            {"fromPreview", m.fromPreview()}};
}

Arguments directoryEditArgs(const RouteMatch &m, bool withId)
{
    return {{"table", m.param(QStringLiteral("table"))},
            {"id", withId ? QVariant(m.param(QStringLiteral("id"))) : QVariant()},
            {"returnDocumentId", optionalText(m.queryValue(QStringLiteral("returnDocumentId")))},
            {"returnBlock", optionalText(m.queryValue(QStringLiteral("returnBlock")))},
            {"clientId", optionalText(m.queryValue(QStringLiteral("clientId")))},
            {"returnRoute", optionalText(m.queryValue(QStringLiteral("returnRoute")))},
            {"fromPreview", m.fromPreview()}};
}

Arguments blockArgs(const RouteMatch &m)
{
    return {{"documentId", m.param(QStringLiteral("id"))},
            {"block", documentBlockStorage(routeBlock(m))},
            {"fromPreview", m.fromPreview()}};
}

Arguments itemArgs(const RouteMatch &m, bool withItem)
{
    Arguments args{{"documentId", m.param(QStringLiteral("id"))}, {"kind", workOrderLineKindKey(routeLineKind(m))}};
    args.append({"itemId", withItem ? QVariant(m.param(QStringLiteral("itemId"))) : QVariant()});
    args.append({"fromPreview", m.fromPreview()});
    return args;
}

QString tabScreenName(NavTab tab)
{
    switch (tab) {
    case NavTab::History:
        return QStringLiteral("DocumentsHistoryScreen");
    case NavTab::Directories:
        return QStringLiteral("DirectoriesMenuScreen");
    case NavTab::Home:
        return QStringLiteral("DashboardScreen");
    case NavTab::Company:
        return QStringLiteral("CompaniesScreen");
    case NavTab::Settings:
        return QStringLiteral("SettingsScreen");
    }
    return QString();
}

} // namespace

QWidget *placeholderTabScreen(NavTab tab)
{
    auto *widget = new PlaceholderScreen(tabScreenName(tab));
    widget->setProperty("screen", tabScreenName(tab));
    // The tab screens that also have a route of their own show no back arrow here.
    widget->setProperty("embedded", tab != NavTab::Home);
    return widget;
}

HomeShell *buildHomeShell(const RouteMatch &match, const HomeShell::TabFactory &tabs)
{
    return new HomeShell(navTabFromName(match.queryValue(QStringLiteral("tab"))), tabs);
}

RouteTable appRouteTable()
{
    RouteTable t;
    const auto notEmbedded = [](const RouteMatch &) { return Arguments{{"embedded", false}}; };
    const auto preselected = [](std::optional<DocumentType> type) {
        return [type](const RouteMatch &) { return Arguments{{"preselectedType", documentTypeArgument(type)}}; };
    };

    // Start-up and account.
    t.add(QStringLiteral("/"), screen(QStringLiteral("SplashScreen")));
    t.add(QStringLiteral("/startup-error"), screen(QStringLiteral("StartupErrorScreen"), [](const RouteMatch &m) {
              return Arguments{{"code", optionalText(m.queryValue(QStringLiteral("code")))}};
          }));
    t.add(QStringLiteral("/auth/welcome"), screen(QStringLiteral("AccountWelcomeScreen")));
    t.add(QStringLiteral("/auth/change-password"), screen(QStringLiteral("AccountChangePasswordScreen")));
    t.add(QStringLiteral("/auth/join"), screen(QStringLiteral("JoinCompanyScreen"), [](const RouteMatch &m) {
              // The pending memberships come only with the navigation; none means an empty list.
              const QVariantList memberships = m.extra.canConvert<QVariantList>() ? m.extra.toList() : QVariantList{};
              return Arguments{{"memberships", memberships.size()}};
          }));
    t.addRedirect(QStringLiteral("/auth/companies"), QStringLiteral("/settings/companies"));
    t.addRedirect(QStringLiteral("/auth/companies/add"), QStringLiteral("/settings/companies/new"));

    // Home shell.
    t.add(
        QStringLiteral("/dashboard"),
        [](const RouteMatch &m, Navigator &) { return buildHomeShell(m, placeholderTabScreen); },
        [](const RouteMatch &m) { return navTabName(navTabFromName(m.queryValue(QStringLiteral("tab")))); });

    // Directories and companies.
    t.add(QStringLiteral("/directory/:table"), screen(QStringLiteral("DirectoryListScreen"), [](const RouteMatch &m) {
              return Arguments{{"table", m.param(QStringLiteral("table"))}};
          }));
    t.add(
        QStringLiteral("/directory/:table/new"),
        screen(QStringLiteral("DirectoryEditScreen"), [](const RouteMatch &m) { return directoryEditArgs(m, false); }));
    t.add(
        QStringLiteral("/directory/:table/:id/edit"),
        screen(QStringLiteral("DirectoryEditScreen"), [](const RouteMatch &m) { return directoryEditArgs(m, true); }));
    t.add(QStringLiteral("/settings/directories"), screen(QStringLiteral("DirectoriesMenuScreen"), notEmbedded));
    t.add(QStringLiteral("/settings/companies"), screen(QStringLiteral("CompaniesScreen"), notEmbedded));
    t.add(QStringLiteral("/settings/companies/new"),
          screen(QStringLiteral("CompanyEditScreen"), [](const RouteMatch &) {
              return Arguments{{"companyId", QVariant()}};
          }));
    t.add(QStringLiteral("/settings/companies/:id/edit"),
          screen(QStringLiteral("CompanyEditScreen"), [](const RouteMatch &m) {
              return Arguments{{"companyId", m.param(QStringLiteral("id"))}};
          }));

    // Documents.
    t.add(QStringLiteral("/documents/new"),
          screen(QStringLiteral("DocumentTypeSelectScreen"), preselected(std::nullopt)));
    t.add(QStringLiteral("/documents/new/defect-report"),
          screen(QStringLiteral("DocumentTypeSelectScreen"), preselected(DocumentType::DefectReport)));
    t.add(QStringLiteral("/documents/new/inspection-act"),
          screen(QStringLiteral("DocumentTypeSelectScreen"), preselected(DocumentType::InspectionAct)));
    t.add(QStringLiteral("/documents/new/work-order"),
          screen(QStringLiteral("DocumentTypeSelectScreen"), preselected(DocumentType::WorkOrder)));
    t.add(QStringLiteral("/documents/history"), screen(QStringLiteral("DocumentsHistoryScreen"), notEmbedded));
    t.add(QStringLiteral("/documents/:id/edit"), screen(QStringLiteral("DocumentEditScreen"), [](const RouteMatch &m) {
              return Arguments{{"documentId", m.param(QStringLiteral("id"))}};
          }));
    t.add(QStringLiteral("/documents/:id/block/:block"), screen(QStringLiteral("DocumentBlockEditScreen"), blockArgs),
          blockIdentity);
    t.add(QStringLiteral("/documents/:id/work-order/block/:block"),
          screen(QStringLiteral("WorkOrderBlockEditScreen"), blockArgs), workOrderBlockIdentity);
    t.add(QStringLiteral("/documents/:id/work-order/items/:kind"),
          screen(QStringLiteral("WorkOrderItemsScreen"),
                 [](const RouteMatch &m) {
                     return Arguments{{"documentId", m.param(QStringLiteral("id"))},
                                      {"kind", workOrderLineKindKey(routeLineKind(m))},
                                      {"fromPreview", m.fromPreview()}};
                 }),
          workOrderItemsIdentity);
    t.add(QStringLiteral("/documents/:id/work-order/items/:kind/new"),
          screen(QStringLiteral("WorkOrderItemEditScreen"), [](const RouteMatch &m) { return itemArgs(m, false); }),
          workOrderItemNewIdentity);
    t.add(QStringLiteral("/documents/:id/work-order/items/:kind/:itemId/edit"),
          screen(QStringLiteral("WorkOrderItemEditScreen"), [](const RouteMatch &m) { return itemArgs(m, true); }),
          workOrderItemEditIdentity);
    t.add(QStringLiteral("/documents/:id/photos"),
          screen(QStringLiteral("PhotoGroupScreen"), [](const RouteMatch &m) { return photoArgs(m, false); }));
    t.add(QStringLiteral("/documents/:id/photos/:photoId"),
          screen(QStringLiteral("PhotoViewerScreen"), [](const RouteMatch &m) { return photoArgs(m, true); }));
    t.add(QStringLiteral("/documents/:id/photos/:photoId/annotate"),
          screen(QStringLiteral("PhotoAnnotationScreen"), [](const RouteMatch &m) { return photoArgs(m, true); }));
    t.add(QStringLiteral("/documents/:id/defects"), screen(QStringLiteral("DefectsListScreen"), documentArgs));
    t.add(QStringLiteral("/documents/:id/defects/new"),
          screen(QStringLiteral("DefectEditScreen"),
                 [](const RouteMatch &m) { return childArgs(m, "defectId", QString()); }));
    t.add(QStringLiteral("/documents/:id/defects/:defectId/edit"),
          screen(QStringLiteral("DefectEditScreen"),
                 [](const RouteMatch &m) { return childArgs(m, "defectId", QStringLiteral("defectId")); }));
    t.add(QStringLiteral("/documents/:id/stages"), screen(QStringLiteral("InspectionStagesListScreen"), documentArgs));
    t.add(QStringLiteral("/documents/:id/stages/new"),
          screen(QStringLiteral("InspectionStageEditScreen"),
                 [](const RouteMatch &m) { return childArgs(m, "stageId", QString()); }));
    t.add(QStringLiteral("/documents/:id/stages/:stageId/edit"),
          screen(QStringLiteral("InspectionStageEditScreen"),
                 [](const RouteMatch &m) { return childArgs(m, "stageId", QStringLiteral("stageId")); }));
    t.add(QStringLiteral("/documents/:id/signatures"), screen(QStringLiteral("SignaturesListScreen"), documentArgs));
    t.add(QStringLiteral("/documents/:id/signatures/new"),
          screen(QStringLiteral("SignatureEditScreen"),
                 [](const RouteMatch &m) { return childArgs(m, "signatureId", QString()); }));
    t.add(QStringLiteral("/documents/:id/signatures/:signatureId/edit"),
          screen(QStringLiteral("SignatureEditScreen"),
                 [](const RouteMatch &m) { return childArgs(m, "signatureId", QStringLiteral("signatureId")); }));
    t.add(QStringLiteral("/documents/:id/signatures/:signatureId/pad"),
          screen(QStringLiteral("SignaturePadScreen"),
                 [](const RouteMatch &m) { return childArgs(m, "signatureId", QStringLiteral("signatureId")); }));
    t.add(QStringLiteral("/documents/:id/preview"),
          screen(QStringLiteral("DraftPreviewScreen"), [](const RouteMatch &m) {
              return Arguments{{"documentId", m.param(QStringLiteral("id"))},
                               {"source", optionalText(m.queryValue(QStringLiteral("source")))},
                               {"embedded", false}};
          }));

    // Spreadsheet exchange.
    t.add(QStringLiteral("/excel"), screen(QStringLiteral("ImportExportScreen")));
    t.add(QStringLiteral("/excel/log"), screen(QStringLiteral("ImportLogScreen")));
    t.add(QStringLiteral("/excel/export"), screen(QStringLiteral("ExportScreen")));
    t.add(QStringLiteral("/excel/import/:type"), screen(QStringLiteral("ImportPreviewScreen"), [](const RouteMatch &m) {
              return Arguments{{"type", excelDataTypeStorage(routeExcelType(m))}};
          }));
    t.add(QStringLiteral("/excel/result"), screen(QStringLiteral("ImportResultScreen"), [](const RouteMatch &m) {
              QVariantMap query;
              const QHash<QString, QString> map = m.queryMap();
              for (auto it = map.cbegin(); it != map.cend(); ++it)
                  query.insert(it.key(), it.value());
              return Arguments{{"query", query}};
          }));

    // Settings, sync and support tools.
    t.add(QStringLiteral("/settings"), screen(QStringLiteral("SettingsScreen"), notEmbedded));
    t.add(QStringLiteral("/settings/sync"), screen(QStringLiteral("SyncSettingsScreen")));
    t.add(QStringLiteral("/settings/local-sync"), screen(QStringLiteral("LocalSyncScreen")));
    t.add(QStringLiteral("/settings/sync/register"), screen(QStringLiteral("RegisterOrganizationScreen")));
    t.add(QStringLiteral("/review"), screen(QStringLiteral("ReviewQueueScreen")));
    t.add(QStringLiteral("/settings/status"), screen(QStringLiteral("AppStatusScreen")));
    t.add(QStringLiteral("/settings/about"), screen(QStringLiteral("AboutAppScreen")));
    t.add(QStringLiteral("/settings/tester-info"), screen(QStringLiteral("TesterInfoScreen")));
    t.add(QStringLiteral("/settings/feedback"), screen(QStringLiteral("FeedbackScreen")));
    t.add(QStringLiteral("/settings/error-log"), screen(QStringLiteral("ErrorLogScreen")));
    t.add(QStringLiteral("/settings/known-issues"), screen(QStringLiteral("KnownIssuesScreen")));
    t.add(QStringLiteral("/settings/test-scenario"), screen(QStringLiteral("TestScenarioScreen")));
    t.add(QStringLiteral("/settings/test-rating"), screen(QStringLiteral("TestRatingScreen")));
    t.add(QStringLiteral("/settings/pilot-readiness"), screen(QStringLiteral("PilotReadinessScreen")));
    return t;
}

Router::Redirect sessionGuard(const SyncSessionGate &gate)
{
    return [&gate](const QString &path) {
        return authSessionRedirect(path, gate.mustChangePassword(), gate.hasSession());
    };
}

} // namespace kelmor
