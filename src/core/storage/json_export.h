#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

namespace kelmor {

// "Kelmor_<prefix>_<yyyy-MM-dd_HH-mm>.json": one name per minute, so a second export of
// the same kind within a minute replaces the first.
QString jsonExportFileName(const QString &prefix, const QDateTime &time);

// Writes `document` as UTF-8 JSON with two-space indentation to
// "<data root>/<folder>/<jsonExportFileName(prefix, time)>" and returns the file's
// absolute path. The folder and its missing parents are created; the file is replaced
// only once it is written whole (writeFileAtomically). Throws std::runtime_error.
// The exports testers send (error journal, diagnostics, feedback, test result and
// rating) all go through here.
QString writeJsonExport(const QString &folder, const QString &prefix, const QDateTime &time,
                        const nlohmann::ordered_json &document);

} // namespace kelmor
