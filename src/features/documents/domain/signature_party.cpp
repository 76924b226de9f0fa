#include "features/documents/domain/signature_party.h"

namespace kelmor {

std::optional<QString> normalizeSignatureParty(const std::optional<QString> &value)
{
    if (!value)
        return value;
    if (*value == QLatin1String("executor") || *value == QLatin1String("contractor") ||
        *value == QLatin1String("company"))
        return QStringLiteral("executor");
    if (*value == QLatin1String("customer") || *value == QLatin1String("client"))
        return QStringLiteral("customer");
    return value;
}

} // namespace kelmor
