#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

class QIODevice;
class QNetworkAccessManager;

namespace kelmor {

// The one HTTP client of the process, created on first use and owned by the application
// object (destroying it while a reply is awaited would crash the awaiting coroutine).
QNetworkAccessManager &processNetworkAccess();

// A call that did not complete within its time limit; the reply was aborted.
class HttpTimeoutError : public std::runtime_error {
public:
    explicit HttpTimeoutError(std::chrono::milliseconds limit);
};

// A failure below HTTP: connection refused or reset, name resolution, socket errors.
class HttpTransportError : public std::runtime_error {
public:
    HttpTransportError(int networkError, const QString &text);
    // The QNetworkReply::NetworkError code.
    int networkError() const { return m_networkError; }

private:
    int m_networkError;
};

// An answer longer than the request allowed; the reply was aborted.
class HttpAnswerTooLargeError : public std::runtime_error {
public:
    explicit HttpAnswerTooLargeError(qint64 limit);
};

// A request's body device could not be read, or an answer device refused the answer's
// bytes: a failure on this side, not of the connection or the server.
class HttpDeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HttpRequest {
    QByteArray method; // "GET", "POST", "PUT", "HEAD"
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The whole call, from sending to the last byte of the answer.
    std::chrono::milliseconds timeout{90'000};
    // The most answer bytes taken in; a longer answer (or one that announces itself as
    // longer) is aborted as soon as that shows. None takes any length.
    std::optional<qint64> maxAnswerBytes;
    // Direct calls only (sendHttpRequestDirect): the body read from this open, random-access
    // device in place of `body`, from its start to its size, a piece at a time as the
    // connection takes it, so that a large file is never held whole.
    std::shared_ptr<QIODevice> bodyDevice;
    // Direct calls only: the body of a 2xx answer written to this open device as it
    // arrives, in place of HttpResponse::body. Other answers keep their body in memory.
    std::shared_ptr<QIODevice> answerDevice;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

// Sends one request and awaits the whole answer. Any HTTP status is an answer (400 too);
// only a time-out (HttpTimeoutError), a transport failure (HttpTransportError) or an
// answer above the request's size limit (HttpAnswerTooLargeError) throws.
// Redirects are not followed. A request with a body or answer device is refused
// (std::invalid_argument): those go through sendHttpRequestDirect.
QCoro::Task<HttpResponse> sendHttpRequest(HttpRequest request);

} // namespace kelmor
