#pragma once

#include "core/database/column_target.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kelmor::schema_steps {

// The CREATE TABLE statements of a new file, with the columns of later steps written
// into them instead of added one ALTER TABLE at a time: the engine reads the whole
// schema again after every ALTER TABLE, which made creating a file cost ~170 such
// passes. A column goes where ALTER TABLE ADD COLUMN would put it (after the last
// column, before the table constraints), so the tables come out the same.
class NewTableStatements final : public ColumnTarget
{
public:
    // A "CREATE TABLE [IF NOT EXISTS] name (...)" statement of the fixed schema text.
    void addTable(const QString &statement);
    bool hasTable(const QString &table) override;
    void addColumns(const QString &table, const QStringList &definitions) override;

    // The statements in the order their tables were added.
    QStringList statements() const;

private:
    struct Table {
        QString name;
        QString statement;
        QStringList columns; // names, in order
    };
    Table *find(const QString &table);

    QList<Table> m_tables;
};

// The offset in `statement` where ALTER TABLE ADD COLUMN would write ", <column>": the
// comma before the first table constraint, or the closing parenthesis. -1 when the
// text is not a CREATE TABLE statement with a column list.
qsizetype columnInsertOffset(const QString &statement);

// The column names of a CREATE TABLE statement, in order.
QStringList columnNamesOf(const QString &statement);

} // namespace kelmor::schema_steps
