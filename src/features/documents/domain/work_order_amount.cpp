#include "features/documents/domain/work_order_amount.h"

#include <QRegularExpression>

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace kelmor {

double parseWorkOrderAmount(const std::optional<QString> &text)
{
    if (!text)
        return 0;
    QString compact;
    compact.reserve(text->size());
    for (const QChar c : *text) {
        if (!c.isSpace())
            compact.append(c == QLatin1Char(',') ? QLatin1Char('.') : c);
    }
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    if (!number.match(compact).hasMatch())
        return 0;
    bool ok = false;
    const double value = compact.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    return value;
}

QString formatWorkOrderAmount(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0,00");
    const bool negative = value < 0;
    // The shortest fixed-point text that reads back as the same double: rounding that
    // text matches what the user typed (1.005 is "1.005", not 1.00499999...).
    std::array<char, 1100> buffer{};
    const auto converted =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value), std::chars_format::fixed);
    const std::string digits(buffer.data(), converted.ptr);
    const auto point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
    fraction.resize(std::max<size_t>(fraction.size(), 3), '0');
    const bool roundUp = fraction[2] >= '5';
    std::string cents = whole + fraction.substr(0, 2);
    if (roundUp) {
        int i = int(cents.size()) - 1;
        while (i >= 0 && cents[size_t(i)] == '9')
            cents[size_t(i--)] = '0';
        if (i < 0)
            cents.insert(cents.begin(), '1');
        else
            ++cents[size_t(i)];
    }
    whole = cents.substr(0, cents.size() - 2);
    const std::string decimals = cents.substr(cents.size() - 2);

    QString grouped;
    const int length = int(whole.size());
    for (int i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0)
            grouped.append(QLatin1Char(' '));
        grouped.append(QLatin1Char(whole[size_t(i)]));
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + QLatin1Char(',') + QString::fromStdString(decimals);
}

QString multiplyWorkOrderAmount(const std::optional<QString> &quantity, const std::optional<QString> &unitPrice)
{
    if (!quantity || !unitPrice || quantity->trimmed().isEmpty() || unitPrice->trimmed().isEmpty())
        return QString(QLatin1String(""));
    return formatWorkOrderAmount(parseWorkOrderAmount(quantity) * parseWorkOrderAmount(unitPrice));
}

} // namespace kelmor
