#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kelmor {

// What an import does with a row that matches an existing one, in the order offered.
enum class DuplicateMode { SkipDuplicates, UpdateExisting, CreateNew };

const QList<DuplicateMode> &allDuplicateModes();
// "skip_duplicates", "update_existing", "create_new": the `duplicate_mode` of `import_logs`.
QString duplicateModeStorage(DuplicateMode mode);
// The mode whose storage string equals `text` exactly; anything else gives SkipDuplicates.
DuplicateMode duplicateModeFromStorage(const std::optional<QString> &text);

} // namespace kelmor
