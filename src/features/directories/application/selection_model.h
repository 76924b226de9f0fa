#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace kelmor {

// The ids chosen in the directory list's selection mode, in the order they were added.
// A value: every change gives a new one and leaves this one as it is.
class SelectionModel {
public:
    // The empty selection, shared.
    static const SelectionModel &empty();

    bool contains(const QString &id) const { return m_set.contains(id); }
    // Without the id when it is selected, else with it added at the end.
    SelectionModel toggle(const QString &id) const;
    // With every given id added; ids already selected keep their place.
    SelectionModel selectAll(const QList<QString> &ids) const;
    // Without the given ids.
    SelectionModel clearVisible(const QList<QString> &ids) const;
    // True when `ids` is not empty and every one of them is selected.
    bool allSelected(const QList<QString> &ids) const;

    qsizetype length() const { return m_ids.size(); }
    bool isNotEmpty() const { return !m_ids.isEmpty(); }
    const QList<QString> &ids() const { return m_ids; }

    bool operator==(const SelectionModel &other) const { return m_ids == other.m_ids; }

private:
    QList<QString> m_ids;
    QSet<QString> m_set;
};

} // namespace kelmor
