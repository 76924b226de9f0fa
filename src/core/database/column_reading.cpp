#include "core/database/column_reading.h"

#include "core/common/local_time.h"

namespace kelmor::columns {
namespace {

[[noreturn]] void wrongKind(const QString &column, const QVariant &value)
{
    throw RecordReadError(QStringLiteral("Column \"%1\" holds a value of the wrong kind (%2)")
                              .arg(column, QString::fromLatin1(value.typeName())));
}

[[noreturn]] void missing(const QString &column)
{
    throw RecordReadError(QStringLiteral("Column \"%1\" is missing").arg(column));
}

bool isIntegerType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QString> optionalText(const ColumnMap &row, const QString &column)
{
    const QVariant value = row.value(column);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        wrongKind(column, value);
    return value.toString();
}

QString requiredText(const ColumnMap &row, const QString &column)
{
    const auto text = optionalText(row, column);
    if (!text)
        missing(column);
    return *text;
}

QString textOr(const ColumnMap &row, const QString &column, const QString &fallback)
{
    return optionalText(row, column).value_or(fallback);
}

std::optional<qint64> optionalInteger(const ColumnMap &row, const QString &column)
{
    const QVariant value = row.value(column);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (!isIntegerType(value))
        wrongKind(column, value);
    return value.toLongLong();
}

qint64 requiredInteger(const ColumnMap &row, const QString &column)
{
    const auto number = optionalInteger(row, column);
    if (!number)
        missing(column);
    return *number;
}

std::optional<QDateTime> optionalTime(const ColumnMap &row, const QString &column)
{
    const auto text = optionalText(row, column);
    if (!text)
        return std::nullopt;
    const QDateTime time = parseIsoDateTime(*text);
    if (!time.isValid())
        throw RecordReadError(QStringLiteral("Column \"%1\" is not an ISO-8601 time: \"%2\"").arg(column, *text));
    return time;
}

QDateTime requiredTime(const ColumnMap &row, const QString &column)
{
    const auto time = optionalTime(row, column);
    if (!time)
        missing(column);
    return *time;
}

bool flag(const ColumnMap &row, const QString &column)
{
    const QVariant value = row.value(column);
    return isIntegerType(value) && value.toLongLong() == 1;
}

QVariant nullable(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

QVariant nullable(const std::optional<qint64> &number)
{
    return number ? QVariant(*number) : QVariant();
}

QVariant timeValue(const QDateTime &time)
{
    return toLocalIso(time);
}

QVariant timeValue(const std::optional<QDateTime> &time)
{
    return time ? QVariant(toLocalIso(*time)) : QVariant();
}

} // namespace kelmor::columns
