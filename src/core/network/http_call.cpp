#include "core/network/http_call.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace kelmor {

QNetworkAccessManager &processNetworkAccess()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

HttpTimeoutError::HttpTimeoutError(std::chrono::milliseconds limit)
    : std::runtime_error(QStringLiteral("Request timed out after %1 ms").arg(limit.count()).toStdString())
{
}

HttpTransportError::HttpTransportError(int networkError, const QString &text)
    : std::runtime_error(QStringLiteral("Network error %1: %2").arg(networkError).arg(text).toStdString()),
      m_networkError(networkError)
{
}

HttpAnswerTooLargeError::HttpAnswerTooLargeError(qint64 limit)
    : std::runtime_error(QStringLiteral("Answer exceeds %1 bytes").arg(limit).toStdString())
{
}

namespace {

// Whether the reply carries an HTTP answer. Qt reports every refusal as an error of the
// reply: most 4xx and 5xx as content and server errors, but 400 as
// ProtocolInvalidOperationError, beside the protocol failures that lose the answer.
bool carriesAnswer(const QNetworkReply &reply)
{
    const int error = int(reply.error());
    if (error == QNetworkReply::ProtocolInvalidOperationError)
        return true;
    // Connection, proxy and protocol errors lose the answer even after its status line
    // arrived; content and server errors are answers.
    return !((error > 0 && error < 200) || (error >= 300 && error < 400));
}

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};

QNetworkReply *startReply(const HttpRequest &request)
{
    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    QNetworkAccessManager &manager = processNetworkAccess();
    if (request.method == "GET")
        return manager.get(networkRequest);
    if (request.method == "HEAD")
        return manager.head(networkRequest);
    if (request.method == "PUT")
        return manager.put(networkRequest, request.body);
    if (request.method == "POST")
        return manager.post(networkRequest, request.body);
    return manager.sendCustomRequest(networkRequest, request.method, request.body);
}

} // namespace

QCoro::Task<HttpResponse> sendHttpRequest(HttpRequest request)
{
    if (request.bodyDevice || request.answerDevice)
        throw std::invalid_argument("Body and answer devices are for direct calls only");
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(startReply(request));
    // The limit covers the whole call: a timer aborts the reply (a transfer time-out
    // would only limit the pauses between bytes).
    auto timedOut = std::make_shared<bool>(false);
    QTimer timer;
    timer.setSingleShot(true);
    QNetworkReply *raw = reply.get();
    QObject::connect(&timer, &QTimer::timeout, raw, [raw, timedOut] {
        *timedOut = true;
        raw->abort();
    });
    timer.start(request.timeout);
    auto tooLarge = std::make_shared<bool>(false);
    if (request.maxAnswerBytes) {
        const qint64 limit = *request.maxAnswerBytes;
        const auto refuse = [raw, tooLarge] {
            if (*tooLarge)
                return;
            *tooLarge = true;
            raw->abort();
        };
        // The announced length stops a long answer before it arrives; the bytes held stop
        // one that announces nothing (or less than it sends).
        QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, limit, refuse] {
            const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > limit)
                refuse();
        });
        QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, limit, refuse] {
            if (raw->bytesAvailable() > limit)
                refuse();
        });
    }
    if (!raw->isFinished()) {
        QNetworkReply *finished = co_await raw;
        Q_UNUSED(finished);
    }
    timer.stop();
    if (*tooLarge)
        throw HttpAnswerTooLargeError(*request.maxAnswerBytes);
    if (*timedOut)
        throw HttpTimeoutError(request.timeout);
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!carriesAnswer(*raw) || !status.isValid())
        throw HttpTransportError(int(raw->error()), raw->errorString());
    HttpResponse response;
    response.status = status.toInt();
    response.body = raw->readAll();
    if (request.maxAnswerBytes && response.body.size() > *request.maxAnswerBytes)
        throw HttpAnswerTooLargeError(*request.maxAnswerBytes);
    co_return response;
}

} // namespace kelmor
