#pragma once

#include <QString>

#include <optional>

namespace kelmor {

// The two parties of a signature under their current names: "executor" for
// "executor", "contractor" and "company"; "customer" for "customer" and "client".
// Any other value, or none, comes back unchanged. The match is exact.
std::optional<QString> normalizeSignatureParty(const std::optional<QString> &value);

} // namespace kelmor
