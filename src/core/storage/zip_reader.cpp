#include "core/storage/zip_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace kelmor {
namespace {

constexpr qint64 kPieceBytes = 1 << 20;
constexpr quint16 kStored = 0;
constexpr quint16 kDeflate = 8;
constexpr quint16 kUnixHost = 3;
constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kRegular = 0100000;
constexpr quint32 kDirectory = 0040000;
constexpr quint32 kSymlink = 0120000;
constexpr quint32 kDosDirectory = 0x10;

ZipEntryInfo::Kind entryKindOf(const QuaZipFileInfo64 &info)
{
    const quint32 mode = info.externalAttr >> 16;
    if ((info.versionCreated >> 8) == kUnixHost || mode != 0) {
        switch (mode & kTypeMask) {
        case kSymlink:
            return ZipEntryInfo::Kind::Link;
        case kDirectory:
            return ZipEntryInfo::Kind::Folder;
        case kRegular:
        case 0:
            break;
        default:
            return ZipEntryInfo::Kind::Other;
        }
    }
    if (info.name.endsWith(QLatin1Char('/')) || (info.externalAttr & kDosDirectory))
        return ZipEntryInfo::Kind::Folder;
    return ZipEntryInfo::Kind::File;
}

ZipEntryInfo entryOf(const QuaZipFileInfo64 &info)
{
    ZipEntryInfo entry;
    entry.name = info.name;
    entry.kind = entryKindOf(info);
    entry.size = info.uncompressedSize;
    entry.compressedSize = info.compressedSize;
    entry.crc = info.crc;
    entry.method = info.method;
    return entry;
}

// Inflates a raw Deflate stream piece by piece, never past `limit` bytes of output.
class Inflater {
public:
    Inflater()
    {
        if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK)
            throw ZipReadError(QStringLiteral("Cannot start inflating"));
    }
    ~Inflater() { inflateEnd(&m_stream); }

    // Feeds `input`; each output piece goes to `out`. True once the stream has ended.
    bool feed(const QByteArray &input, QByteArray &buffer, const std::function<void(qint64)> &out)
    {
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
        m_stream.avail_in = uInt(input.size());
        do {
            m_stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
            m_stream.avail_out = uInt(buffer.size());
            const int rc = inflate(&m_stream, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                throw ZipReadError(QStringLiteral("Damaged compressed data"));
            const qint64 produced = buffer.size() - qint64(m_stream.avail_out);
            if (produced > 0)
                out(produced);
            if (rc == Z_STREAM_END)
                return true;
            if (rc == Z_BUF_ERROR && produced == 0)
                break;
        } while (m_stream.avail_in > 0 || m_stream.avail_out == 0);
        return false;
    }

private:
    z_stream m_stream{};
};

// The archive file read through a window of 64 KiB. The ZIP library seeks before every
// directory record and every entry's header, and a file drops its buffer at each seek,
// so an archive of many small entries cost a system call or two per record; here a
// seek into the window costs nothing. Reads as large as the window go straight through.
class WindowedFile final : public QIODevice {
public:
    explicit WindowedFile(const QString &path) : m_file(path) {}

    bool open(OpenMode mode) override
    {
        if ((mode & QIODevice::WriteOnly) || !m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            setErrorString(m_file.errorString());
            return false;
        }
        return QIODevice::open(mode | QIODevice::Unbuffered);
    }
    void close() override
    {
        m_file.close();
        m_window.clear();
        QIODevice::close();
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 start = pos();
        if (maxSize >= kWindowBytes)
            return m_file.seek(start) ? m_file.read(data, maxSize) : -1;
        qint64 done = 0;
        while (done < maxSize) {
            const qint64 at = start + done;
            if (at < m_windowStart || at >= m_windowStart + m_window.size()) {
                if (!fill(at))
                    return done > 0 ? done : -1;
                if (m_window.isEmpty())
                    break;
            }
            const qint64 piece = std::min(maxSize - done, m_windowStart + m_window.size() - at);
            std::memcpy(data + done, m_window.constData() + (at - m_windowStart), size_t(piece));
            done += piece;
        }
        return done;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    static constexpr qint64 kWindowBytes = 64 * 1024;

    bool fill(qint64 at)
    {
        m_window.resize(kWindowBytes);
        const qint64 got = m_file.seek(at) ? m_file.read(m_window.data(), kWindowBytes) : -1;
        if (got < 0) {
            m_window.clear();
            setErrorString(m_file.errorString());
            return false;
        }
        m_window.resize(got);
        m_windowStart = at;
        return true;
    }

    QFile m_file;
    QByteArray m_window;
    qint64 m_windowStart = 0;
};

} // namespace

struct ZipReader::State {
    explicit State(const QString &path) : file(path), zip(&file) {}
    WindowedFile file;
    QuaZip zip;
    QString path;
};

ZipReader::ZipReader(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw ZipReadError(QStringLiteral("No archive file at %1").arg(path));
    m_state = std::make_unique<State>(path);
    m_state->path = path;
    m_state->zip.setUtf8Enabled(true);
    if (!m_state->zip.open(QuaZip::mdUnzip))
        throw ZipReadError(QStringLiteral("Not a ZIP archive: %1").arg(path));
    const QList<QuaZipFileInfo64> infos = m_state->zip.getFileInfoList64();
    if (m_state->zip.getZipError() != UNZ_OK)
        throw ZipReadError(QStringLiteral("The ZIP directory of %1 is damaged").arg(path));
    m_entries.reserve(infos.size());
    for (const QuaZipFileInfo64 &info : infos)
        m_entries.append(entryOf(info));
}

ZipReader::~ZipReader() = default;

bool ZipReader::seek(const QString &name)
{
    const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                    [&name](const ZipEntryInfo &entry) { return entry.name == name; });
    if (found == m_entries.cend())
        return false;
    // Walked to rather than looked up, so that of two entries of one name it is the first.
    const qsizetype index = found - m_entries.cbegin();
    bool onEntry = first();
    while (onEntry && m_current < index)
        onEntry = next();
    return onEntry;
}

bool ZipReader::first()
{
    m_current = 0;
    return moved(m_state->zip.goToFirstFile());
}

bool ZipReader::next()
{
    ++m_current;
    return moved(m_state->zip.goToNextFile());
}

bool ZipReader::moved(bool onEntry)
{
    // The directory was read whole on opening, in this order: an archive whose walk
    // disagrees with it is damaged.
    if (onEntry != (m_current >= 0 && m_current < m_entries.size()))
        throw ZipReadError(QStringLiteral("The ZIP directory of %1 is damaged").arg(m_state->path));
    if (!onEntry)
        m_current = -1;
    return onEntry;
}

ZipEntryInfo ZipReader::current() const
{
    // Read once on opening: reading an entry's directory record again costs a seek, a
    // read and a date conversion, which for many small entries is most of their cost.
    if (m_current < 0 || m_current >= m_entries.size())
        throw ZipReadError(QStringLiteral("No current entry in %1").arg(m_state->path));
    return m_entries.at(m_current);
}

void ZipReader::read(const std::function<bool(const QByteArray &)> &consume)
{
    const ZipEntryInfo entry = current();
    const auto refuse = [&entry](const QString &why) -> ZipReadError {
        return ZipReadError(QStringLiteral("Entry %1: %2").arg(entry.name, why));
    };
    if (entry.kind != ZipEntryInfo::Kind::File)
        throw refuse(QStringLiteral("not a regular file"));
    if (entry.method != kStored && entry.method != kDeflate)
        throw refuse(QStringLiteral("packed by method %1").arg(entry.method));

    QuaZipFile file(&m_state->zip);
    int method = 0;
    int level = 0;
    if (!file.open(QIODevice::ReadOnly, &method, &level, true))
        throw refuse(QStringLiteral("cannot be opened (ZIP error %1)").arg(file.getZipError()));

    quint64 produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    bool stopped = false;
    const auto hand = [&](const char *data, qint64 size) {
        if (produced + quint64(size) > entry.size)
            throw refuse(QStringLiteral("unpacks to more than its declared %1 bytes").arg(entry.size));
        produced += quint64(size);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(data), uInt(size));
        if (!stopped && !consume(QByteArray(data, size)))
            stopped = true;
    };

    // Buffers no larger than the entry: a piece of 1 MiB for each of 100,000 tiny files
    // is a mapping made and dropped twice per file, which costs more than the file.
    const auto pieceFor = [](quint64 declared) { return qint64(std::clamp<quint64>(declared, 1, kPieceBytes)); };
    std::optional<Inflater> inflater;
    if (entry.method == kDeflate)
        inflater.emplace();
    QByteArray output(inflater ? pieceFor(entry.size) : 0, Qt::Uninitialized);
    const qint64 inputPiece = pieceFor(entry.compressedSize);
    bool ended = false;
    while (!stopped && !ended) {
        const QByteArray input = file.read(inputPiece);
        if (input.isEmpty()) {
            if (file.getZipError() != UNZ_OK)
                throw refuse(QStringLiteral("cannot be read (ZIP error %1)").arg(file.getZipError()));
            break;
        }
        if (!inflater) {
            hand(input.constData(), input.size());
            continue;
        }
        ended = inflater->feed(input, output, [&](qint64 size) { hand(output.constData(), size); });
    }
    file.close();
    if (stopped)
        return;
    if (inflater && !ended)
        throw refuse(QStringLiteral("compressed data end early"));
    if (produced != entry.size)
        throw refuse(QStringLiteral("unpacks to %1 bytes, %2 declared").arg(produced).arg(entry.size));
    if (quint32(crc) != entry.crc)
        throw refuse(QStringLiteral("checksum does not match"));
}

} // namespace kelmor
