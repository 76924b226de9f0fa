#pragma once

#include "core/database/sql_connection.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace kelmor {

// A row as column name -> value, in a fixed column order. An invalid QVariant is SQL NULL.
// Setting a column that is already present replaces its value in place.
class ColumnMap {
public:
    ColumnMap() = default;
    ColumnMap(std::initializer_list<QPair<QString, QVariant>> entries);

    static ColumnMap fromRow(const SqlRow &row);

    void set(const QString &column, const QVariant &value);
    bool contains(const QString &column) const;
    // The value of a column; invalid (NULL) when the column is absent.
    QVariant value(const QString &column) const;

    QStringList columns() const;
    QVariantList values() const;
    const QList<QPair<QString, QVariant>> &entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QList<QPair<QString, QVariant>> m_entries;
};

// Thrown when a stored row cannot be turned into its record: a required column is
// missing, or a column holds a value of the wrong kind.
class RecordReadError : public std::runtime_error {
public:
    explicit RecordReadError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace kelmor
