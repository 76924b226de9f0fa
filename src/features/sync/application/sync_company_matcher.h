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

// The server company of a local profile: by tax number (compared in normalised form,
// else trimmed), else by name (trimmed, case-insensitive).
std::optional<CompanySummary> matchServerCompany(const QList<CompanySummary> &companies,
                                                 const std::optional<QString> &inn, const QString &name);

// The match; without one, the account's only company when it has exactly one.
std::optional<CompanySummary> resolveServerCompanyForLocalProfile(const QList<CompanySummary> &companies,
                                                                  const std::optional<QString> &inn,
                                                                  const QString &name);

} // namespace kelmor
