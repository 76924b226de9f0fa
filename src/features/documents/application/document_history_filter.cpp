/*
 * Narrows a list of history items by type, status and a text query. apply puts the query and the
 * text built by searchText through the same normalize, then looks for one inside the other. Items
 * that pass all the given filters are kept in their incoming order.
 */
#include "features/documents/application/document_history_filter.h"

#include "core/common/local_time.h"
#include "features/documents/domain/repair_object.h"

namespace kelmor {

// Trims the ends and reduces each run of whitespace to one space, so "  Acme   200 " becomes "acme
// 200". Query and searched text must both pass through here to match.
QString DocumentHistoryFilter::normalize(const QString &text)
{
    return text.simplified().toLower();
}

QString DocumentHistoryFilter::searchText(const DocumentHistoryItem &item, const Translate &localization)
{
    const DocumentRecord &d = item.document;
    const DocumentDisplayNames &names = item.displayNames;
    QStringList parts;
    auto add = [&parts](const std::optional<QString> &value) {
        if (value)
            parts.append(*value);
    };

    parts.append(d.documentNumber);
    parts.append(localization(documentTypeTitleKey(d.documentType)));
    parts.append(localization(documentStatusLabelKey(d.status)));

    add(names.clientName);
    // An absent type equals neither text, so it adds no label, and neither does an unknown one.
    if (names.clientType == QLatin1String("private_person"))
        parts.append(localization(QStringLiteral("privateClient")));
    else if (names.clientType == QLatin1String("organization"))
        parts.append(localization(QStringLiteral("organization")));
    add(names.clientInn);
    add(names.clientPhone);
    add(names.equipmentTitle);

    // These fields count only for their own document type; values left in them on another type are
    // not found.
    if (d.documentType == DocumentType::DefectReport) {
        parts.append(repairObjectTypeLabel(localization, d.repairObjectType));
        add(d.repairObjectCustomType);
        add(d.repairObjectName);
        add(d.repairObjectComment);
    }
    if (d.documentType == DocumentType::WorkOrder) {
        add(d.workOrderBrand);
        add(d.workOrderMachineTypeModelArticle);
        add(d.workOrderChassisOrSerialNumber);
        add(d.workOrderOperatingHours);
        add(d.workOrderClientReportedIssue);
        add(d.workOrderNote);
    }

    add(d.employeeName);
    add(d.employeePosition);
    add(d.responsiblePersonName);
    add(d.responsiblePersonPosition);
    // The stored texts: a time that came with a zone is found by the date it was written
    // with, wherever the reader is.
    parts.append(d.storedCreatedAt.isEmpty() ? toLocalIso(d.createdAt) : d.storedCreatedAt);
    parts.append(d.storedUpdatedAt.isEmpty() ? toLocalIso(d.updatedAt) : d.storedUpdatedAt);
    // One space between parts lets a query run from the end of one field into the next, provided
    // it follows the order above.
    return normalize(parts.join(QLatin1Char(' ')));
}

QList<DocumentHistoryItem> DocumentHistoryFilter::apply(const QList<DocumentHistoryItem> &items,
                                                        const Translate &localization, const QString &query,
                                                        std::optional<DocumentStatus> status,
                                                        std::optional<DocumentType> type) const
{
    const QString needle = normalize(query);
    QList<DocumentHistoryItem> kept;
    for (const DocumentHistoryItem &item : items) {
        if (type && item.document.documentType != *type)
            continue;
        if (status && item.document.status != *status)
            continue;
        // Comes last because it builds the whole text for the item; a query that is empty or only
        // whitespace skips it.
        if (!needle.isEmpty() && !searchText(item, localization).contains(needle))
            continue;
        kept.append(item);
    }
    return kept;
}

} // namespace kelmor
