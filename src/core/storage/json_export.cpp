#include "core/storage/json_export.h"

#include "core/storage/app_paths.h"
#include "core/storage/file_writes.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace kelmor {

QString jsonExportFileName(const QString &prefix, const QDateTime &time)
{
    return QStringLiteral("Kelmor_%1_%2.json").arg(prefix, time.toString(QStringLiteral("yyyy-MM-dd_HH-mm")));
}

QString writeJsonExport(const QString &folder, const QString &prefix, const QDateTime &time,
                        const nlohmann::ordered_json &document)
{
    const QString path = QDir(QDir(AppPaths::root()).filePath(folder)).filePath(jsonExportFileName(prefix, time));
    // Invalid UTF-8 in a stored text is written as U+FFFD rather than failing the export.
    const std::string text = document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (const QString error = writeFileAtomically(path, QByteArray::fromStdString(text)); !error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return QFileInfo(path).absoluteFilePath();
}

} // namespace kelmor
