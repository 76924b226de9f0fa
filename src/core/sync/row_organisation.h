#pragma once

#include <QString>

#include <optional>

namespace kelmor {

class SqlConnection;

// Which organisation a synchronised row belongs to, the one rule for every road a row
// takes: the binding and folding of companies, the push and the direct exchange.
//
// A row carries the organisation of the server it came from or was sent to (`org_id`); a
// row that hangs off no other (a company, a client...) also the one the device worked for
// when it changed here (`ChangeRecorder` stamps it). A row that carries none belongs to the
// organisation of what it hangs off: a document or an employee to its company's, a
// document's other rows to their document's, a photograph's marks to their photograph's,
// until they lead to none (a document of no company, or of the demo company): then a
// change here stamps it the organisation the device works for. A row that leads to no
// organisation is nobody's yet and goes to the organisation the device works for. A row of another organisation is never
// sent there and waits until the device works for its organisation again.

// The stored `org_id` as an organisation; none for NULL, "" and "local-default".
std::optional<QString> organisationOfValue(const QString &stored);

// Whether a row of `rowOrganisation` (none: nobody's yet) may go to, or come from, the
// organisation `organisation` (none: the device works for none).
bool mayJoinOrganisation(const std::optional<QString> &rowOrganisation, const std::optional<QString> &organisation);

// Whether a row of the table belongs to what it hangs off when it carries no organisation
// of its own.
bool hangsOffAnotherRow(const QString &table);

// The organisation of the row of the synchronised table `table` (aliased `alias`) as an SQL
// value, NULL when it is nobody's yet. `table` must have passed isSyncedTable.
QString rowOrganisationSql(const QString &table, const QString &alias);

// SQL that is true for a row of the synchronised table `table` (aliased `alias`) that may
// join the organisation bound to the one `?` it holds (NULL: the device works for none).
// `table` must have passed isSyncedTable.
QString mayJoinOrganisationSql(const QString &table, const QString &alias);

// When the device starts working for `organisation`: its own changes waiting to be sent
// of rows that belong to nobody yet become that organisation's (those that hang off no
// other, then those whose holders lead to none, such as a document made before any
// company was), so that every road (the push, the direct exchange with its other
// devices) takes them to that one alone, whatever the device works for later.
void claimUnsentRowsIn(SqlConnection &connection, const QString &organisation);

// The organisation of the row `id` of the synchronised table `table`; none when it is
// nobody's yet or not there.
std::optional<QString> rowOrganisationIn(SqlConnection &connection, const QString &table, const QString &id);

} // namespace kelmor
