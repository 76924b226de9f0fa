/*
 * Keeps the signatures of a document: rows with a signer's name and position, and the image files
 * they name. saveImage stores the picture first and then goes through save, which inserts or
 * updates the row and records the change; earlier files are removed once the row write has
 * succeeded. ensureDefaultSignaturesIn fills in the executor and customer slots a document lacks.
 * Such slots are written without a change record or a touch of the document, unlike the edits made
 * through the other methods.
 */
#include "features/documents/data/signature_repository.h"

#include "core/common/captured_failure.h"
#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/database/column_reading.h"
#include "core/database/record_deleted_error.h"
#include "core/storage/app_paths.h"
#include "core/sync/content_hash.h"
#include "core/sync/untouched_rows.h"
#include "core/database/row_writes.h"
#include "features/documents/data/document_repository.h"

#include <QFileInfo>

#include <exception>
#include <stdexcept>

namespace kelmor {
namespace {

const QString kSignaturesTable = QStringLiteral("signatures");
// Types that count as the same slot when ensureDefaultSignaturesIn looks for gaps: a live
// "contractor" row is enough to keep an "executor" slot from being added. New slots take the first
// name of each list.
const QStringList kExecutorTypes{QStringLiteral("executor"), QStringLiteral("contractor"), QStringLiteral("company")};
const QStringList kCustomerTypes{QStringLiteral("customer"), QStringLiteral("client")};

void insertSignature(SqlConnection &c, const ChangeRecorder &recorder, const Signature &signature)
{
    const ColumnMap row = signature.toMap();
    insertRow(c, kSignaturesTable, row);
    recorder.markUpsert(c, kSignaturesTable, signature.id);
}

// The id of a new default slot: the first generation no row here holds, deleted or not.
QString freeSlotId(SqlConnection &c, const QString &documentId, const QString &type)
{
    // The query does not look at deleted_at, because a soft-deleted row still occupies its id. If
    // generation 0 belongs to a deleted signature, generation 1 is tried next.
    for (int generation = 0; generation < kSignatureSlotGenerations; ++generation) {
        const QString id = defaultSignatureSlotId(documentId, type, generation);
        if (!c.scalar(QStringLiteral("SELECT 1 FROM signatures WHERE id = ?"), {id}).isValid())
            return id;
    }
    // Reached when each generation is taken; a random id then keeps the slot from being refused.
    return newUuidV4();
}

// The id is only looked up here, not reserved, so the slot has to be inserted in the same
// transaction.
Signature newSlot(SqlConnection &c, const QString &documentId, const QString &type, const std::optional<QString> &name,
                  const std::optional<QString> &position)
{
    Signature s;
    s.id = freeSlotId(c, documentId, type);
    s.documentId = documentId;
    s.signatureType = type;
    s.personName = name.value_or(QStringLiteral(""));
    s.personPosition = position;
    s.createdAt = localNow();
    s.updatedAt = s.createdAt;
    return s;
}

// A default slot as the device makes it on its own: clean and queued nowhere, since it
// holds nothing of a user's.
void writeDefaultSlot(SqlConnection &c, const Signature &slot)
{
    // The flag is set after toMap so that it overrides whatever the map holds for it. Going
    // through insertSignature instead would record the slot as a change.
    ColumnMap row = slot.toMap();
    row.set(QStringLiteral("dirty"), qint64(0));
    insertRow(c, kSignaturesTable, row);
}

} // namespace

// The values fill SignatureDefaults by position: executor name and position, then customer name
// and position. A changed member order there would silently swap the signers. The customer is the
// responsible person, as in employeeSignatureDefaults; the two differ in the executor.
SignatureDefaults workOrderSignatureDefaults(const DocumentRecord &document)
{
    return {document.workOrderServiceMechanicName, document.workOrderServiceMechanicPosition,
            document.responsiblePersonName, document.responsiblePersonPosition};
}

SignatureDefaults employeeSignatureDefaults(const DocumentRecord &document)
{
    return {document.employeeName, document.employeePosition, document.responsiblePersonName,
            document.responsiblePersonPosition};
}

SignatureRepository::SignatureRepository(AppDatabase &database, DocumentRepository &documents,
                                         SignatureStorageService storage)
    : m_database(database), m_documents(documents), m_storage(storage)
{
}

QCoro::Task<QList<Signature>> SignatureRepository::list(QString documentId)
{
    return m_database.run([documentId](SqlConnection &c) { return listIn(c, documentId); });
}

// Slots created together can have equal times, and rowid then keeps them in the order they were
// inserted.
QList<Signature> SignatureRepository::listIn(SqlConnection &connection, const QString &documentId)
{
    const std::vector<SqlRow> rows =
        connection.query(QStringLiteral("SELECT * FROM signatures WHERE document_id = ? AND deleted_at IS NULL "
                                        "ORDER BY created_at ASC, rowid ASC"),
                         {documentId});
    QList<Signature> signatures;
    for (const SqlRow &row : rows)
        signatures.append(Signature::fromMap(ColumnMap::fromRow(row)));
    return signatures;
}

QCoro::Task<std::optional<Signature>> SignatureRepository::byId(QString id)
{
    auto read = m_database.run([id](SqlConnection &c) {
        return c.queryOne(QStringLiteral("SELECT * FROM signatures WHERE id = ? AND deleted_at IS NULL LIMIT 1"), {id});
    });
    const std::optional<SqlRow> row = co_await std::move(read);
    if (!row)
        co_return std::nullopt;
    co_return Signature::fromMap(ColumnMap::fromRow(*row));
}

QCoro::Task<QString> SignatureRepository::save(SignatureSaveRequest request)
{
    // Settled outside the closure so that the same id is used for the write and returned to the
    // caller.
    const QString id = request.id.value_or(newUuidV4());
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([request, id, recorder](SqlConnection &c) {
        using namespace columns;
        const QDateTime now = localNow();
        // Reads deleted rows too, because three cases must be told apart: a deleted row refuses
        // the save, a missing one is inserted under the given id, a live one is updated. With a
        // filter on live rows, a deleted signature would look like a new one.
        const auto existing = c.queryOne(QStringLiteral("SELECT deleted_at FROM signatures WHERE id = ?"), {id});
        if (existing && !existing->isNull(QStringLiteral("deleted_at")))
            throw RecordDeletedError(kSignaturesTable, id);
        if (!existing) {
            Signature s;
            s.id = id;
            s.documentId = request.documentId;
            s.signatureType = request.signatureType;
            s.personName = request.personName;
            s.personPosition = request.personPosition;
            s.signatureImagePath = request.signatureImagePath;
            s.signedAt = request.signedAt;
            s.contentHash = request.contentHash;
            s.createdAt = now;
            s.updatedAt = now;
            insertSignature(c, recorder, s);
            if (request.touchDocument)
                DocumentRepository::touchIn(c, recorder, request.documentId);
            return true;
        }
        // Only the given columns change; the image columns not given keep their values.
        ColumnMap values{
            {QStringLiteral("signature_type"), request.signatureType},
            {QStringLiteral("person_name"), request.personName.isNull() ? QStringLiteral("") : request.personName},
            {QStringLiteral("person_position"), nullable(request.personPosition)},
            {QStringLiteral("updated_at"), timeValue(now)},
        };
        // An absent value means "leave as it is", so a request that changes just the name keeps
        // the picture, its time and its hash. It also means save cannot empty these columns;
        // clearImage does that. The position above works differently: it is written each time, and
        // a request without one clears it.
        if (request.signatureImagePath)
            values.set(QStringLiteral("signature_image_path"), AppPaths::store(*request.signatureImagePath));
        if (request.signedAt)
            values.set(QStringLiteral("signed_at"), timeValue(request.signedAt));
        if (request.contentHash)
            values.set(QStringLiteral("content_hash"), *request.contentHash);
        updateRow(c, kSignaturesTable, id, values);
        recorder.markUpsert(c, kSignaturesTable, id);
        if (request.touchDocument)
            DocumentRepository::touchIn(c, recorder, request.documentId);
        return true;
    });
    const bool written = co_await std::move(write);
    Q_UNUSED(written);
    co_return id;
}

QCoro::Task<> SignatureRepository::saveImage(QString id, QByteArray png)
{
    auto read = byId(id);
    const std::optional<Signature> row = co_await std::move(read);
    // An image can only be added to a live signature, whose row supplies the document id for the
    // file's place.
    if (!row)
        throw std::runtime_error("Signature not found");
    auto store = m_storage.savePng(png, row->documentId, row->id);
    const QString path = co_await std::move(store);

    // The name, position and type are copied from the row because save rewrites them on each
    // update; left out, they would be lost when a picture is stored.
    SignatureSaveRequest request;
    request.documentId = row->documentId;
    request.personName = row->personName;
    request.personPosition = row->personPosition;
    request.signatureType = row->signatureType;
    request.id = row->id;
    request.signatureImagePath = path;
    request.signedAt = localNow();
    request.contentHash = sha256OfBytes(png);
    // save can still refuse, for instance when the signature was deleted after it was read above.
    // The failure is held as a value because the removal of the new file has to be awaited, which
    // a catch block does not allow.
    auto write = captureFailure(save(request));
    const CapturedFailure result = co_await std::move(write);
    if (const std::exception_ptr error = result.error) {
        // The new file has no row to belong to; the earlier one still has.
        auto removal = m_storage.deleteIfExists(path);
        co_await std::move(removal);
        std::rethrow_exception(error);
    }
    // If the new picture was written over the old one, both paths name one file and removing it
    // would destroy the image just saved. QFileInfo compares the files, so two spellings of the
    // same path count as equal.
    if (row->signatureImagePath && QFileInfo(*row->signatureImagePath) != QFileInfo(path)) {
        auto removal = removeCommittedFile(row->signatureImagePath);
        co_await std::move(removal);
    }
}

// The row change is already committed when this runs, so a failed removal is reported to the
// handler, if one is set, instead of being thrown.
QCoro::Task<> SignatureRepository::removeCommittedFile(std::optional<QString> path)
{
    auto removal = m_storage.deleteIfExists(std::move(path));
    const RemovalResult result = co_await std::move(removal);
    if (result.outcome == RemovalOutcome::Failed && m_removalFailed)
        m_removalFailed(result);
}

QCoro::Task<> SignatureRepository::clearImage(QString id)
{
    auto read = byId(id);
    const std::optional<Signature> row = co_await std::move(read);
    // Unlike saveImage, an unknown or deleted id is not an error here: there is nothing left to
    // clear.
    if (!row)
        co_return;
    // The rows first: a failed write keeps the image its row still names.
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([id, documentId = row->documentId, recorder](SqlConnection &c) {
        // The path, the signing time and the hash describe one picture and are emptied together.
        c.execute(QStringLiteral("UPDATE signatures SET signature_image_path = NULL, signed_at = NULL, "
                                 "content_hash = NULL, updated_at = ? WHERE id = ?"),
                  {localIsoNow(), id});
        recorder.markUpsert(c, kSignaturesTable, id);
        DocumentRepository::touchIn(c, recorder, documentId);
    });
    co_await std::move(write);
    // `row` was read before the update and still holds the path that the database has just
    // dropped.
    auto removal = removeCommittedFile(row->signatureImagePath);
    co_await std::move(removal);
}

QCoro::Task<> SignatureRepository::remove(QString documentId, QString id)
{
    // Read before the row is marked deleted, since byId would not return it afterwards and its
    // image path would be unknown.
    auto read = byId(id);
    const std::optional<Signature> row = co_await std::move(read);
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([documentId, id, recorder](SqlConnection &c) {
        recorder.markDelete(c, kSignaturesTable, id);
        DocumentRepository::touchIn(c, recorder, documentId);
    });
    co_await std::move(write);
    if (row) {
        auto removal = removeCommittedFile(row->signatureImagePath);
        co_await std::move(removal);
    }
}

// The list is read after the commit, so it holds the slots just added as well as the signatures
// that were there before.
QCoro::Task<QList<Signature>> SignatureRepository::ensureDefaultSignatures(QString documentId,
                                                                           SignatureDefaults defaults)
{
    auto write = m_database.transaction(
        [documentId, defaults](SqlConnection &c) { ensureDefaultSignaturesIn(c, documentId, defaults); });
    co_await std::move(write);
    auto read = list(documentId);
    QList<Signature> signatures = co_await std::move(read);
    co_return signatures;
}

// Can be called repeatedly: once both slots are present, nothing is written. It opens no
// transaction of its own, so the look at the existing types and the inserts must share the
// caller's.
void SignatureRepository::ensureDefaultSignaturesIn(SqlConnection &c, const QString &documentId,
                                                    const SignatureDefaults &defaults)
{
    QStringList types;
    // A row without a type counts as "client" and so fills the customer slot.
    for (const SqlRow &row :
         c.query(QStringLiteral("SELECT signature_type FROM signatures WHERE document_id = ? AND deleted_at IS NULL"),
                 {documentId}))
        types.append(row.isNull(QStringLiteral("signature_type")) ? QStringLiteral("client")
                                                                  : row.text(QStringLiteral("signature_type")));
    auto hasAny = [&types](const QStringList &aliases) {
        for (const QString &alias : aliases) {
            if (types.contains(alias))
                return true;
        }
        return false;
    };
    // With a single live "company" row, this test passes over the executor and only the customer
    // slot is written. `types` need not be refreshed in between, as the two alias lists have no
    // type in common.
    if (!hasAny(kExecutorTypes))
        writeDefaultSlot(c, newSlot(c, documentId, QStringLiteral("executor"), defaults.executorName,
                                    defaults.executorPosition));
    if (!hasAny(kCustomerTypes))
        writeDefaultSlot(c, newSlot(c, documentId, QStringLiteral("customer"), defaults.customerName,
                                    defaults.customerPosition));
}

QCoro::Task<QList<Signature>> SignatureRepository::ensureWorkOrderSignatures(QString documentId)
{
    auto read = m_documents.byId(documentId);
    const std::optional<DocumentRecord> document = co_await std::move(read);
    // Stays empty when the document is not found; the slots are then still ensured, but without
    // names or positions.
    SignatureDefaults defaults;
    if (document)
        defaults = workOrderSignatureDefaults(*document);
    auto ensure = ensureDefaultSignatures(documentId, defaults);
    QList<Signature> signatures = co_await std::move(ensure);
    co_return signatures;
}

} // namespace kelmor
