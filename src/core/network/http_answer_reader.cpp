/*
 * Parses one HTTP/1 answer from pieces of any size, as they arrive. take() adds the bytes to
 * m_rest and runs step(), which moves m_part from the head to a sized, chunked or open-ended body
 * and stops when it needs more bytes or the state leaves Reading. Body bytes pass through
 * appendBody() to memory or the answer device. The caller must report the connection's close with
 * takeEnd(), since an open-ended body completes only there.
 */
#include "core/network/http_answer_reader.h"

#include <QIODevice>
#include <QList>

namespace kelmor {

namespace {

constexpr qsizetype kMaxAnswerChunkLineBytes = 1024;
// Room taken for a body at once from its stated length; a longer body grows past it.
constexpr qint64 kMaxBodyReserve = 16 * 1024 * 1024;

// The last matching line gives the value, and `count` tells the caller of duplicates. `name` must
// be lower case, as only the line's side is lowered.
QByteArray answerHeaderValue(const QList<QByteArray> &lines, const QByteArray &name, int *count = nullptr)
{
    QByteArray value;
    int found = 0;
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.left(colon).trimmed().toLower() != name)
            continue;
        value = line.mid(colon + 1).trimmed();
        ++found;
    }
    if (count)
        *count = found;
    return value;
}

bool answerHasToken(const QByteArray &list, const QByteArray &token)
{
    for (const QByteArray &part : list.split(','))
        if (part.trimmed().toLower() == token)
            return true;
    return false;
}

} // namespace

HttpAnswerReader::HttpAnswerReader(bool headRequest, std::optional<qint64> maxBodyBytes, QIODevice *answerDevice)
    : m_headRequest(headRequest), m_maxBody(maxBodyBytes), m_answerDevice(answerDevice)
{
}

HttpAnswerReader::State HttpAnswerReader::take(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return m_state;
    m_started = true;
    // Most reads start with nothing held: the bytes are shared, not copied.
    if (m_rest.isEmpty())
        m_rest = bytes;
    else
        m_rest.append(bytes);
    if (m_state != State::Reading)
        return m_state;
    return step();
}

HttpAnswerReader::State HttpAnswerReader::takeEnd()
{
    // A closed connection cannot carry another request, even when the answer was already complete.
    m_keepAlive = false;
    if (m_state != State::Reading)
        return m_state;
    if (m_part == Part::BodyToEnd) {
        m_state = State::Complete;
        return m_state;
    }
    return fail(m_started ? QStringLiteral("the connection closed in the middle of the answer")
                          : QStringLiteral("the connection closed without an answer"));
}

HttpAnswerReader::State HttpAnswerReader::fail(const QString &why)
{
    m_state = State::Failed;
    m_keepAlive = false;
    m_failure = why;
    return m_state;
}

HttpAnswerReader::State HttpAnswerReader::tooLong()
{
    m_tooLarge = true;
    return fail(QStringLiteral("the answer is longer than %1 bytes").arg(m_maxBody.value_or(0)));
}

HttpAnswerReader::State HttpAnswerReader::appendBody(QByteArrayView bytes)
{
    // Checked before anything is stored, so no byte past the cap reaches memory or the device.
    // With a cap of 10 and 8 bytes taken, a piece of 2 passes and one of 3 fails.
    if (m_maxBody && m_bodyBytes + bytes.size() > *m_maxBody)
        return tooLong();
    m_bodyBytes += bytes.size();
    if (!m_toDevice) {
        m_body.append(bytes);
        return m_state;
    }
    // A short write counts as a failure too, since the remaining bytes would be lost.
    if (m_answerDevice->write(bytes.data(), bytes.size()) != bytes.size()) {
        m_deviceFailed = true;
        return fail(QStringLiteral("the answer could not be written: %1").arg(m_answerDevice->errorString()));
    }
    return m_state;
}

// Reads a complete head from the bytes held; false while it is incomplete or after a failure.
bool HttpAnswerReader::readHead()
{
    const qsizetype end = m_rest.indexOf("\r\n\r\n");
    if (end < 0) {
        // Bounds what is held while the blank line that ends the head has not come.
        if (m_rest.size() > kMaxHeadBytes)
            fail(QStringLiteral("the answer's head is longer than %1 bytes").arg(kMaxHeadBytes));
        return false;
    }
    if (end > kMaxHeadBytes) {
        fail(QStringLiteral("the answer's head is longer than %1 bytes").arg(kMaxHeadBytes));
        return false;
    }
    // Splitting at '\n' leaves a '\r' on the lines, which trimmed() removes below. What stays in
    // m_rest after the removal is the start of the body or of the next head.
    const QList<QByteArray> lines = m_rest.left(end).split('\n');
    m_rest.remove(0, end + 4);
    QList<QByteArray> headers;
    for (qsizetype i = 1; i < lines.size(); ++i)
        headers.append(lines.at(i).trimmed());

    const QList<QByteArray> statusParts = lines.first().trimmed().split(' ');
    bool numeric = false;
    const int status = statusParts.size() >= 2 ? statusParts.at(1).toInt(&numeric) : 0;
    const QByteArray version = statusParts.first();
    if (!version.startsWith("HTTP/1.") || !numeric || status < 100 || status > 999) {
        fail(QStringLiteral("the answer does not start with an HTTP/1 status line"));
        return false;
    }
    if (status < 200) {
        if (status == 101) {
            fail(QStringLiteral("the server switched protocols"));
            return false;
        }
        // m_part is still Head, so step() reads the next head: a 100 followed by a 200 ends with
        // status 200.
        return true; // an interim answer: the real one follows
    }
    m_status = status;
    // The body of any other status stays in memory, even when there is an answer device.
    m_toDevice = m_answerDevice && status <= 299;

    const QByteArray connection = answerHeaderValue(headers, "connection");
    // HTTP/1.1 keeps the connection unless told "close"; other versions keep it only when told
    // "keep-alive".
    m_keepAlive = version == "HTTP/1.1" ? !answerHasToken(connection, "close") : answerHasToken(connection, "keep-alive");
    // These answers have no body, whatever length their headers state. Reading on would wait for
    // bytes that do not come.
    if (m_headRequest || status == 204 || status == 304) {
        m_state = State::Complete;
        return false;
    }
    // Looked at before the length, so chunked framing wins when an answer has both headers.
    const QByteArray coding = answerHeaderValue(headers, "transfer-encoding");
    if (!coding.isEmpty()) {
        if (coding.toLower() != "chunked") {
            fail(QStringLiteral("unsupported transfer coding \"%1\"").arg(QString::fromLatin1(coding)));
            return false;
        }
        m_part = Part::ChunkSize;
        return true;
    }
    int lengths = 0;
    const QByteArray length = answerHeaderValue(headers, "content-length", &lengths);
    // With neither chunks nor a length, only the close marks the end of the body, so the
    // connection cannot be kept.
    if (lengths == 0) {
        m_part = Part::BodyToEnd;
        m_keepAlive = false;
        return true;
    }
    bool valid = false;
    const qint64 size = length.toLongLong(&valid);
    // Repeated lengths are refused even when they are equal.
    if (lengths > 1 || !valid || size < 0) {
        fail(QStringLiteral("the answer's length is not readable"));
        return false;
    }
    if (m_maxBody && size > *m_maxBody) {
        tooLong();
        return false;
    }
    // Must finish here: step() returns on an empty m_rest before it looks at m_left, so a body of
    // zero bytes would never complete.
    if (size == 0) {
        m_state = State::Complete;
        return false;
    }
    // One block for the whole body instead of one grown copy after another.
    if (!m_toDevice)
        m_body.reserve(qsizetype(qMin(size, kMaxBodyReserve)));
    m_left = size;
    m_part = Part::SizedBody;
    return true;
}

HttpAnswerReader::State HttpAnswerReader::step()
{
    while (m_state == State::Reading) {
        switch (m_part) {
        case Part::Head:
            // False covers an incomplete head, a failure and an answer without a body; m_state
            // tells them apart.
            if (!readHead())
                return m_state;
            break;
        case Part::SizedBody:
        case Part::ChunkData: {
            if (m_rest.isEmpty())
                return m_state;
            // Takes no more than the current body or chunk. With m_left at 5 and
            // "hello\r\n0\r\n\r\n" held, 5 bytes are used; ChunkEnd then removes the line end, the
            // size 0 leads to Trailer, and the empty line there completes the answer.
            const qsizetype used = qsizetype(qMin<qint64>(m_left, m_rest.size()));
            if (appendBody(QByteArrayView(m_rest).first(used)) != State::Reading)
                return m_state;
            // An emptied m_rest lets the next take() share its bytes instead of appending them.
            if (used == m_rest.size())
                m_rest.clear();
            else
                m_rest.remove(0, used);
            m_left -= used;
            if (m_left > 0)
                return m_state;
            if (m_part == Part::SizedBody)
                m_state = State::Complete;
            else
                m_part = Part::ChunkEnd;
            break;
        }
        case Part::ChunkSize: {
            const qsizetype end = m_rest.indexOf("\r\n");
            if (end < 0) {
                if (m_rest.size() > kMaxAnswerChunkLineBytes)
                    return fail(QStringLiteral("a chunk's size line is too long"));
                return m_state;
            }
            QByteArray line = m_rest.left(end);
            m_rest.remove(0, end + 2);
            // Anything after ';' is dropped before the hexadecimal size is read: "1a;x=y" gives
            // 26.
            const qsizetype extension = line.indexOf(';');
            if (extension >= 0)
                line.truncate(extension);
            bool valid = false;
            const qint64 size = line.trimmed().toLongLong(&valid, 16);
            if (!valid || size < 0)
                return fail(QStringLiteral("a chunk's size is not readable"));
            if (size == 0) {
                m_part = Part::Trailer;
                break;
            }
            if (m_maxBody && m_bodyBytes + size > *m_maxBody)
                return tooLong();
            m_left = size;
            m_part = Part::ChunkData;
            break;
        }
        case Part::ChunkEnd:
            // The two bytes of the line end may arrive in separate reads.
            if (m_rest.size() < 2)
                return m_state;
            if (!m_rest.startsWith("\r\n"))
                return fail(QStringLiteral("a chunk does not end where its size says"));
            m_rest.remove(0, 2);
            m_part = Part::ChunkSize;
            break;
        case Part::Trailer: {
            const qsizetype end = m_rest.indexOf("\r\n");
            if (end < 0) {
                if (m_rest.size() > kMaxHeadBytes)
                    return fail(QStringLiteral("the answer's trailer is too long"));
                return m_state;
            }
            m_rest.remove(0, end + 2);
            // Trailer lines are discarded one by one; the empty line ends the answer.
            if (end == 0)
                m_state = State::Complete;
            break;
        }
        case Part::BodyToEnd:
            if (appendBody(m_rest) == State::Reading)
                m_rest.clear();
            // Returns instead of looping: the state stays Reading until takeEnd(), so another pass
            // would spin without new bytes.
            return m_state;
        }
    }
    return m_state;
}

} // namespace kelmor
