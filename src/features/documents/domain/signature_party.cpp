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

QString signaturePartyLabel(const Translate &translate, const QString &side)
{
    if (isExecutorParty(side))
        return translate(QStringLiteral("party_company"));
    if (isCustomerParty(side))
        return translate(QStringLiteral("party_customer"));
    if (side == QLatin1String("owner"))
        return translate(QStringLiteral("owner_signature"));
    return side;
}

bool isExecutorParty(const QString &side)
{
    return normalizeSignatureParty(side) == QLatin1String("executor");
}

bool isCustomerParty(const QString &side)
{
    return normalizeSignatureParty(side) == QLatin1String("customer");
}

} // namespace kelmor
