#pragma once

#include <QString>
#include <QStringList>

namespace kelmor {

class SqlConnection;

namespace schema_steps {

// Where the schema steps put the columns they add: the tables of an open file, or the
// creation statements of a new file before they run.
class ColumnTarget
{
public:
    virtual ~ColumnTarget() = default;
    virtual bool hasTable(const QString &table) = 0;
    // Adds each definition ("name TYPE ...") whose column the table lacks; the table must exist.
    virtual void addColumns(const QString &table, const QStringList &definitions) = 0;
};

// The tables of an open file: one ALTER TABLE per missing column.
class FileColumns final : public ColumnTarget
{
public:
    explicit FileColumns(SqlConnection &connection) : m_connection(connection) {}
    bool hasTable(const QString &table) override;
    void addColumns(const QString &table, const QStringList &definitions) override;

private:
    SqlConnection &m_connection;
};

} // namespace schema_steps
} // namespace kelmor
