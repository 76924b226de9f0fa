/*
 * Strips the grouping from tax numbers before they are stored and checks their control digits.
 * Storing does not check: an invalid number is kept too, without its blanks and dashes.
 */
#include "core/database/tax_numbers.h"

#include "core/database/column_map.h"

#include <QList>

#include <algorithm>

namespace kelmor {
namespace {

// What people group the digits of a tax number with: blanks of any kind and dashes.
bool groupsInnDigits(QChar c)
{
    return c.isSpace() || c.category() == QChar::Punctuation_Dash;
}

bool isAsciiDigit(QChar c)
{
    // QChar::isDigit() would accept digits of other scripts, for which subtracting '0' gives no
    // digit value.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int innDigitAt(const QString &digits, qsizetype index)
{
    return digits.at(index).unicode() - '0';
}

// Sum of digit × weight, modulo 11, then modulo 10.
int innControlDigit(const QString &digits, const QList<int> &weights)
{
    int sum = 0;
    for (qsizetype i = 0; i < weights.size(); ++i)
        sum += innDigitAt(digits, i) * weights.at(i);
    // Modulo 11 can leave 10, which the second modulo turns into 0.
    return sum % 11 % 10;
}

bool holdsTaxNumber(const QString &table, const QString &column)
{
    if (table == QLatin1String("clients"))
        return column == QLatin1String("inn");
    if (table == QLatin1String("companies"))
        return column == QLatin1String("inn") || column == QLatin1String("registration_number");
    return false;
}

} // namespace

QString storedInn(const QString &typed)
{
    QString kept = typed;
    // Leaves the text shared when there is nothing to drop.
    kept.removeIf(groupsInnDigits);
    return kept;
}

bool isValidInn(const QString &text)
{
    const QString digits = storedInn(text);
    if (digits.isEmpty() || !std::all_of(digits.cbegin(), digits.cend(), isAsciiDigit))
        return false;
    // For 1234567894 the sum is 279, 279 % 11 is 4, and the last digit is 4.
    if (digits.size() == 10)
        return innDigitAt(digits, 9) == innControlDigit(digits, {2, 4, 10, 3, 5, 9, 4, 6, 8});
    if (digits.size() == 12) {
        // The second sum takes in the eleventh digit, the first control digit, so both must match.
        return innDigitAt(digits, 10) == innControlDigit(digits, {7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) &&
               innDigitAt(digits, 11) == innControlDigit(digits, {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
    }
    return false;
}

// Unlike storedInn(), drops everything but digits: "No. 77-01" gives "7701". Text without digits
// gives no value, and the length is not checked.
std::optional<QString> innDigits(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString digits;
    for (const QChar c : *text) {
        if (isAsciiDigit(c))
            digits.append(c);
    }
    if (digits.isEmpty())
        return std::nullopt;
    return digits;
}

void storeTaxNumbersIn(const QString &table, ColumnMap &row)
{
    for (const QString &column : row.columns()) {
        const QVariant value = row.value(column);
        // Only text is rewritten; a NULL or a number stays as it is.
        if (holdsTaxNumber(table, column) && value.typeId() == QMetaType::QString)
            row.set(column, storedInn(value.toString()));
    }
}

} // namespace kelmor
