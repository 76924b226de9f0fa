#pragma once

#include <QString>

#include <optional>

namespace kelmor {

class SqlConnection;

// Which organisation a synchronised row belongs to, the one rule for every road a row
// takes: the binding and folding of companies, the push and the direct exchange.
//
// A row carries the organisation of the server it came from or was sent to (`org_id`).
// A row that carries none (made on this device and never sent; "local-default" in older
// files) belongs to the organisation of what it hangs off: a document or an employee to
// its company's, a document's other rows to their document's, a photograph's marks to
// their photograph's. A row that leads to no organisation is nobody's yet and goes to the
// organisation the device works for. A row of another organisation is never sent here
// and waits until the device works for its organisation again.

// The stored `org_id` as an organisation; none for NULL, "" and "local-default".
std::optional<QString> organisationOfValue(const QString &stored);

// Whether a row of `rowOrganisation` (none: nobody's yet) may go to, or come from, the
// organisation `organisation` (none: the device works for none).
bool mayJoinOrganisation(const std::optional<QString> &rowOrganisation, const std::optional<QString> &organisation);

// SQL that is true for a row of the synchronised table `table` (aliased `alias`) that may
// join the organisation bound to the one `?` it holds (NULL: the device works for none).
// `table` must have passed isSyncedTable.
QString mayJoinOrganisationSql(const QString &table, const QString &alias);

// The organisation of the row `id` of the synchronised table `table`; none when it is
// nobody's yet or not there.
std::optional<QString> rowOrganisationIn(SqlConnection &connection, const QString &table, const QString &id);

} // namespace kelmor
