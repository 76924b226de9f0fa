#include "features/sync/application/document_pdf_linker.h"

#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/sync/application/sync_blob_service.h"

#include <QFileInfo>
#include <QSet>

namespace kelmor {
namespace {

bool namesExistingFile(const QString &storedPath)
{
    if (storedPath.isEmpty())
        return false;
    const std::optional<QString> absolute = AppPaths::resolve(storedPath);
    return absolute && QFileInfo(*absolute).isFile();
}

int relink(SqlConnection &connection)
{
    const auto pairs = connection.query(QStringLiteral(
        "SELECT d.id AS document_id, d.pdf_path AS current_path, g.file_path AS file_path "
        "FROM documents d JOIN generated_files g ON g.document_id = d.id "
        "WHERE d.deleted_at IS NULL AND g.deleted_at IS NULL AND g.file_path IS NOT NULL AND g.file_path != '' "
        "AND g.file_type = 'pdf' ORDER BY g.updated_at DESC"));
    QSet<QString> seen;
    int linked = 0;
    for (const SqlRow &pair : pairs) {
        const QString documentId = pair.text(QStringLiteral("document_id"));
        if (seen.contains(documentId))
            continue;
        seen.insert(documentId);
        if (namesExistingFile(pair.text(QStringLiteral("current_path"))))
            continue;
        // Only a file inside the data root may become the PDF that is opened and shared.
        const std::optional<QString> file = resolveInsideRoot(pair.text(QStringLiteral("file_path")));
        if (!file || !QFileInfo(*file).isFile())
            continue;
        connection.execute(QStringLiteral("UPDATE documents SET pdf_path = ? WHERE id = ?"),
                           {AppPaths::store(*file), documentId});
        ++linked;
    }
    return linked;
}

} // namespace

QCoro::Task<int> linkPdfsFor(AppDatabase &database)
{
    return database.transaction([](SqlConnection &c) { return relink(c); });
}

} // namespace kelmor
