#include "features/sync/application/document_pdf_linker.h"

#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/sync/application/sync_blob_service.h"

#include <QFileInfo>
#include <QHash>

#include <vector>

namespace kelmor {
namespace {

bool namesExistingFile(const QString &storedPath)
{
    if (storedPath.isEmpty())
        return false;
    const std::optional<QString> absolute = AppPaths::resolve(storedPath);
    return absolute && QFileInfo(*absolute).isFile();
}

struct GeneratedPdf {
    QString path;
    QString hash;
    bool actual = false;
};

struct LinkedDocument {
    QString currentPath;
    std::vector<GeneratedPdf> pdfs; // newest first, the actual ones before the others
};

// Whether the document's linked file holds other bytes than `newest`: known only when
// the linked path is one of the document's generated files with a recorded hash.
bool linksOtherBytes(const LinkedDocument &document, const GeneratedPdf &newest)
{
    if (!newest.actual || newest.hash.isEmpty() || document.currentPath == newest.path)
        return false;
    bool other = false;
    for (const GeneratedPdf &pdf : document.pdfs) {
        if (pdf.path != document.currentPath || pdf.hash.isEmpty())
            continue;
        if (pdf.hash == newest.hash)
            return false;
        other = true;
    }
    return other;
}

int relink(SqlConnection &connection)
{
    const auto rows = connection.query(QStringLiteral(
        "SELECT d.id AS document_id, d.pdf_path AS current_path, g.file_path AS file_path, "
        "g.content_hash AS content_hash, g.is_actual AS is_actual "
        "FROM documents d JOIN generated_files g ON g.document_id = d.id "
        "WHERE d.deleted_at IS NULL AND g.deleted_at IS NULL AND g.file_path IS NOT NULL AND g.file_path != '' "
        "AND g.file_type = 'pdf' ORDER BY d.id, g.is_actual DESC, g.updated_at DESC, g.created_at DESC"));
    QList<QString> order;
    QHash<QString, LinkedDocument> documents;
    for (const SqlRow &row : rows) {
        const QString documentId = row.text(QStringLiteral("document_id"));
        auto it = documents.find(documentId);
        if (it == documents.end()) {
            order.append(documentId);
            it = documents.insert(documentId, LinkedDocument{row.text(QStringLiteral("current_path")), {}});
        }
        it->pdfs.push_back({row.text(QStringLiteral("file_path")), row.text(QStringLiteral("content_hash")),
                            row.flag(QStringLiteral("is_actual"))});
    }

    int linked = 0;
    for (const QString &documentId : order) {
        const LinkedDocument &document = *documents.constFind(documentId);
        const GeneratedPdf &newest = document.pdfs.front();
        // A linked file that is here stays, unless a newer PDF made elsewhere replaced it.
        if (namesExistingFile(document.currentPath) && !linksOtherBytes(document, newest))
            continue;
        // Only a file inside the data root may become the PDF that is opened and shared.
        const std::optional<QString> file = resolveInsideRoot(newest.path);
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
