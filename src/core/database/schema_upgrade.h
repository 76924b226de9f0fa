#pragma once

namespace kelmor {

class SqlConnection;

// Upgrades a file of schema version `fromVersion` (1 to 29) towards `toVersion` (30)
// inside the open's exclusive transaction: each step runs when the stored version is
// below its bound, adds only what is missing and writes no outbox row. A failing step
// throws, and the caller's transaction rolls every step back.
void upgradeSchema(SqlConnection &connection, int fromVersion, int toVersion);

// Copies the first non-empty comment of a document's general photographs into the
// document when its own general photo comment is empty. One statement for all documents.
void moveGeneralPhotoCommentToDocument(SqlConnection &connection);

} // namespace kelmor
