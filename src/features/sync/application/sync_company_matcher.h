#pragma once

#include "features/sync/domain/sync_dtos.h"

#include <QList>
#include <QString>

#include <optional>

namespace kelmor {

// The control-digit check of a Russian taxpayer number (INN) of 10 or 12 digits; blanks
// around it do not matter, anything else but digits makes it invalid.
bool isValidInn(const QString &text);

// Sum of digit × weight, modulo 11, then modulo 10.
int innControlDigit(const QString &digits, const QList<int> &weights);

// The digits of a tax number as servers and users write it ("77-07 083 893"), kept only
// when there are 10 or 12 of them.
std::optional<QString> normalizeServerInn(const std::optional<QString> &text);

// The digits of a tax number as the user typed it, whatever their count; none when it
// holds no digit. What two companies are told apart by.
std::optional<QString> innDigits(const std::optional<QString> &text);

// The one rule for whether two companies are one, wherever companies are matched: when
// both have a tax number, its digits decide (any length: two different numbers, a typo
// included, are two companies); the name (trimmed, any case) decides only where one side
// has none.
bool isSameCompany(const std::optional<QString> &innA, const QString &nameA, const std::optional<QString> &innB,
                   const QString &nameB);

// The server company that is the same company as a local profile (`isSameCompany`), one
// with the same tax number before one with the same name; none without such a company.
std::optional<CompanySummary> matchServerCompany(const QList<CompanySummary> &companies,
                                                 const std::optional<QString> &inn, const QString &name);

} // namespace kelmor
