#pragma once

#include "core/database/column_map.h"
#include "core/storage/app_paths.h"
#include "core/sync/change_recorder.h"
#include "features/documents/domain/child_records.h"
#include "features/documents/domain/document_record.h"
#include "features/documents/domain/document_status.h"
#include "features/documents/domain/document_type.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace kelmor {

class AppDatabase;

// What an edit does to a document that already has a PDF: the PDF no longer matches.
struct DocumentMutationResult {
    std::optional<DocumentStatus> status;
    std::optional<bool> pdfOutdated;

    static DocumentMutationResult none() { return {}; }
    static DocumentMutationResult changedAfterPdf() { return {DocumentStatus::ChangedAfterPdfGeneration, true}; }
};

// The files and folders that deleting a document was asked to remove but did not:
// refused because they do not lie strictly inside the data root (or the id is no safe
// folder name), or failed on the file system. The rows are deleted regardless.
struct DocumentFileRemovalReport {
    QList<RemovalResult> problems;
    bool isClean() const { return problems.isEmpty(); }
};

// What counting a live document needs, read without its other columns.
struct DocumentGlance {
    QString id;
    DocumentStatus status = DocumentStatus::Draft;
    // `pdf_path` is not NULL (an empty text counts as set).
    bool hasPdfPath = false;
    bool isPdfOutdated = false;
    // `updated_at` as stored: a time written with a zone keeps it.
    QDateTime updatedAt;
};

// Every live document at a glance, and the newest of them whole.
struct DocumentsAtGlance {
    // Most recently updated first.
    QList<DocumentGlance> documents;
    // The records of the first documents of that order, as many as were asked for.
    QList<DocumentRecord> newest;
};

// The `documents` table: numbered drafts, reads of live documents, autosave with the
// post-PDF rule, touch after child-row edits, and soft delete with all child rows and
// the document's files. Every write and its change records form one transaction.
class DocumentRepository {
public:
    using UnreadableRowHandler = std::function<void(const QString &documentId, const QString &error)>;

    explicit DocumentRepository(AppDatabase &database);

    // Called for every stored row that `list` skips because it cannot be read.
    void setUnreadableRowHandler(UnreadableRowHandler handler);
    // Told about files and folders that a committed delete failed to remove.
    void setRemovalFailureHandler(RemovalFailureHandler handler) { m_removalFailed = std::move(handler); }

    // Inserts a numbered draft and returns its id. `extraColumns` is laid over the new
    // row; each name must be a writable column of `documents` (std::invalid_argument).
    // The number's counter is taken in the same transaction as the insert, so no two
    // documents share a number and a failed creation consumes none.
    // `alsoWrite` writes the new document's first child rows in the same transaction.
    using ChildRowsWriter =
        std::function<void(SqlConnection &connection, const ChangeRecorder &recorder, const QString &documentId)>;
    QCoro::Task<QString> create(DocumentType type, std::optional<QString> companyId, ColumnMap extraColumns = {},
                                ChildRowsWriter alsoWrite = {});

    // `create` of a draft that a later `findReusableDraft` of its type may hand out again:
    // in the same transaction this device notes it as the type's reusable draft, in its
    // own settings, which never travel.
    QCoro::Task<QString> createReusableDraft(DocumentType type, std::optional<QString> companyId,
                                             ColumnMap extraColumns = {});
    // The draft of the type `createReusableDraft` made last on this device, while it is
    // still live, a draft, never edited (updated_at = created_at) and no demo document.
    // A draft received from another device, by the server or the local network, never is.
    // Nor is one that is not what a new document would be now: one of the company in use
    // `companyId` (none: of no company; a company that became another row is that row),
    // going to the organisation a new document of it goes to (the company's, else the one
    // the device works for: `mayJoinOrganisation`).
    QCoro::Task<std::optional<QString>> findReusableDraft(DocumentType type, std::optional<QString> companyId);

    // The live document; throws RecordReadError when its row cannot be read.
    QCoro::Task<std::optional<DocumentRecord>> byId(QString id);
    // The same read inside the caller's closure on the database worker.
    static std::optional<DocumentRecord> byIdIn(SqlConnection &connection, const QString &id);
    // The live PDF rows of the document's generated files, newest first, inside the
    // caller's closure on the database worker.
    static QList<GeneratedFile> pdfFilesIn(SqlConnection &connection, const QString &documentId);

    // All live documents, most recently updated first. A row that cannot be read is
    // skipped and handed to the unreadable-row handler.
    QCoro::Task<QList<DocumentRecord>> list();
    // Every live document's status, PDF state and change time, most recently updated
    // first, with the whole records of the newest `newestCount`: what an overview counts
    // and shows without reading every column of every row. Unreadable rows are skipped
    // and handed to the unreadable-row handler, as by `list`.
    QCoro::Task<DocumentsAtGlance> glance(int newestCount);

    // Stores the changed columns with a new `updated_at`; on a document that has a PDF
    // also "changed_after_pdf_generation" and the outdated flag. Column names must be
    // writable columns of `documents` (std::invalid_argument). A document that is not
    // live (deleted or missing) is left alone and no change is recorded.
    QCoro::Task<> autosave(QString id, ColumnMap changedColumns);
    // Autosave of no columns: marks the document edited after a child-row change.
    QCoro::Task<> touch(QString id);
    // The same mark, written inside the caller's transaction: a child-row write and the
    // document's mark commit together or not at all.
    static void touchIn(SqlConnection &connection, const ChangeRecorder &recorder, const QString &id);
    // Marks the document "pdf_generated" with its new PDF (`storedPdfPath` as
    // AppPaths::store gives it) at `time`, not outdated, inside the caller's transaction,
    // and records the change. Not an edit: the post-PDF rule does not apply.
    static void markPdfGeneratedIn(SqlConnection &connection, const ChangeRecorder &recorder, const QString &id,
                                   const QString &storedPdfPath, const QString &time);

    // Soft-deletes the document and, at its very time, every live child row; only the
    // document is recorded for sync, its deletion carrying theirs (`document_deletion.h`). Then
    // removes its PDF, signature images, generated files and its folders "documents/<id>"
    // and "generated/<id>" under the data root. Nothing outside the root is touched;
    // what was not removed is reported.
    QCoro::Task<DocumentFileRemovalReport> deleteDocument(QString id);

    // Column names that `create` and `autosave` accept.
    static const QStringList &writableColumns();

private:
    // Turns rows of `SELECT *` into records; a row that cannot be read goes to the handler.
    QList<DocumentRecord> readRecords(const std::vector<SqlRow> &rows) const;
    void reportUnreadable(const SqlRow &row, const RecordReadError &error) const;
    static void checkColumns(const ColumnMap &columns);
    static void applyEdit(SqlConnection &connection, const ChangeRecorder &recorder, const QString &id,
                          const ColumnMap &changedColumns);
    static QString nextDocumentNumber(SqlConnection &connection, DocumentType type, const QDateTime &time);
    DocumentFileRemovalReport deleteDocumentFiles(const QString &id, const QStringList &filePaths) const;

    AppDatabase &m_database;
    ChangeRecorder m_recorder;
    UnreadableRowHandler m_unreadableRowHandler;
    RemovalFailureHandler m_removalFailed;
};

} // namespace kelmor
