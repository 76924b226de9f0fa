/*
 * Reads one document for a screen and turns a failed read into an empty result and a journal
 * entry, so the awaiting caller gets no exception from it.
 */
#include "features/documents/presentation/document_screen_load.h"

#include "features/documents/data/document_repository.h"

namespace kelmor {

QCoro::Task<std::optional<DocumentRecord>> readDocumentForScreen(DocumentRepository *documents,
                                                                 ErrorReporting *reporting, QString documentId,
                                                                 QString action, QString screen)
{
    std::optional<DocumentRecord> document;
    std::optional<QString> error;
    try {
        auto read = documents->byId(documentId);
        document = co_await std::move(read);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    // Runs detached: the caller gets its empty result without awaiting the journal.
    if (error)
        runDetached(reporting->logError(*error, std::nullopt, action, screen));
    co_return document;
}

} // namespace kelmor
