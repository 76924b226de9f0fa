#pragma once

#include "features/directories/domain/directory_definition.h"
#include "features/documents/domain/document_display_names.h"
#include "features/documents/domain/document_record.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <optional>

namespace kelmor {

class DirectoryRepository;

// Finds the names a document shows for its company, client and equipment, and flags the
// references that name no live row.
class DisplayNameResolver {
public:
    explicit DisplayNameResolver(DirectoryRepository &directories);

    QCoro::Task<DocumentDisplayNames> resolve(DocumentRecord document);
    // The names of many documents, in their order; each company, client and machine is
    // read once however many documents name it.
    QCoro::Task<QList<DocumentDisplayNames>> resolveAll(QList<DocumentRecord> documents);

private:
    // Rows already read during one call, by table and id; a row that is not there is
    // remembered as absent.
    using Lookups = QHash<QString, std::optional<DirectoryEntity>>;

    QCoro::Task<DocumentDisplayNames> resolveWith(const DocumentRecord &document, Lookups &lookups);
    QCoro::Task<std::optional<DirectoryEntity>> lookup(QString table, QString id, Lookups &lookups);

    DirectoryRepository &m_directories;
};

} // namespace kelmor
