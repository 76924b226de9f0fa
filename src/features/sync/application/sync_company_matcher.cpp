#include "features/sync/application/sync_company_matcher.h"

namespace kelmor {
namespace {

bool allDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

int digitAt(const QString &digits, qsizetype index) { return digits.at(index).unicode() - '0'; }

} // namespace

int innControlDigit(const QString &digits, const QList<int> &weights)
{
    int sum = 0;
    for (qsizetype i = 0; i < weights.size(); ++i)
        sum += digitAt(digits, i) * weights.at(i);
    return sum % 11 % 10;
}

bool isValidInn(const QString &text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || !allDigits(digits))
        return false;
    if (digits.size() == 10)
        return digitAt(digits, 9) == innControlDigit(digits, {2, 4, 10, 3, 5, 9, 4, 6, 8});
    if (digits.size() == 12) {
        return digitAt(digits, 10) == innControlDigit(digits, {7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) &&
               digitAt(digits, 11) == innControlDigit(digits, {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
    }
    return false;
}

std::optional<QString> innDigits(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString digits;
    for (const QChar c : *text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    if (digits.isEmpty())
        return std::nullopt;
    return digits;
}

std::optional<QString> normalizeServerInn(const std::optional<QString> &text)
{
    const std::optional<QString> digits = innDigits(text);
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
    for (const CompanySummary &company : companies) {
        if (isSameCompany(company.inn, company.name, inn, name))
            return company;
    }
    return std::nullopt;
}

} // namespace kelmor
