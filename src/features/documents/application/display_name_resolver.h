#pragma once

#include "features/documents/domain/document_display_names.h"
#include "features/documents/domain/document_record.h"

#include <QCoro/QCoroTask>

namespace kelmor {

class DirectoryRepository;

// Finds the names a document shows for its company, client and equipment, and flags the
// references that name no live row.
class DisplayNameResolver {
public:
    explicit DisplayNameResolver(DirectoryRepository &directories);

    QCoro::Task<DocumentDisplayNames> resolve(DocumentRecord document);

private:
    DirectoryRepository &m_directories;
};

} // namespace kelmor
