#include "core/storage/zip_writer.h"

#include "core/storage/whole_write_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace kelmor {
namespace {

// Pieces smaller than this are gathered before they go to the compressor.
constexpr qsizetype kFlushBytes = 256 * 1024;
const QFile::Permissions kMode0644 =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;

} // namespace

struct ZipWriter::State {
    explicit State(const QString &target) : path(target), file(target), zip(&file) {}

    QString path;
    // Keeps the reason its first write failed: the archive reports only a number.
    WholeWriteSaveFile file;
    QuaZip zip;
    std::unique_ptr<QuaZipFile> entry;
    QByteArray buffer;
    bool committed = false;
};

ZipWriter::ZipWriter(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw ZipWriteError(QStringLiteral("Cannot create folder %1").arg(folder));
    m_state = std::make_unique<State>(path);
    // Unbuffered: the archive gathers its own pieces, and a write that fails fails at once,
    // with its reason, instead of in a flush the archive does not check.
    if (!m_state->file.open(QIODevice::WriteOnly))
        fail(m_state->file.errorString());
    // The archive commits the save file when it closes; until then the target is untouched.
    m_state->zip.setUtf8Enabled(true);
    if (!m_state->zip.open(QuaZip::mdCreate))
        fail(failureReason(m_state->zip.getZipError()));
}

ZipWriter::~ZipWriter()
{
    if (m_state->committed)
        return;
    m_state->buffer.clear();
    if (m_state->entry && m_state->entry->isOpen())
        m_state->entry->close();
    m_state->entry.reset();
    m_state->file.cancelWriting();
    if (m_state->zip.isOpen())
        m_state->zip.close(); // commits the cancelled save file: the temporary file goes
}

void ZipWriter::fail(const QString &what) const
{
    throw ZipWriteError(QStringLiteral("Cannot write %1: %2").arg(m_state->path, what));
}

QString ZipWriter::failureReason(int zipError) const
{
    // The system's reason ("No space left on device") where a write of the file failed.
    const QString reason = m_state->file.firstWriteFailure();
    return reason.isEmpty() ? QStringLiteral("ZIP error %1").arg(zipError) : reason;
}

void ZipWriter::beginEntry(const QString &name)
{
    endEntry();
    QuaZipNewInfo info(name);
    info.dateTime = QDateTime::currentDateTime();
    info.setPermissions(kMode0644);
    m_state->entry = std::make_unique<QuaZipFile>(&m_state->zip);
    if (!m_state->entry->open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION))
        fail(QStringLiteral("entry %1 (%2)").arg(name, failureReason(m_state->entry->getZipError())));
}

void ZipWriter::append(const char *data, qint64 size)
{
    if (!m_state->entry)
        fail(QStringLiteral("no entry begun"));
    if (m_state->buffer.isEmpty() && size >= kFlushBytes) {
        if (m_state->entry->write(data, size) != size)
            fail(failureReason(m_state->entry->getZipError()));
        return;
    }
    m_state->buffer.append(data, size);
    if (m_state->buffer.size() >= kFlushBytes)
        flush();
}

void ZipWriter::flush()
{
    if (m_state->buffer.isEmpty())
        return;
    if (m_state->entry->write(m_state->buffer) != m_state->buffer.size())
        fail(failureReason(m_state->entry->getZipError()));
    m_state->buffer.clear();
}

void ZipWriter::endEntry()
{
    if (!m_state->entry)
        return;
    flush();
    m_state->entry->close();
    const int error = m_state->entry->getZipError();
    m_state->entry.reset();
    if (error != ZIP_OK)
        fail(failureReason(error));
}

void ZipWriter::writeEntry(const QString &name, const QByteArray &bytes)
{
    beginEntry(name);
    append(bytes);
    endEntry();
}

void ZipWriter::commit()
{
    endEntry();
    m_state->zip.close();
    if (m_state->zip.getZipError() != ZIP_OK)
        fail(failureReason(m_state->zip.getZipError()));
    m_state->committed = true;
}

} // namespace kelmor
