#pragma once

#include "core/database/sql_connection.h"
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
    // The names of one document inside the caller's closure on the database worker.
    static DocumentDisplayNames resolveIn(SqlConnection &connection, const DocumentRecord &document);

private:
    // Rows already read during one call, by table and id; a row that is not there is
    // remembered as absent.
    using Lookups = QHash<QString, std::optional<DirectoryEntity>>;

    // The rows a document names: its company, its customer (else its client) and its machine.
    struct NamedRows {
        std::optional<DirectoryEntity> company;
        std::optional<DirectoryEntity> client;
        std::optional<DirectoryEntity> equipment;
    };
    static DocumentDisplayNames namesFrom(const DocumentRecord &document, const NamedRows &rows);

    QCoro::Task<DocumentDisplayNames> resolveWith(const DocumentRecord &document, Lookups &lookups);
    QCoro::Task<std::optional<DirectoryEntity>> lookup(QString table, QString id, Lookups &lookups);

    DirectoryRepository &m_directories;
};

} // namespace kelmor
