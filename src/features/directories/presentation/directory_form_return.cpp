/*
 * Works out where a directory form leads when it closes and what it hands back to the document
 * that opened it. The route helpers build on each other: the back route takes the document's block
 * path when both id and block are known, and otherwise falls through to the exit route. The same
 * DirectoryFormReturn also decides which rows the form may read. Separately, a coroutine turns a
 * saved row into document columns, reading the row again where more than its id is needed.
 */
#include "features/directories/presentation/directory_form_return.h"

#include "core/common/url_segment.h"
#include "core/routing/navigator.h"
#include "features/directories/application/directory_tables.h"
#include "features/directories/data/directory_repository.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/directory_record_picker.h"

namespace kelmor {

namespace {

// Customer and owner are absent because documentBlockPath() turns them into "workOrderMainInfo"
// before it asks.
bool isWorkOrderBlock(const QString &block)
{
    return block == QLatin1String("workOrderMainInfo") || block == QLatin1String("workOrderExecutor") ||
           block == QLatin1String("workOrderMachine");
}

} // namespace

QString documentBlockPath(const QString &documentId, const QString &block, bool fromPreview)
{
    // The replaced name serves both the choice of prefix and the last segment: "workOrderOwner"
    // gives ".../work-order/block/workOrderMainInfo".
    QString shown = block;
    if (block == QLatin1String("workOrderCustomer") || block == QLatin1String("workOrderOwner"))
        shown = QStringLiteral("workOrderMainInfo");
    QString path = QStringLiteral("/documents/") + urlSegment(documentId) +
                   (isWorkOrderBlock(shown) ? QStringLiteral("/work-order/block/") : QStringLiteral("/block/")) +
                   urlSegment(shown);
    if (fromPreview)
        path += QStringLiteral("?from=preview");
    return path;
}

DirectoryScope directoryFormScope(const DirectoryFormReturn &back)
{
    // The document id alone decides here; unlike returnsToDocument(), no block is needed.
    return back.documentId ? DirectoryScope::namedBy(QStringLiteral("documents"), *back.documentId)
                           : DirectoryScope::device();
}

void goToReturnBlock(Navigator &navigator, const DirectoryFormReturn &back)
{
    // Both optionals are read without a test, so call this only when returnsToDocument() holds.
    // The picker argument is built from the original block, which still tells customer from owner
    // after the path has merged them.
    navigator.go(documentBlockPath(*back.documentId, *back.block, back.fromPreview),
                 pickerReturnArgument(documentBlockFromStorage(back.block)));
}

QString directoryFormExitRoute(const DirectoryFormReturn &back, const QString &table)
{
    return back.route ? *back.route : directoryListRoute(table);
}

QString directoryFormBackRoute(const DirectoryFormReturn &back, const QString &table)
{
    // The document wins even when a return route is also set; an id without a block goes to the
    // exit route.
    if (back.returnsToDocument())
        return documentBlockPath(*back.documentId, *back.block, back.fromPreview);
    return directoryFormExitRoute(back, table);
}

// The strings and the scope are taken by value because the coroutine can suspend at a read after
// the caller's own variables are gone. The repository is a plain pointer and must outlive the
// read.
QCoro::Task<std::optional<ColumnMap>> documentColumnsForSavedRow(DirectoryRepository *directories, QString block,
                                                                 QString table, QString savedId, DirectoryScope scope)
{
    ColumnMap columns;
    if (block == QLatin1String("company")) {
        columns.set(QStringLiteral("company_id"), savedId);
    } else if (block == QLatin1String("client")) {
        columns.set(QStringLiteral("client_id"), savedId);
    } else if (block == QLatin1String("equipment")) {
        columns.set(QStringLiteral("equipment_id"), savedId);
    } else if (block == QLatin1String("workOrderCustomer")) {
        // The customer is written to two columns, while the owner below leaves "client_id" alone.
        columns.set(QStringLiteral("work_order_customer_id"), savedId);
        columns.set(QStringLiteral("client_id"), savedId);
    } else if (block == QLatin1String("workOrderOwner")) {
        columns.set(QStringLiteral("work_order_owner_id"), savedId);
    } else if (block == QLatin1String("workOrderExecutor") && table == QLatin1String("employees")) {
        auto reading = directories->byId(table, savedId, scope);
        const std::optional<DirectoryEntity> employee = co_await std::move(reading);
        // Gives a null QVariant for an employee that was not found, so the three columns are still
        // in the map, as nulls.
        const auto value = [&employee](const char *column) {
            return employee ? employee->values.value(QLatin1String(column)) : QVariant();
        };
        columns.set(QStringLiteral("work_order_service_mechanic_id"), savedId);
        columns.set(QStringLiteral("work_order_service_mechanic_name"), value("full_name"));
        columns.set(QStringLiteral("work_order_service_mechanic_position"), value("position"));
        columns.set(QStringLiteral("work_order_service_mechanic_phone"), value("phone"));
    } else if (block == QLatin1String("workOrderMachine") && table == QLatin1String("equipment")) {
        auto reading = directories->byId(table, savedId, scope);
        const std::optional<DirectoryEntity> equipment = co_await std::move(reading);
        columns.set(QStringLiteral("equipment_id"), savedId);
        // Without the row the machine columns stay out of the map altogether and "equipment_id"
        // stands alone, unlike the nulls of the executor branch.
        if (equipment) {
            const ColumnMap machine = workOrderMachineFieldsFromEquipment(*equipment);
            for (const auto &[column, value] : machine.entries())
                columns.set(column, value);
        }
    } else {
        // Also reached by "workOrderExecutor" or "workOrderMachine" with another table. The caller
        // gets no map at all, which differs from an empty one.
        co_return std::nullopt;
    }
    co_return columns;
}

} // namespace kelmor
