#pragma once

#include <QString>

#include <stdexcept>

namespace kelmor {

// A save under the id of a row that was deleted meanwhile (here or on another device):
// nothing was written and nothing queued for sync. Screens show "record_deleted".
class RecordDeletedError : public std::runtime_error {
public:
    RecordDeletedError(QString table, QString id)
        : std::runtime_error("This record was deleted"), m_table(std::move(table)), m_id(std::move(id))
    {
    }
    QString table() const { return m_table; }
    QString id() const { return m_id; }

private:
    QString m_table;
    QString m_id;
};

} // namespace kelmor
