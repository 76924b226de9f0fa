/*
 * Supplies what the export and template writers share: an output folder that exists on return, and
 * the metadata rows, whose time is read at the call.
 */
#include "features/excel/data/excel_output.h"

#include "core/common/local_time.h"
#include "core/storage/app_paths.h"
#include "features/excel/data/xlsx_errors.h"

#include <QDir>

namespace kelmor {

QString excelFolder(const QString &name)
{
    const QString folder = QDir(AppPaths::root()).filePath(QStringLiteral("excel/") + name);
    // mkpath also succeeds when the folder is already there, so repeated exports pass.
    if (!QDir().mkpath(folder))
        throw XlsxFileError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)), folder);
    return folder;
}

QList<QStringList> workbookMetadataRows(const QString &kindKey, ExcelDataType type)
{
    return {{kindKey, excelDataTypeStorage(type)},
            {QStringLiteral("created_at"), localNow().toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
            {QStringLiteral("app_version"), QString::fromLatin1(kWorkbookAppVersion)}};
}

} // namespace kelmor
