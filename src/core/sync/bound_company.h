#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace kelmor {

class SqlConnection;

// The company row that stands for the server company this device is signed in and bound
// to, read inside the caller's transaction; none while signed out or not bound. Deleting
// it here would delete the company for every device, so no path may.
std::optional<QString> boundCompanyRowIn(SqlConnection &connection);

// A deletion of the bound company row was asked for.
class BoundCompanyDeletion : public std::runtime_error {
public:
    BoundCompanyDeletion() : std::runtime_error("The company this device is bound to cannot be deleted here") {}
};

// Throws BoundCompanyDeletion, inside the caller's transaction and before it writes, when
// `table` is "companies" and `id` is the bound company row.
void refuseDeletingBoundCompany(SqlConnection &connection, const QString &table, const QString &id);

// The row a company id stands for now: a company folded into another row or re-keyed
// leaves the id of the row it became, so a form still open on the old id writes there.
// An id that never moved comes back as it is, and so does the id of a live row (a copy
// whose removal lost to another device's version came back, and is its own again).
QString currentCompanyIdIn(SqlConnection &connection, const QString &id);
// Records that the company `from` became the row `to`.
void recordCompanyMoveIn(SqlConnection &connection, const QString &from, const QString &to);

} // namespace kelmor
