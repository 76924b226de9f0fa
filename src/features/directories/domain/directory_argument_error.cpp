#include "features/directories/domain/directory_argument_error.h"

namespace kelmor {
namespace {

QString describe(const QString &argument, const QString &message, const QString &value)
{
    QString text = QStringLiteral("Invalid argument (%1): %2").arg(argument, message);
    if (!value.isNull())
        text += QStringLiteral(": \"%1\"").arg(value);
    return text;
}

} // namespace

InvalidArgumentError::InvalidArgumentError(const QString &argument, const QString &message, const QString &value)
    : std::invalid_argument(describe(argument, message, value).toStdString()), m_argument(argument), m_message(message),
      m_value(value)
{
}

} // namespace kelmor
