#pragma once

#include "core/sync/change_recorder.h"
#include "features/documents/application/signature_storage_service.h"
#include "features/documents/domain/child_records.h"
#include "features/documents/domain/document_record.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;
class DocumentRepository;

// One call of SignatureRepository::save. The image fields left absent keep the stored
// values (or stay empty on a new row); save never clears them, clearImage does.
struct SignatureSaveRequest {
    QString documentId;
    QString personName;
    std::optional<QString> personPosition;
    QString signatureType;
    std::optional<QString> id;
    std::optional<QString> signatureImagePath;
    std::optional<QDateTime> signedAt;
    std::optional<QString> contentHash;
    bool touchDocument = true;
};

// Names and positions for the default executor and customer slots.
struct SignatureDefaults {
    std::optional<QString> executorName;
    std::optional<QString> executorPosition;
    std::optional<QString> customerName;
    std::optional<QString> customerPosition;
};

// The default slots of a work order or work completion act: the service mechanic signs
// as executor, the responsible person as customer.
SignatureDefaults workOrderSignatureDefaults(const DocumentRecord &document);
// The default slots of the other types: the employee signs as executor, the responsible
// person as customer.
SignatureDefaults employeeSignatureDefaults(const DocumentRecord &document);

// The signature slots of a document (`signatures`) and their PNG images.
class SignatureRepository {
public:
    SignatureRepository(AppDatabase &database, DocumentRepository &documents, SignatureStorageService storage = {});

    // Live signatures, oldest first (rows of equal time in insertion order).
    QCoro::Task<QList<Signature>> list(QString documentId);
    // The same read inside the caller's closure on the database worker.
    static QList<Signature> listIn(SqlConnection &connection, const QString &documentId);
    QCoro::Task<std::optional<Signature>> byId(QString id);

    // Inserts or updates in place. An id whose row was deleted stays deleted: nothing is
    // written and the document is not touched.
    QCoro::Task<QString> save(SignatureSaveRequest request);
    // Writes the PNG and records path, signing time and hash; touches the document.
    // The earlier image is removed once the new path is committed; a failed write removes
    // the new file and keeps the earlier one. Throws std::runtime_error "Signature not
    // found" without a live row.
    QCoro::Task<> saveImage(QString id, QByteArray png);
    // Empties path, signing time and hash, then removes the image file; a missing row does nothing.
    QCoro::Task<> clearImage(QString id);
    // Soft-deletes the row, then removes its image file.
    QCoro::Task<> remove(QString documentId, QString id);

    // Creates the missing executor and customer slots (in that order) and answers the
    // live signatures. The check and the inserts are one transaction, so overlapping
    // calls for one document create one pair. Does not touch the document. The slots hold
    // nothing of a user's until someone edits or signs them: every device makes them under
    // the same ids and none queues them (`untouched_rows.h`), so a document opened on two
    // devices has one pair.
    QCoro::Task<QList<Signature>> ensureDefaultSignatures(QString documentId, SignatureDefaults defaults);
    // The creation of the missing slots inside the caller's transaction.
    static void ensureDefaultSignaturesIn(SqlConnection &connection, const QString &documentId,
                                          const SignatureDefaults &defaults);
    // The defaults of a work order: the service mechanic signs as executor, the
    // responsible person as customer.
    QCoro::Task<QList<Signature>> ensureWorkOrderSignatures(QString documentId);

    // Told about image files left in place after their rows were committed.
    void setRemovalFailureHandler(RemovalFailureHandler handler) { m_removalFailed = std::move(handler); }

private:
    QCoro::Task<> removeCommittedFile(std::optional<QString> path);

    AppDatabase &m_database;
    DocumentRepository &m_documents;
    SignatureStorageService m_storage;
    ChangeRecorder m_recorder;
    RemovalFailureHandler m_removalFailed;
};

} // namespace kelmor
