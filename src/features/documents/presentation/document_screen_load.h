#pragma once

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "features/documents/application/document_snapshot.h"
#include "features/documents/domain/document_record.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class DocumentRepository;

// What a document screen's first read gave: the data, or the key of the text to show
// in its place.
template <typename T>
struct DocumentScreenLoad {
    std::optional<T> value;
    QString errorKey;
};

// Awaits `read` for the screen `screen`: a missing document gives "recordNotFound"; any
// other failure is journalled (action "load") and gives "unexpected_error".
template <typename T>
QCoro::Task<DocumentScreenLoad<T>> loadForDocumentScreen(QCoro::Task<T> read, ErrorReporting *reporting,
                                                         QString screen)
{
    DocumentScreenLoad<T> load;
    std::optional<QString> error;
    try {
        load.value = co_await std::move(read);
    } catch (const DocumentNotFoundError &) {
        load.errorKey = QStringLiteral("recordNotFound");
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (error) {
        runDetached(reporting->logError(*error, std::nullopt, QStringLiteral("load"), screen));
        load.errorKey = QStringLiteral("unexpected_error");
    }
    co_return load;
}

// The live document `documentId`, or none when there is none or the read failed; a
// failure is journalled with `action` and `screen`.
QCoro::Task<std::optional<DocumentRecord>> readDocumentForScreen(DocumentRepository *documents,
                                                                 ErrorReporting *reporting, QString documentId,
                                                                 QString action, QString screen);

} // namespace kelmor
