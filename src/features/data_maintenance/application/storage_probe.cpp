#include "features/data_maintenance/application/storage_probe.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kelmor {
namespace {

bool syncProbeToDisk(QFile &file)
{
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

} // namespace

bool probeStorageWritable(const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    bool written = false;
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        written = file.write("ok", 2) == 2 && file.flush() && syncProbeToDisk(file);
        file.close();
    }
    // Removed also after a failed write, so that no half-written probe stays.
    const bool removed = QFile::remove(path) || !QFile::exists(path);
    return written && removed;
}

} // namespace kelmor
