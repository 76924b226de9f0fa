#include "app/route_params.h"

#include <QStringList>

namespace kelmor {

DocumentBlock routeBlock(const RouteMatch &match)
{
    return documentBlockFromStorage(match.param(QStringLiteral("block")));
}

WorkOrderLineKind routeLineKind(const RouteMatch &match)
{
    return workOrderLineKindFromStorage(match.param(QStringLiteral("kind")));
}

QString excelImportTypeFromStorage(const std::optional<QString> &text)
{
    static const QStringList types{QStringLiteral("clients"), QStringLiteral("equipment"),
                                   QStringLiteral("defect_templates"), QStringLiteral("documents"),
                                   QStringLiteral("defects_report")};
    if (text && types.contains(*text))
        return *text;
    return types.first();
}

namespace {

QString documentId(const RouteMatch &match)
{
    return match.param(QStringLiteral("id"));
}

} // namespace

QString blockIdentity(const RouteMatch &match)
{
    return QStringLiteral("block-%1-%2").arg(documentId(match), documentBlockStorage(routeBlock(match)));
}

QString workOrderBlockIdentity(const RouteMatch &match)
{
    return QStringLiteral("wo-block-%1-%2").arg(documentId(match), documentBlockStorage(routeBlock(match)));
}

QString workOrderItemsIdentity(const RouteMatch &match)
{
    return QStringLiteral("wo-items-%1-%2").arg(documentId(match), workOrderLineKindKey(routeLineKind(match)));
}

QString workOrderItemNewIdentity(const RouteMatch &match)
{
    return QStringLiteral("wo-item-new-%1-%2").arg(documentId(match), workOrderLineKindKey(routeLineKind(match)));
}

QString workOrderItemEditIdentity(const RouteMatch &match)
{
    return QStringLiteral("wo-item-edit-%1-%2-%3")
        .arg(documentId(match), workOrderLineKindKey(routeLineKind(match)), match.param(QStringLiteral("itemId")));
}

} // namespace kelmor
