#pragma once

#include <QString>

#include <optional>

namespace kelmor {

class ColumnMap;

// Russian taxpayer numbers (INN) of companies and clients: 10 digits for an organisation,
// 12 for a person. How they are kept, checked and told apart, for every writer of a
// tax-number column and every place that compares two.

// A tax number as it is kept: without the spaces and dashes that group its digits
// ("77 07 08-38-93" is kept as "7707083893"). Anything else typed in it stays, so that its
// check fails and the user is told. What the writers of companies and clients store; a
// row received from another device or the server is written as it came.
QString storedInn(const QString &typed);

// The control-digit check of a tax number of 10 or 12 digits as it is kept (`storedInn`):
// spaces and dashes do not matter, anything else but digits makes it invalid.
bool isValidInn(const QString &text);

// The digits of a tax number, whatever stands between them ("ИНН 77-07 083 893"), whatever
// their count; none when it holds no digit. What two companies are told apart by.
std::optional<QString> innDigits(const std::optional<QString> &text);

// Keeps the tax numbers that `row`, a row of `table`, gives as text (companies' `inn` and
// `registration_number`, clients' `inn`) as `storedInn` does; other columns stay.
void storeTaxNumbersIn(const QString &table, ColumnMap &row);

} // namespace kelmor
