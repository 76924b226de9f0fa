#include "app/route_params.h"

namespace kelmor {

DocumentBlock routeBlock(const RouteMatch &match)
{
    return documentBlockFromStorage(match.param(QStringLiteral("block")));
}

WorkOrderLineKind routeLineKind(const RouteMatch &match)
{
    return workOrderLineKindFromStorage(match.param(QStringLiteral("kind")));
}

ExcelDataType routeExcelType(const RouteMatch &match)
{
    return excelDataTypeFromStorage(match.param(QStringLiteral("type")));
}

namespace {

std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

PhotoGroupRef routePhotoGroup(const RouteMatch &match)
{
    return {match.param(QStringLiteral("id")), nonEmpty(match.queryValue(QStringLiteral("defectId"))),
            nonEmpty(match.queryValue(QStringLiteral("stageId"))), match.fromPreview()};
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
