/*
 * Checks that the path names a file, then awaits the share sink and returns its outcome unchanged.
 */
#include "features/excel/data/excel_file_share_service.h"

#include "core/platform/share_sink.h"
#include "features/directories/domain/directory_argument_error.h"

#include <QFileInfo>

namespace kelmor {

QCoro::Task<ShareOutcome> ExcelFileShareService::share(QString path) const
{
    // isFile() is false for a folder too, so a directory path is refused like a missing file.
    if (!QFileInfo(path).isFile())
        throw InvalidArgumentError(QStringLiteral("path"), QStringLiteral("Excel file not found"), path);
    auto sharing = m_sink.share(SharedFile{path, QString::fromLatin1(kMimeType), QString()});
    co_return co_await std::move(sharing);
}

} // namespace kelmor
