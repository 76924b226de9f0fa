/*
 * Maps an error text and the name of the failed operation to a localisation key. The rules run
 * from top to bottom and the first match wins, so their order decides whenever several would fit.
 */
#include "core/diagnostics/user_friendly_error_service.h"

#include <initializer_list>

namespace kelmor {
namespace {

bool containsAny(const QString &text, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles) {
        if (text.contains(QLatin1String(needle)))
            return true;
    }
    return false;
}

} // namespace

QString UserFriendlyErrorService::messageKey(const QString &error, const QString &operation) const
{
    // Lowered once, so the needles must be lower case: "ENOSPC" matches "enospc". The operation is
    // compared exactly as given.
    const QString text = error.toLower();
    const auto is = [&operation](const char *word) { return operation == QLatin1String(word); };

    // Storage comes first: whatever the operation, a full disk is what the user can fix.
    if (containsAny(text, {"no space", "not enough space", "enospc", "disk is full", "disk full", "sqlite_full"}))
        return QStringLiteral("not_enough_storage");
    // Whatever the screen was saving: the row is gone, and retrying cannot bring it back.
    if (text.contains(QLatin1String("record was deleted")))
        return QStringLiteral("record_deleted");
    if (is("backup"))
        return QStringLiteral("backup_failed");
    if (is("restore"))
        return QStringLiteral("restore_failed");
    // The text alone is enough here: "Database is locked" during "photo" gives this key, while
    // "backup" and "restore" have already returned theirs.
    if (is("database") || text.contains(QLatin1String("database")))
        return QStringLiteral("database_write_failed");
    // Opening and sharing come before the general PDF rule, which would otherwise claim any of
    // their errors that mention "pdf".
    if (is("open_pdf"))
        return QStringLiteral("pdf_open_failed");
    if (is("share_pdf"))
        return QStringLiteral("pdf_share_failed");
    if (is("pdf") || text.contains(QLatin1String("pdf")))
        return QStringLiteral("pdf_generation_failed");
    if (is("import") || text.contains(QLatin1String("excel")))
        return QStringLiteral("excel_import_failed");
    // Must precede the next rule, which matches every text containing "photo".
    if (text.contains(QLatin1String("file not found")) && text.contains(QLatin1String("photo")))
        return QStringLiteral("photo_file_missing");
    if (is("photo") || text.contains(QLatin1String("photo")))
        return QStringLiteral("photoSaveError");
    if (is("camera"))
        return QStringLiteral("cameraPermissionDenied");
    if (is("gallery"))
        return QStringLiteral("galleryPermissionDenied");
    if (is("signature"))
        return QStringLiteral("signatureSaveError");
    return QStringLiteral("unexpected_error");
}

} // namespace kelmor
