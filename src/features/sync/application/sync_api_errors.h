#pragma once

#include "features/sync/domain/sync_api_exception.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace kelmor {

// The account still has to replace its temporary password.
class SyncMustChangePassword : public std::runtime_error {
public:
    SyncMustChangePassword() : std::runtime_error("Change the temporary password first") {}
};

// A company binding the server refused: the active company's tax number belongs to a
// company already registered there, which the account is not in. The text is the user's.
class SyncCompanyInnTaken : public std::runtime_error {
public:
    explicit SyncCompanyInnTaken(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The server refused a new company because its tax number is taken.
bool isCompanyInnTaken(const SyncApiException &exception);

// The readable part of an error body: a text "detail", else the "msg" of the first
// element of a "detail" list, else the trimmed body; none when that is empty.
std::optional<QString> syncErrorDetailText(const QString &body);

// The Russian message shown for a failed sync or company binding.
QString syncApiErrorMessage(const SyncApiException &exception);

} // namespace kelmor
