#pragma once

#include "core/database/sql_connection.h"

#include <QString>

#include <optional>

namespace kelmor {

// Whose directory rows a reader is shown: the one rule for every reader that lists,
// offers or matches the rows of the directory tables (the directory lists and forms, the
// document editors' pickers, the company list and its employees, the workbook import's
// matching and the directory exports). A row is shown when it may join the organisation
// the scope stands for (the organisation rule, core/sync/row_organisation.h): that
// organisation's rows and rows of nobody's yet, never another organisation's.
class DirectoryScope {
public:
    // What the device works with: the rows that may join the organisation it works for
    // ("sync_org_id"), demo rows too. While it works for none every row is shown, as no
    // organisation's row is another's then.
    static DirectoryScope device();
    // What the row `id` of the synchronised table `table` may name (a document's pickers:
    // "documents"): the rows that may join the row's organisation, or the device's while
    // the row is nobody's yet; only nobody's rows when neither has one. Demo rows only for
    // a demo row, so a real document never names a row that never leaves the device.
    static DirectoryScope namedBy(QString table, QString id);
    // Every row, whatever its organisation: what a document already names (its PDF, its
    // display names) and the sync's own steps, never a choice offered to the user.
    static DirectoryScope everyRow();

    // The organisation the scope stands for: the device's, or the named row's (the
    // device's while it is nobody's yet); none while there is none and for every row.
    std::optional<QString> organisationIn(SqlConnection &connection) const;

    // The condition on the row aliased `alias` of the directory table `table` (a
    // synchronised table), with its parameters appended to `params`: read on the
    // connection once per statement, so it follows a sign-in or a document's new company.
    QString conditionIn(SqlConnection &connection, const QString &table, const QString &alias, SqlParams &params) const;

private:
    enum class Kind { Device, NamedBy, EveryRow };
    DirectoryScope(Kind kind, QString table = {}, QString id = {});

    Kind m_kind;
    QString m_table;
    QString m_id;
};

} // namespace kelmor
