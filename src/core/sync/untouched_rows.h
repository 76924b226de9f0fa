#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace kelmor {

class SqlConnection;

// Rows the application makes on its own hold nothing of a user's until someone edits
// them: the built-in rows every device makes under the same ids (defect categories,
// repair object types), the default signature slots a document gets when it is first
// opened, and the organisation's company row as a binding made it from the server's
// profile. Such a version is no edit:
// - it is never queued for the server (its makers write it without the change recorder,
//   and a push drops any outbox row of it), but for the organisation's row, which the
//   administrator's device sends once so that the company has its row on the server
//   (`isSentUntouched`);
// - it never stands over a version that holds a user's values: a push that meets one on
//   the server sends the user's version again on the server's revision, one refused in
//   favour of a user's version loses nothing and tells nothing, and the direct exchange
//   dates it to the start of 1970, so a user's version wins on both sides;
// - a row that arrives so from another device is never queued here either.
// Every device makes the same row under the same id, so devices that each made one hold
// one row.

// The id of the local company row of a server company: the same on every device.
QString companyIdForServerCompany(const QString &orgId);

// Whether a version of a company row (its id, organisation and times) is the
// organisation's row as a binding made it from the server's profile, untouched since.
bool isMadeFromProfile(const QString &id, const QString &orgId, const QString &createdAt, const QString &updatedAt);

// The id of a document's default signature slot of `signatureType` ("executor",
// "customer"): the same on every device that opens the document. A slot a user deleted
// keeps its id; the one that takes its place is the next `generation`, so that devices
// that know of the deletion make the same new slot, while the deletion still reaches
// every device. Generations run below kSignatureSlotGenerations; past them a slot gets a
// random id, as any other row.
inline constexpr int kSignatureSlotGenerations = 8;
QString defaultSignatureSlotId(const QString &documentId, const QString &signatureType, int generation = 0);

// A version of a row of a synchronised table, read a column at a time: the column's text,
// null or empty for NULL and for a column the version lacks.
using RowText = std::function<QString(const QString &column)>;

// Whether the version is one the application made on its own and nobody has edited
// since (see above). It reads only `id`, `created_at`, `updated_at`, `deleted_at` and
// the columns of `untouchedRuleColumns`.
bool isUntouchedRow(const QString &table, const RowText &text);

// Whether an untouched row of the table may still be queued: only the organisation's
// company row, which the administrator's device gives the company once.
bool isSentUntouched(const QString &table);

// The columns besides `id` and the three times that isUntouchedRow reads of the table.
const QStringList &untouchedRuleColumns(const QString &table);

// Built-in rows nobody edited that an earlier version of the application, a received
// version or a restored backup left marked as unsent edits become what they are: clean,
// and queued nowhere. Runs inside the caller's transaction.
void settleUntouchedBuiltInRowsIn(SqlConnection &connection);

} // namespace kelmor
