#include "core/storage/file_writes.h"

#include "core/common/step_probe.h"
#include "core/storage/file_faults.h"
#include "core/storage/whole_write_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_WIN)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelmor {
namespace {

// Large files are streamed in pieces of this size, never held whole.
constexpr qint64 kChunkSize = 1 << 20;

qint64 allowedByFaults(qint64 written, qint64 wanted)
{
    const FileFaults *faults = FileFaults::installed();
    return faults ? faults->allowedBytes(written, wanted) : wanted;
}

// Writes `size` bytes at `data`, counting `written` across calls; false when the
// file system (or an installed fault) took fewer.
bool writePiece(WholeWriteSaveFile &file, const char *data, qint64 size, qint64 &written, QString &error)
{
    const qint64 allowed = allowedByFaults(written, size);
    const qint64 took = allowed > 0 ? file.write(data, allowed) : 0;
    if (took > 0)
        written += took;
    if (took == size)
        return true;
    if (took == allowed)
        error = QStringLiteral("No space left on device");
    else
        error = file.firstWriteFailure().isEmpty() ? file.errorString() : file.firstWriteFailure();
    return false;
}

QString openTarget(WholeWriteSaveFile &file)
{
    const QString folder = QFileInfo(file.fileName()).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("Cannot create folder %1").arg(folder);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString());
    return {};
}

QString finish(WholeWriteSaveFile &file, QString error)
{
    if (!error.isEmpty()) {
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return QStringLiteral("Cannot write %1: %2").arg(file.fileName(), error);
    }
    if (!file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString());
    return {};
}

} // namespace

qint64 FileFaults::allowedBytes(qint64 written, qint64 wanted) const
{
    const qint64 limit = m_writeLimit.load();
    if (limit < 0)
        return wanted;
    return std::clamp<qint64>(limit - written, 0, wanted);
}

QString writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    WholeWriteSaveFile file(path);
    if (const QString error = openTarget(file); !error.isEmpty())
        return error;
    QString error;
    qint64 written = 0;
    for (qint64 offset = 0; offset < bytes.size() && error.isEmpty(); offset += kChunkSize) {
        const qint64 size = std::min(kChunkSize, qint64(bytes.size()) - offset);
        writePiece(file, bytes.constData() + offset, size, written, error);
    }
    return finish(file, error);
}

QString readFileInPieces(const QString &path, const std::function<bool(const QByteArray &)> &consume)
{
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read %1: %2").arg(path, input.errorString());
    const FileFaults *faults = FileFaults::installed();
    qint64 read = 0;
    QByteArray piece;
    for (;;) {
        if (faults && faults->readFails(read))
            return QStringLiteral("Cannot read %1: Input/output error").arg(path);
        piece = input.read(kChunkSize);
        if (piece.isEmpty()) {
            if (input.error() != QFileDevice::NoError)
                return QStringLiteral("Cannot read %1: %2").arg(path, input.errorString());
            return {};
        }
        read += piece.size();
        if (!consume(piece))
            return {};
    }
}

QString copyFileAtomically(const QString &source, const QString &target)
{
    {
        QFile input(source);
        if (!input.open(QIODevice::ReadOnly))
            return QStringLiteral("Cannot read %1: %2").arg(source, input.errorString());
    }
    WholeWriteSaveFile file(target);
    if (const QString error = openTarget(file); !error.isEmpty())
        return error;
    QString error;
    qint64 written = 0;
    const QString readError = readFileInPieces(source, [&](const QByteArray &piece) {
        return writePiece(file, piece.constData(), piece.size(), written, error);
    });
    if (error.isEmpty())
        error = readError;
    StepProbe::reach("copy: written under a temporary name");
    return finish(file, error);
}

namespace {

std::error_code renameOver(const QString &from, const QString &target)
{
    if (FileFaults *faults = FileFaults::installed(); faults && faults->replacementFails())
        return std::make_error_code(std::errc::permission_denied);
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(target).toStdString(), error);
    return error;
}

QString replaceError(const QString &target, const std::error_code &error)
{
    return QStringLiteral("Cannot replace %1: %2").arg(target, QString::fromStdString(error.message()));
}

// Opens `path` for writing out its data; -1 when it cannot be opened.
int openToSync(const QString &path, bool folder)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(folder);
    return _wopen(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), _O_RDWR | _O_BINARY);
#else
    return ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
#endif
}

// Writes out the file or, with `volume`, the whole volume `fd` lies on (Linux), and
// closes `fd`; errno tells why when it fails.
bool syncAndClose(int fd, bool volume)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(volume);
    const bool synced = _commit(fd) == 0;
    const int why = errno;
    _close(fd);
#elif defined(Q_OS_LINUX)
    const bool synced = (volume ? ::syncfs(fd) : ::fsync(fd)) == 0;
    const int why = errno;
    ::close(fd);
#else
    Q_UNUSED(volume);
    const bool synced = ::fsync(fd) == 0;
    const int why = errno;
    ::close(fd);
#endif
    errno = why;
    return synced;
}

} // namespace

QString replaceFile(const QString &staged, const QString &target)
{
    if (const std::error_code error = renameOver(staged, target))
        return replaceError(target, error);
    return {};
}

QString moveFileReplacing(const QString &from, const QString &target)
{
    const std::error_code error = renameOver(from, target);
    if (!error)
        return {};
    if (error != std::errc::cross_device_link)
        return replaceError(target, error);
    if (QString copyError = copyFileAtomically(from, target); !copyError.isEmpty())
        return copyError;
    QFile::remove(from);
    return {};
}

QString syncToDisk(const QString &folder, const QStringList &files)
{
#if defined(Q_OS_LINUX)
    // One flush of the volume costs what the dirty data cost, where one per file costs a
    // journal commit each.
    Q_UNUSED(files);
    const int fd = openToSync(folder, true);
    if (fd < 0 || !syncAndClose(fd, true))
        return QStringLiteral("Cannot write %1 to disk: %2").arg(folder, qt_error_string(errno));
    return {};
#else
    Q_UNUSED(folder);
    for (const QString &path : files) {
        const int fd = openToSync(path, false);
        if (fd < 0 || !syncAndClose(fd, false))
            return QStringLiteral("Cannot write %1 to disk: %2").arg(path, qt_error_string(errno));
    }
    return {};
#endif
}

} // namespace kelmor
