#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;

namespace kelmor {

// Reads one HTTP/1.1 answer from the bytes of a connection as they arrive: the status
// line and headers, then a body delimited by Content-Length, by chunks, or by the end of
// the connection. Interim answers (1xx) are skipped. A body longer than the limit, or a
// head larger than kMaxHeadBytes, stops the reading. The body of a 2xx answer may go to a
// device as it arrives instead of being held.
class HttpAnswerReader {
public:
    enum class State { Reading, Complete, Failed };

    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;

    // `headRequest`: the answer has no body whatever its headers say. `answerDevice`, when
    // given, takes the body of a 2xx answer (it must outlive the reader); a write it refuses
    // stops the reading.
    HttpAnswerReader(bool headRequest, std::optional<qint64> maxBodyBytes, QIODevice *answerDevice = nullptr);

    // Takes the next bytes of the connection.
    State take(const QByteArray &bytes);
    // The connection ended: completes a body that runs to the end, fails anything else.
    State takeEnd();

    State state() const { return m_state; }
    // Whether any byte of the answer arrived.
    bool started() const { return m_started; }
    int status() const { return m_status; }
    // The body held: empty when it went to the answer device.
    const QByteArray &body() const { return m_body; }
    // After a complete answer: the connection may carry the next request.
    bool keepsConnection() const { return m_keepAlive && m_rest.isEmpty(); }
    // Failed because the body is longer than the limit.
    bool tooLarge() const { return m_tooLarge; }
    // Whether a 2xx answer's body would go to a device.
    bool writesToDevice() const { return m_answerDevice != nullptr; }
    // Failed because the answer device refused a write.
    bool deviceFailed() const { return m_deviceFailed; }
    QString failure() const { return m_failure; }

private:
    enum class Part { Head, SizedBody, ChunkSize, ChunkData, ChunkEnd, Trailer, BodyToEnd };

    State fail(const QString &why);
    State tooLong();
    bool readHead();
    State step();
    State appendBody(QByteArrayView bytes);

    bool m_headRequest;
    std::optional<qint64> m_maxBody;
    QIODevice *m_answerDevice;
    // The body goes to the answer device (a 2xx answer with a device).
    bool m_toDevice = false;
    qint64 m_bodyBytes = 0;
    State m_state = State::Reading;
    Part m_part = Part::Head;
    bool m_started = false;
    bool m_keepAlive = true;
    bool m_tooLarge = false;
    bool m_deviceFailed = false;
    int m_status = 0;
    qint64 m_left = 0;
    QByteArray m_rest;
    QByteArray m_body;
    QString m_failure;
};

} // namespace kelmor
