/*
 * Each digest comes out as lower-case hex. The path variant opens the file and hands it to the
 * device variant, and the coroutine runs that same path variant on a pool thread.
 */
#include "core/sync/content_hash.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace kelmor {

QString sha256OfBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<QString> sha256OfFileNow(const QString &path)
{
    const QFileInfo info(path);
    // A directory also exists, so the second test is what keeps it from being opened as a file.
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return sha256OfDeviceNow(file);
}

std::optional<QString> sha256OfDeviceNow(QIODevice &device)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&device))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

// The path is taken by value, so the coroutine frame keeps its own copy while it is suspended.
QCoro::Task<std::optional<QString>> sha256OfFile(QString path)
{
    // Bound to a local: g++ 12 destroys temporaries inside a co_await expression twice.
    QFuture<std::optional<QString>> hashing = QtConcurrent::run(&sha256OfFileNow, path);
    std::optional<QString> hash = co_await hashing;
    co_return hash;
}

} // namespace kelmor
