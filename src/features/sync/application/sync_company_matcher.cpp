/*
 * Compares companies by the digits of their tax numbers and falls back to names, with list
 * matching built on the same pairwise rule so both give consistent answers.
 */
#include "features/sync/application/sync_company_matcher.h"

namespace kelmor {

std::optional<QString> normalizeServerInn(const std::optional<QString> &text)
{
    const std::optional<QString> digits = innDigits(text);
    // An 11-digit number yields nothing here, yet isSameCompany still compares it, since that
    // works on the unfiltered digits.
    if (!digits || (digits->size() != 10 && digits->size() != 12))
        return std::nullopt;
    return digits;
}

bool isSameCompany(const std::optional<QString> &innA, const QString &nameA, const std::optional<QString> &innB,
                   const QString &nameB)
{
    const std::optional<QString> a = innDigits(innA);
    const std::optional<QString> b = innDigits(innB);
    if (a && b)
        return *a == *b;
    const QString name = nameA.trimmed();
    // Without the emptiness check, two blank names would compare equal and merge unrelated
    // companies.
    return !name.isEmpty() && name.compare(nameB.trimmed(), Qt::CaseInsensitive) == 0;
}

std::optional<CompanySummary> matchServerCompany(const QList<CompanySummary> &companies,
                                                 const std::optional<QString> &inn, const QString &name)
{
    // A match by tax number first, so that two companies of one name are told apart.
    if (const std::optional<QString> key = innDigits(inn)) {
        for (const CompanySummary &company : companies) {
            if (innDigits(company.inn) == key)
                return company;
        }
    }
    // A same-named company with a different number is still refused here; among several name
    // matches the first in list order wins.
    for (const CompanySummary &company : companies) {
        if (isSameCompany(company.inn, company.name, inn, name))
            return company;
    }
    return std::nullopt;
}

} // namespace kelmor
