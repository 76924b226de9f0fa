#include "features/documents/application/document_history_model.h"

#include "features/documents/application/display_name_resolver.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/domain/repair_object.h"

namespace kelmor {

QCoro::Task<QList<DocumentHistoryItem>> loadDocumentHistory(DocumentRepository &documents,
                                                            DisplayNameResolver &displayNames)
{
    const QList<DocumentRecord> records = co_await documents.list();
    auto resolving = displayNames.resolveAll(records);
    QList<DocumentDisplayNames> names = co_await std::move(resolving);
    QList<DocumentHistoryItem> items;
    items.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        items.append(DocumentHistoryItem{records.at(i), std::move(names[i])});
    co_return items;
}

QString historyObjectSummary(const Translate &translate, const DocumentHistoryItem &item)
{
    const DocumentRecord &d = item.document;
    const std::optional<QString> &equipment = item.displayNames.equipmentTitle;
    switch (d.documentType) {
    case DocumentType::InspectionAct:
        if (equipment)
            return *equipment;
        break;
    case DocumentType::WorkOrder: {
        QStringList parts;
        for (const std::optional<QString> &part :
             {d.workOrderBrand, d.workOrderMachineTypeModelArticle, d.workOrderChassisOrSerialNumber}) {
            if (hasText(part)) // an empty text is a part left out, not one to separate
                parts.append(*part);
        }
        if (!parts.isEmpty())
            return parts.join(QStringLiteral(" / "));
        break;
    }
    case DocumentType::DefectReport:
    case DocumentType::WorkCompletionAct:
        if (hasRepairObject(d))
            return repairObjectDisplayName(translate, d);
        if (equipment)
            return translate(QStringLiteral("legacy_equipment_data")) + QStringLiteral(": ") + *equipment;
        break;
    }
    return translate(QStringLiteral("notSelected"));
}

QString historyRowSubtitle(const Translate &translate, const DocumentHistoryItem &item)
{
    const DocumentRecord &d = item.document;
    QStringList parts{translate(documentTypeTitleKey(d.documentType)),
                      item.displayNames.clientName.value_or(translate(QStringLiteral("notSelected"))),
                      historyObjectSummary(translate, item)};
    if (d.pdfPath)
        parts.append(translate(d.isPdfOutdated ? QStringLiteral("outdatedPdf") : QStringLiteral("actualPdf")));
    return parts.join(QStringLiteral(" · "));
}

DocumentHistoryModel::DocumentHistoryModel(Translate translate, QObject *parent)
    : QAbstractListModel(parent), m_translate(std::move(translate))
{
}

void DocumentHistoryModel::setItems(QList<DocumentHistoryItem> items)
{
    beginResetModel();
    m_items.clear();
    m_items.reserve(items.size());
    for (DocumentHistoryItem &item : items) {
        QString search = DocumentHistoryFilter::searchText(item, m_translate);
        QString subtitle = historyRowSubtitle(m_translate, item);
        m_items.append(Entry{std::move(item), std::move(search), std::move(subtitle)});
    }
    m_visible = keptRows();
    ++m_itemsRevision;
    endResetModel();
}

QList<int> DocumentHistoryModel::keptRows() const
{
    QList<int> kept;
    const QString needle = DocumentHistoryFilter::normalize(m_query);
    for (int i = 0; i < m_items.size(); ++i) {
        const DocumentRecord &d = m_items[i].item.document;
        if ((!m_type || d.documentType == *m_type) && (!m_status || d.status == *m_status) &&
            (needle.isEmpty() || m_items[i].searchText.contains(needle)))
            kept.append(i);
    }
    return kept;
}

void DocumentHistoryModel::refilter()
{
    beginResetModel();
    m_visible = keptRows();
    endResetModel();
    emit filtersChanged();
}

void DocumentHistoryModel::setQuery(const QString &query)
{
    m_query = query;
    refilter();
}

void DocumentHistoryModel::setTypeFilter(std::optional<DocumentType> type)
{
    m_type = type;
    refilter();
}

void DocumentHistoryModel::setStatusFilter(std::optional<DocumentStatus> status)
{
    m_status = status;
    refilter();
}

void DocumentHistoryModel::resetFilters()
{
    m_query.clear();
    m_type.reset();
    m_status.reset();
    refilter();
}

int DocumentHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant DocumentHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return loadedData(m_visible[index.row()], role);
}

QVariant DocumentHistoryModel::loadedData(int loaded, int role) const
{
    if (loaded < 0 || loaded >= m_items.size())
        return {};
    const Entry &entry = m_items[loaded];
    const DocumentRecord &d = entry.item.document;
    switch (role) {
    case Qt::DisplayRole:
        return d.documentNumber;
    case IdRole:
        return d.id;
    case SubtitleRole:
        return entry.subtitle;
    case TypeRole:
        return int(d.documentType);
    case StatusRole:
        return int(d.status);
    case AgreementStatusRole:
        return d.agreementStatus ? QVariant(*d.agreementStatus) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> DocumentHistoryModel::roleNames() const
{
    return {{Qt::DisplayRole, "number"},
            {IdRole, "id"},
            {SubtitleRole, "subtitle"},
            {TypeRole, "type"},
            {StatusRole, "status"},
            {AgreementStatusRole, "agreementStatus"}};
}

} // namespace kelmor
