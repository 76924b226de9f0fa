#include "support/small_file_system.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <filesystem>

namespace kelmor::test {
namespace {

// The bytes free on the file system of `path`, asked of the file system itself: its
// mount is not in this process's table, which QStorageInfo would read.
qint64 bytesAvailable(const QString &path)
{
    std::error_code error;
    const auto space = std::filesystem::space(QFile::encodeName(path).toStdString(), error);
    return error ? -1 : qint64(space.available);
}

// Mounts the tmpfs and then only waits, holding the namespace (and so the mount) alive.
const char *const kHolderScript = "mount -t tmpfs -o size=\"$2\" kelmor-small \"$1\" && echo mounted && exec sleep infinity";

} // namespace

SmallFileSystem::SmallFileSystem(qint64 bytes)
{
    if (!m_mountPoint.isValid()) {
        m_unavailable = QStringLiteral("no temporary folder for the mount point");
        return;
    }
    m_holder.start(QStringLiteral("unshare"),
                   {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                    QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), QString::fromLatin1(kHolderScript),
                    QStringLiteral("sh"), m_mountPoint.path(), QString::number(bytes)});
    // The deadline only bounds a machine where the mount hangs; the wait ends at the
    // holder's word or its exit.
    const QDeadlineTimer deadline(60'000);
    QByteArray said;
    while (!said.contains("mounted") && m_holder.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        m_holder.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        said += m_holder.readAllStandardOutput();
    }
    if (!said.contains("mounted")) {
        m_unavailable = QStringLiteral("cannot mount a small file system in a user namespace: %1")
                            .arg(m_holder.errorString() + QLatin1Char(' ') +
                                 QString::fromLocal8Bit(m_holder.readAllStandardError()).trimmed());
        return;
    }
    const QString reached = QStringLiteral("/proc/%1/root%2").arg(m_holder.processId()).arg(m_mountPoint.path());
    QFile probe(QDir(reached).filePath(QStringLiteral(".probe")));
    if (!probe.open(QIODevice::WriteOnly) || !probe.remove()) {
        m_unavailable = QStringLiteral("the small file system is not reachable through %1").arg(reached);
        return;
    }
    m_path = reached;
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_holder.state() != QProcess::NotRunning) {
        m_holder.kill();
        m_holder.waitForFinished();
    }
}

QString SmallFileSystem::filePath(const QString &relative) const
{
    return QDir(m_path).filePath(relative);
}

void SmallFileSystem::startInside(QProcess &process, const QString &program, const QStringList &arguments) const
{
    process.start(QStringLiteral("nsenter"), QStringList{QStringLiteral("--target"),
                                                         QString::number(m_holder.processId()), QStringLiteral("--user"),
                                                         QStringLiteral("--mount"), QStringLiteral("--"), program} +
                                                 arguments);
}

bool SmallFileSystem::fill(qint64 leaving)
{
    QFile filler(filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    if (leaving > 0) {
        const qint64 available = bytesAvailable(m_path);
        if (available < leaving || filler.write(QByteArray(available - leaving, '\0')) != available - leaving)
            return false;
        filler.close();
        const qint64 left = bytesAvailable(m_path);
        return left > 0 && left <= leaving;
    }
    const QByteArray piece(64 * 1024, '\0');
    while (filler.write(piece) > 0) {
    }
    // A partly written last piece leaves a few bytes free: take them one by one.
    while (filler.write("\0", 1) == 1) {
    }
    return filler.error() != QFileDevice::NoError;
}

} // namespace kelmor::test
