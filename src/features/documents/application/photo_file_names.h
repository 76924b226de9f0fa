#pragma once

#include <QString>

namespace kelmor {

// Names of the files the application makes from ids and picked files.
namespace photo_file_names {

// Every character outside A-Z, a-z, 0-9, "_", "." and "-" becomes "_". The result can
// still be "." or ".."; callers that make a folder of it check it as a path segment.
QString safeSegment(const QString &value);
// The extension of `path` with its dot, lower-cased, when it has 2..8 characters with
// the dot; ".jpg" otherwise (also for no extension or a name that is only ".ext").
QString safeExtension(const QString &path);

} // namespace photo_file_names
} // namespace kelmor
