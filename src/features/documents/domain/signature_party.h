#pragma once

#include "features/documents/domain/translate.h"

#include <QString>

#include <optional>

namespace kelmor {

// The two parties of a signature under their current names: "executor" for
// "executor", "contractor" and "company"; "customer" for "customer" and "client".
// Any other value, or none, comes back unchanged. The match is exact.
std::optional<QString> normalizeSignatureParty(const std::optional<QString> &value);

// The label of a stored side: "Company" for the executor's names, "Customer" for the
// customer's, "Owner signature" for "owner", any other value as it stands.
QString signaturePartyLabel(const Translate &translate, const QString &side);

// Whether a stored side names the executing company or the customer.
bool isExecutorParty(const QString &side);
bool isCustomerParty(const QString &side);

} // namespace kelmor
