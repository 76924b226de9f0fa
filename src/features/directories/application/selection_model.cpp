#include "features/directories/application/selection_model.h"

namespace kelmor {

const SelectionModel &SelectionModel::empty()
{
    static const SelectionModel none;
    return none;
}

SelectionModel SelectionModel::toggle(const QString &id) const
{
    SelectionModel next = *this;
    if (next.m_set.remove(id))
        next.m_ids.removeOne(id);
    else {
        next.m_set.insert(id);
        next.m_ids.append(id);
    }
    return next;
}

SelectionModel SelectionModel::selectAll(const QList<QString> &ids) const
{
    SelectionModel next = *this;
    for (const QString &id : ids) {
        if (!next.m_set.contains(id)) {
            next.m_set.insert(id);
            next.m_ids.append(id);
        }
    }
    return next;
}

SelectionModel SelectionModel::clearVisible(const QList<QString> &ids) const
{
    SelectionModel next = *this;
    bool removed = false;
    for (const QString &id : ids)
        removed = next.m_set.remove(id) || removed;
    if (removed) {
        QList<QString> keptIds;
        for (const QString &id : std::as_const(next.m_ids))
            if (next.m_set.contains(id))
                keptIds.append(id);
        next.m_ids = std::move(keptIds);
    }
    return next;
}

bool SelectionModel::allSelected(const QList<QString> &ids) const
{
    if (ids.isEmpty())
        return false;
    for (const QString &id : ids)
        if (!m_set.contains(id))
            return false;
    return true;
}

} // namespace kelmor
