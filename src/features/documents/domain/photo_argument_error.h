#pragma once

#include <QString>

#include <stdexcept>

namespace kelmor {

// A bad argument to a photo or annotation operation: names the argument, carries the
// message ("File not found", "Photo not found", "Invalid image") and the offending value.
class PhotoArgumentError : public std::invalid_argument {
public:
    PhotoArgumentError(QString argument, const QString &message, QString value = {})
        : std::invalid_argument(message.toStdString()), m_argument(std::move(argument)), m_value(std::move(value))
    {
    }
    QString argument() const { return m_argument; }
    QString message() const { return QString::fromStdString(what()); }
    QString value() const { return m_value; }

private:
    QString m_argument;
    QString m_value;
};

} // namespace kelmor
