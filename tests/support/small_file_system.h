#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kelmor::test {

// A real file system of a few bytes that a test can fill, made without root rights: a
// child process mounts a tmpfs in a mount namespace of its own (unshare) and stays
// alive; the test reaches that file system through the child's /proc/<pid>/root. Writes
// there fail the way a full disk fails (ENOSPC). Machines that do not allow user
// namespaces cannot make one: then `unavailableReason` says why, for a QSKIP.
class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    // Empty when the file system is there, else why it could not be made.
    QString unavailableReason() const { return m_unavailable; }
    // The file system's root folder as this process sees it.
    QString path() const { return m_path; }
    QString filePath(const QString &relative) const;
    // The same folder as a process started by `startInside` sees it.
    QString insidePath() const { return m_mountPoint.path(); }
    // Starts `program` in the file system's namespace (nsenter), for code that resolves
    // the links in a path: SQLite does, and /proc/<pid>/root would lead it elsewhere.
    void startInside(QProcess &process, const QString &program, const QStringList &arguments) const;
    // Takes every free byte with one file, so that the next write of data fails; false
    // when the file system did not end up full. With `leaving` (whole pages of the file
    // system) that many bytes stay free, so that a larger write fails part way.
    bool fill(qint64 leaving = 0);

private:
    QTemporaryDir m_mountPoint;
    QProcess m_holder;
    QString m_path;
    QString m_unavailable;
};

} // namespace kelmor::test
