#pragma once

#include "features/directories/domain/directory_definition.h"

#include <QString>

#include <optional>

namespace kelmor {

// The title of a row's card: for clients the trimmed name when it is not blank, else the
// display name; for every other table the display name.
QString directoryItemTitle(const QString &table, const DirectoryEntity &row);

// The subtitle of a row's card in the current language. For every table but clients the
// row's subtitle. For clients the parts below, joined by " · ": "Client" for a private
// person, else "Organization"; then for an organisation "Tax ID <inn>" and the contact
// person, for a private person the phone, each only when not blank.
std::optional<QString> directoryItemSubtitle(const QString &table, const DirectoryEntity &row);

} // namespace kelmor
