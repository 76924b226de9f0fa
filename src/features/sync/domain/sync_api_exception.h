#pragma once

#include <QString>

#include <stdexcept>

namespace kelmor {

// An answer of the sync server that the call does not accept: its HTTP status and the
// raw body as received.
class SyncApiException : public std::runtime_error {
public:
    SyncApiException(int statusCode, QString body)
        : std::runtime_error(QStringLiteral("SyncApiException(%1): %2").arg(statusCode).arg(body).toStdString()),
          m_statusCode(statusCode), m_body(std::move(body))
    {
    }

    int statusCode() const { return m_statusCode; }
    const QString &body() const { return m_body; }

private:
    int m_statusCode;
    QString m_body;
};

// A 2xx answer whose body is not a JSON object, or lacks a required key, or holds a
// value of another type.
class SyncFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kelmor
