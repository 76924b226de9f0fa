#pragma once

#include <QString>

#include <optional>

namespace kelmor {

// The sign-in guard applied at every navigation: the path to go to instead, or none to
// let the navigation pass. The flags are none while not yet known. Without a session only
// the start-up, sign-in, password, error screens and the organisation registration open.
std::optional<QString> authSessionRedirect(const QString &path, std::optional<bool> mustChangePassword,
                                           std::optional<bool> hasSession);

} // namespace kelmor
