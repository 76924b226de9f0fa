#pragma once

#include <QString>
#include <QStringList>

namespace kelmor {

// The 20 synchronised tables in dependency order (parents before children).
const QStringList &syncedTables();
// The eleven tables owned by a document: `documents` and the ten that follow it.
const QStringList &documentOwnedTables();
// The three tables whose rows carry a file (content_hash, blob_status, blob_key).
const QStringList &fileTables();

// Exact, case-sensitive membership tests. Code that puts a table name into SQL text
// must pass it through one of these first.
bool isSyncedTable(const QString &table);
bool isDocumentOwnedTable(const QString &table);

} // namespace kelmor
