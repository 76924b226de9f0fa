#pragma once

#include "core/database/tax_numbers.h"
#include "features/sync/domain/sync_dtos.h"

#include <QList>
#include <QString>

#include <optional>

namespace kelmor {

// The digits of a tax number as servers and users write it ("77-07 083 893"), kept only
// when there are 10 or 12 of them.
std::optional<QString> normalizeServerInn(const std::optional<QString> &text);

// The one rule for whether two companies are one, wherever companies are matched: when
// both have a tax number, its digits decide (`innDigits`, any length: two different
// numbers, a typo included, are two companies); the name (trimmed, any case) decides only
// where one side has none.
bool isSameCompany(const std::optional<QString> &innA, const QString &nameA, const std::optional<QString> &innB,
                   const QString &nameB);

// The server company that is the same company as a local profile (`isSameCompany`), one
// with the same tax number before one with the same name; none without such a company.
std::optional<CompanySummary> matchServerCompany(const QList<CompanySummary> &companies,
                                                 const std::optional<QString> &inn, const QString &name);

} // namespace kelmor
