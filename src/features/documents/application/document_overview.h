#pragma once

#include "features/documents/domain/child_records.h"
#include "features/documents/domain/document_display_names.h"
#include "features/documents/domain/document_record.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace kelmor {

class DocumentRepository;
struct DocumentProviders;

// Everything a document's overview shows about its blocks, read at one moment.
struct DocumentOverview {
    DocumentRecord record;
    QList<Defect> defects;
    QList<InspectionStage> stages;
    QList<Signature> signatures;
    DocumentDisplayNames displayNames;
    int generalPhotoCount = 0; // photographs bound to no defect and no stage
    QHash<QString, int> defectPhotoCounts;
    QHash<QString, int> stagePhotoCounts;
};

// No live document has the id.
class DocumentNotFoundError : public std::runtime_error {
public:
    DocumentNotFoundError() : std::runtime_error("Document not found") {}
};

// Reads the document, then its defects, stages, signatures, display names, general
// photographs and the photograph counts per defect and per stage, one after another.
// Throws DocumentNotFoundError when the document is not live; read failures pass on.
QCoro::Task<DocumentOverview> loadDocumentOverview(DocumentProviders *documents, QString documentId);

// Marks the document edited (DocumentRepository::touch) only when it changed since it
// was read with `updatedAtWhenOpened`: a look at an unchanged document must not make
// its PDF outdated. Every edit already touches the document when it is written. Answers
// whether it touched; a document that is no longer live is left alone.
QCoro::Task<bool> touchIfChangedSince(DocumentRepository *documents, QString documentId, QDateTime updatedAtWhenOpened);

} // namespace kelmor
