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

// A company's or profile's key: the normalised tax number, else the trimmed text.
std::optional<QString> innKey(const std::optional<QString> &inn)
{
    if (std::optional<QString> normalized = normalizeServerInn(inn))
        return normalized;
    if (!inn)
        return std::nullopt;
    return inn->trimmed();
}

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

std::optional<QString> normalizeServerInn(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString digits;
    for (const QChar c : *text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    if (digits.size() != 10 && digits.size() != 12)
        return std::nullopt;
    return digits;
}

std::optional<CompanySummary> matchServerCompany(const QList<CompanySummary> &companies,
                                                 const std::optional<QString> &inn, const QString &name)
{
    const std::optional<QString> key = innKey(inn);
    if (key && !key->isEmpty()) {
        for (const CompanySummary &company : companies) {
            if (innKey(company.inn) == key)
                return company;
        }
    }
    const QString wanted = name.trimmed().toLower();
    if (!wanted.isEmpty()) {
        for (const CompanySummary &company : companies) {
            if (company.name.trimmed().toLower() == wanted)
                return company;
        }
    }
    return std::nullopt;
}

std::optional<CompanySummary> resolveServerCompanyForLocalProfile(const QList<CompanySummary> &companies,
                                                                  const std::optional<QString> &inn,
                                                                  const QString &name)
{
    if (std::optional<CompanySummary> match = matchServerCompany(companies, inn, name))
        return match;
    if (companies.size() == 1)
        return companies.first();
    return std::nullopt;
}

} // namespace kelmor
