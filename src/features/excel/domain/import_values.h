#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace kelmor {

// The normalised texts of one imported row by column name, packed so that a workbook of
// a hundred thousand rows stays small: the texts sit in one text, and rows with the same
// column names share one name list.
class ImportValues {
public:
    ImportValues() = default;

    // The values of `values`. `nameLists` is a cache kept by the caller across the rows of
    // one workbook: a row whose names are already in it shares that list.
    static ImportValues pack(const QHash<QString, QString> &values, QList<QStringList> &nameLists);
    static ImportValues pack(const QHash<QString, QString> &values);
    // The values `texts[i]` under `names[i]`; `names` are sorted and distinct, and the
    // packed row shares them.
    static ImportValues packSorted(const QStringList &names, const QList<QString> &texts);

    // The text under `name`: null when the row has no such column, "" (not null) for an
    // empty cell.
    QString value(const QString &name) const;
    // The same as a view into the row, empty (and null) when the row has no such column.
    QStringView view(const QString &name) const;
    bool contains(const QString &name) const { return m_names.contains(name); }
    // Sets the text under `name` (repacks the row; meant for single rows, not bulk work).
    void insert(const QString &name, const QString &text);
    QHash<QString, QString> toHash() const;
    qsizetype size() const { return m_names.size(); }

    friend bool operator==(const ImportValues &a, const ImportValues &b) { return a.toHash() == b.toHash(); }

private:
    // Sorted, so that equal name sets give equal lists.
    QStringList m_names;
    // One allocation a row: for each name the end of its value among the texts (two
    // UTF-16 units, the high half first), then the texts one after the other; a value
    // begins where the previous one ends.
    QString m_data;

    quint32 endOf(qsizetype index) const;
};

} // namespace kelmor
