#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace kelmor {

// File writes that are all or nothing: the bytes go to a temporary file beside the
// target, which replaces the target only once everything is written. A failure leaves
// the target as it was (absent, or the older file) and no temporary behind. Missing
// parent folders are created. Both return an empty string on success, else why not.
// They run on the calling thread: call them off the event loop for large files.
QString writeFileAtomically(const QString &path, const QByteArray &bytes);
QString copyFileAtomically(const QString &source, const QString &target);
// Puts `staged` in the place of `target` in one step (an existing target is replaced).
QString replaceFile(const QString &staged, const QString &target);
// Moves the file at `from` into the place of `target` in one step, as replaceFile; where
// the two lie on different volumes, copies it beside `target` first (as
// copyFileAtomically) and then removes `from`. The target's folder must exist.
QString moveFileReplacing(const QString &from, const QString &target);

// Writes to disk what the system still holds in memory of `files` (absolute paths under
// `folder`), so that files placed by renames survive a power loss as written ones do:
// on Linux one flush of the volume that holds `folder`, elsewhere each file's. Empty on
// success, else why not.
QString syncToDisk(const QString &folder, const QStringList &files);

// Reads the file at `path` in pieces of at most 1 MiB, handing each to `consume`, so a
// large file is never held whole; `consume` answers false to stop early. Empty when the
// file was read to its end or `consume` stopped it, else why the read failed.
QString readFileInPieces(const QString &path, const std::function<bool(const QByteArray &)> &consume);

} // namespace kelmor
