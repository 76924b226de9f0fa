#pragma once

#include <QString>

#include <optional>

namespace kelmor {

// Reads a money or quantity text as typed: every white-space character (no-break and
// narrow no-break spaces too) is dropped and "," counts as the decimal point. Absent,
// unreadable or non-finite text gives 0.
double parseWorkOrderAmount(const std::optional<QString> &text);

// "1 234 567,89": two decimals, groups of three separated by a blank, "," before the
// decimals. Rounding works on the shortest decimal form of the value, an exact half
// away from zero (0.125 gives "0,13", 1.005 gives "1,01"); a negative value keeps its
// sign even when it rounds to zero ("-0,00"). Non-finite values give "0,00".
QString formatWorkOrderAmount(double value);

// The formatted product of two amount texts; empty when either is absent or blank.
QString multiplyWorkOrderAmount(const std::optional<QString> &quantity, const std::optional<QString> &unitPrice);

} // namespace kelmor
