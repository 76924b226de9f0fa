#pragma once

#include <QString>

namespace kelmor {

// Whether a file can be written in `folder`: writes "ok" to `folder/name`, flushes it
// to disk and deletes it again. False on any failure; the probe file never stays
// behind when it could be deleted. Blocks on the disk: call it off the event loop.
bool probeStorageWritable(const QString &folder, const QString &name);

} // namespace kelmor
