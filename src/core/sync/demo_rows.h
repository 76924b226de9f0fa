#pragma once

#include <QString>

namespace kelmor {

class SqlConnection;

// Demonstration rows are sample data of this device: the demo data set and whatever a user
// adds to its documents. They never go to the server or another device, edited or not,
// and another device's never land here.
//
// A table with a demo mark (`is_demo`) says it of each row itself; the documents and
// employees a user makes under the demo company are the user's own. The rows of a table
// without the mark are demo rows when they hang off one: a demo document's defects,
// photographs and signatures, a demo photograph's marks.

// SQL that is true for a demo row of the synchronised table `table` aliased `alias`.
// `table` must be a synchronised table (std::invalid_argument otherwise).
QString demoRowSql(const QString &table, const QString &alias);

// Whether the row `id` of the synchronised table is a demo row here; false when it is
// not here.
bool isDemoRowIn(SqlConnection &connection, const QString &table, const QString &id);

// Whether a row of the synchronised table `table` that names `holderId` as the row it
// hangs off is a demo row here by its holder. False for a table whose rows carry their
// own mark, or hang off nothing.
bool hangsOffDemoRowIn(SqlConnection &connection, const QString &table, const QString &holderId);

} // namespace kelmor
