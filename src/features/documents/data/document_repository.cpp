/*
 * Reads and writes the documents table through closures handed to AppDatabase: run for reads,
 * transaction for writes, with each document change noted by a ChangeRecorder in the same closure.
 * Edits pass through applyEdit, which decides from the stored row whether an existing PDF becomes
 * outdated, while markPdfGeneratedIn writes directly and resets that state. The listing reads
 * build records after the await and skip rows that cannot be read. Creation can note a draft in
 * the settings, which findReusableDraft hands out again while its updated_at still equals its
 * created_at. Deletion gathers file paths, commits, and only then removes files.
 */
#include "features/documents/data/document_repository.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/database/column_reading.h"
#include "core/database/document_numbers.h"
#include "core/database/row_writes.h"
#include "core/settings/setting_keys.h"
#include "core/settings/settings_table.h"
#include "core/sync/bound_company.h"
#include "core/sync/document_deletion.h"
#include "core/sync/row_organisation.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>

namespace kelmor {
namespace {

const QString kDocuments = QStringLiteral("documents");

// Older columns that records do not carry but callers may still write.
const QStringList kLegacyColumns{
    QStringLiteral("work_order_customer_contact"),
    QStringLiteral("work_order_owner_contact"),
    QStringLiteral("work_order_customer_phone"),
    QStringLiteral("work_order_owner_phone"),
    QStringLiteral("work_order_executor_contact"),
    QStringLiteral("completion_works"),
    QStringLiteral("completion_cost"),
    QStringLiteral("completion_period"),
};

// The columns of a glance, refused as DocumentRecord::fromMap refuses them.
DocumentGlance glanceFromRow(const SqlRow &row)
{
    const ColumnMap map = ColumnMap::fromRow(row);
    DocumentGlance glance;
    glance.id = columns::requiredText(map, QStringLiteral("id"));
    // The value is dropped; the call stands for its check, so a row without a type is refused here
    // just as a whole record would be.
    columns::requiredText(map, QStringLiteral("document_type"));
    glance.status = documentStatusFromStorage(columns::requiredText(map, QStringLiteral("status")));
    glance.hasPdfPath = columns::optionalText(map, QStringLiteral("pdf_path")).has_value();
    glance.isPdfOutdated = columns::flag(map, QStringLiteral("is_pdf_outdated"));
    glance.updatedAt = columns::requiredTime(map, QStringLiteral("updated_at"));
    return glance;
}

// Gives the settings key that createReusableDraft writes and findReusableDraft reads. There is one
// slot per type, so noting a newer draft replaces the older one.
QString reusableDraftKey(DocumentType type)
{
    return QString::fromLatin1(setting_keys::kReusableDraftPrefix) + documentTypeStorage(type);
}

// Whether the document `id` of the company `company` (empty: none) is as a new document
// made now would be: of the company in use `inUse`, followed to the row it became, and
// going to the organisation a new document of it would go to. A draft of another company,
// or one that would wait for another organisation, would be opened by "Создать документ"
// and, filled in, never reach the company or organisation the user works for now.
bool isAsMadeNow(SqlConnection &c, const QString &id, const QString &company, const std::optional<QString> &inUse)
{
    // Only the draft's company is followed to its present row; inUse is compared as given. If the
    // draft was made for company A and A has become B, it matches an inUse of B but not of A. Two
    // empty optionals are equal, so a draft without a company fits when none is in use.
    const std::optional<QString> current =
        company.isEmpty() ? std::nullopt : std::optional<QString>(currentCompanyIdIn(c, company));
    if (current != inUse)
        return false;
    // The organisation of the company in use decides first. The device's own setting is the
    // fallback, both when no company is in use and when that company has no organisation.
    std::optional<QString> destination =
        inUse ? rowOrganisationIn(c, QStringLiteral("companies"), *inUse) : std::nullopt;
    if (!destination) {
        const QString worksFor = readSettingIn(c, QString::fromLatin1(setting_keys::kSyncOrgId)).value_or(QString());
        destination = organisationOfValue(worksFor);
    }
    return mayJoinOrganisation(rowOrganisationIn(c, kDocuments, id), destination);
}

// The post-PDF rule: any edit of a document that has a PDF makes that PDF outdated.
DocumentMutationResult mutationAfterEdit(const SqlRow &current)
{
    const DocumentStatus status = documentStatusFromStorage(current.text(QStringLiteral("status")));
    // The generation time counts on its own, whatever the status says: a Draft with a time gives
    // changedAfterPdf, a Draft with NULL there gives none.
    const bool hasPdfTime = !current.isNull(QStringLiteral("pdf_generated_at"));
    if (status == DocumentStatus::PdfGenerated || status == DocumentStatus::ChangedAfterPdfGeneration || hasPdfTime)
        return DocumentMutationResult::changedAfterPdf();
    // Both optionals stay empty, which applyEdit takes as leaving the status and the outdated flag
    // alone.
    return DocumentMutationResult::none();
}

} // namespace

// Only a reference is kept, so the database must outlive the repository.
DocumentRepository::DocumentRepository(AppDatabase &database) : m_database(database)
{
}

// Replaces any earlier handler. With an empty one, reportUnreadable only writes its log line.
void DocumentRepository::setUnreadableRowHandler(UnreadableRowHandler handler)
{
    m_unreadableRowHandler = std::move(handler);
}

// The list is built once, at the first call, and the reference stays valid afterwards. The id is
// taken out so that neither an autosave nor the extra columns of a creation can change a row's
// key; the legacy columns are added because columnNames does not list them.
const QStringList &DocumentRepository::writableColumns()
{
    static const QStringList names = [] {
        QStringList list = DocumentRecord::columnNames();
        list.removeAll(QStringLiteral("id"));
        list.append(kLegacyColumns);
        return list;
    }();
    return names;
}

// Throws at the first name that is not writable. Both create and autosave call this before they
// open a transaction, so a wrong name leaves the database untouched; as they are coroutines, the
// exception reaches the caller when the task is awaited.
void DocumentRepository::checkColumns(const ColumnMap &columns)
{
    for (const QString &name : columns.columns()) {
        if (!writableColumns().contains(name))
            throw std::invalid_argument(
                QStringLiteral("Not a writable column of documents: \"%1\"").arg(name).toStdString());
    }
}

QString DocumentRepository::nextDocumentNumber(SqlConnection &c, DocumentType type, const QDateTime &time)
{
    // Call this inside the transaction that inserts the document: outside it, a failed insert
    // would still use up a number.
    return takeNextDocumentNumber(c, documentTypeStorage(type), time);
}

QCoro::Task<QString> DocumentRepository::create(DocumentType type, std::optional<QString> companyId,
                                                ColumnMap extraColumns, ChildRowsWriter alsoWrite)
{
    checkColumns(extraColumns);
    // One reading of the clock serves both created_at and updated_at. findReusableDraft compares
    // the two for equality, so two separate readings could make a fresh draft look edited.
    const QDateTime now = localNow();
    DocumentRecord record;
    record.id = newUuidV4();
    record.documentType = type;
    record.status = DocumentStatus::Draft;
    record.language = QStringLiteral("ru");
    record.createdAt = now;
    record.updatedAt = now;
    record.companyId = companyId;
    // The first ten characters of the ISO text are its date: "2024-05-17T09:30:00" gives
    // "2024-05-17".
    if (type == DocumentType::WorkOrder)
        record.workOrderRequestDate = toLocalIso(now).left(10);
    const QString id = record.id;
    // The closure gets its own copy of the recorder, so it does not reach into the repository
    // while it runs on the database.
    const ChangeRecorder recorder = m_recorder;

    // The counter is read and raised inside the insert's transaction: creations are
    // served one after the other, so each gets its own number.
    auto write = m_database.transaction([record, extraColumns, recorder, alsoWrite](SqlConnection &c) mutable {
        // The number goes into the closure's own copy of the record, which is why the closure is
        // mutable; the record outside stays without one.
        record.documentNumber = nextDocumentNumber(c, record.documentType, record.createdAt);
        ColumnMap row = record.toMap();
        // Laid on last, so a caller's value wins over the defaults set above. The id cannot be
        // among them, so the change record and the child rows below refer to the row really
        // inserted.
        for (const auto &entry : extraColumns.entries())
            row.set(entry.first, entry.second);
        insertRow(c, kDocuments, row);
        recorder.markUpsert(c, kDocuments, record.id);
        // Runs after the insert, so the child rows have a document to refer to. An exception
        // thrown here fails the whole creation, number included.
        if (alsoWrite)
            alsoWrite(c, recorder, record.id);
    });
    co_await std::move(write);
    co_return id;
}

QCoro::Task<QString> DocumentRepository::createReusableDraft(DocumentType type, std::optional<QString> companyId,
                                                             ColumnMap extraColumns)
{
    const QString key = reusableDraftKey(type);
    return create(type, std::move(companyId), std::move(extraColumns),
                  [key](SqlConnection &c, const ChangeRecorder &, const QString &documentId) {
                      // Written through the alsoWrite hook, so the setting and the draft commit
                      // together and the slot cannot name a document whose insert failed.
                      writeSettingIn(c, key, documentId);
                  });
}

QCoro::Task<std::optional<QString>> DocumentRepository::findReusableDraft(DocumentType type,
                                                                          std::optional<QString> companyId)
{
    const QString key = reusableDraftKey(type);
    const QString typeKey = documentTypeStorage(type);
    auto read = m_database.run([key, typeKey, companyId](SqlConnection &c) -> std::optional<QString> {
        // The join starts from the setting, so at most the one noted draft is considered. Every
        // edit through applyEdit, including the touch after a child-row save, renews updated_at
        // and so takes the draft out of reuse.
        const std::optional<SqlRow> draft = c.queryOne(
            QStringLiteral("SELECT d.id, d.company_id FROM app_settings s JOIN documents d ON d.id = s.value "
                           "WHERE s.key = ? AND d.document_type = ? AND d.status = ? "
                           "AND d.updated_at = d.created_at AND d.deleted_at IS NULL AND d.is_demo = 0"),
            {key, typeKey, documentStatusStorageValue(DocumentStatus::Draft)});
        if (!draft)
            return std::nullopt;
        const QString id = draft->text(QStringLiteral("id"));
        // Checked in the same closure as the query, so the draft and its company are judged
        // together. A refused draft is not deleted and its setting stays; it can fit again if the
        // company in use changes back.
        if (!isAsMadeNow(c, id, draft->text(QStringLiteral("company_id")), companyId))
            return std::nullopt;
        return id;
    });
    std::optional<QString> id = co_await std::move(read);
    co_return id;
}

QCoro::Task<std::optional<DocumentRecord>> DocumentRepository::byId(QString id)
{
    return m_database.run([id](SqlConnection &c) { return byIdIn(c, id); });
}

std::optional<DocumentRecord> DocumentRepository::byIdIn(SqlConnection &connection, const QString &id)
{
    const std::optional<SqlRow> row = connection.queryOne(
        QStringLiteral("SELECT * FROM documents WHERE id = ? AND deleted_at IS NULL LIMIT 1"), {id});
    if (!row)
        return std::nullopt;
    // Unlike readRecords, this lets a read error through to the caller: a missing document gives
    // an empty result, an unreadable one an exception.
    return DocumentRecord::fromMap(ColumnMap::fromRow(*row));
}

QList<GeneratedFile> DocumentRepository::pdfFilesIn(SqlConnection &connection, const QString &documentId)
{
    // Rows marked deleted are left out here, whereas deleteDocument reads them too in order to
    // find their files.
    const std::vector<SqlRow> rows =
        connection.query(QStringLiteral("SELECT * FROM generated_files WHERE document_id = ? AND file_type = ? "
                                        "AND deleted_at IS NULL ORDER BY created_at DESC"),
                         {documentId, QStringLiteral("pdf")});
    QList<GeneratedFile> files;
    for (const SqlRow &row : rows)
        files.append(GeneratedFile::fromMap(ColumnMap::fromRow(row)));
    return files;
}

QCoro::Task<QList<DocumentRecord>> DocumentRepository::list()
{
    // Newest change first; documents saved within one millisecond by the order they were written.
    auto read = m_database.run([](SqlConnection &c) {
        return c.query(QStringLiteral("SELECT * FROM documents WHERE deleted_at IS NULL ORDER BY updated_at DESC, rowid DESC"));
    });
    const std::vector<SqlRow> rows = co_await std::move(read);
    // Records are built here rather than in the closure, so the unreadable-row handler is not
    // called in the middle of a database read.
    co_return readRecords(rows);
}

QCoro::Task<DocumentsAtGlance> DocumentRepository::glance(int newestCount)
{
    auto read = m_database.run([](SqlConnection &c) {
        return c.query(QStringLiteral("SELECT id, document_type, status, pdf_path, is_pdf_outdated, updated_at "
                                      "FROM documents WHERE deleted_at IS NULL ORDER BY updated_at DESC, rowid DESC"));
    });
    const std::vector<SqlRow> rows = co_await std::move(read);
    DocumentsAtGlance result;
    result.documents.reserve(qsizetype(rows.size()));
    for (const SqlRow &row : rows) {
        // The try stands inside the loop, so an error costs one row and not the whole result. Only
        // the selected columns are checked: a document can be counted here and still be left out
        // of the newest when its other columns fail.
        try {
            result.documents.append(glanceFromRow(row));
        } catch (const RecordReadError &error) {
            reportUnreadable(row, error);
        }
    }

    // The whole rows of the newest, a few at a time: one that cannot be read as a record
    // is left out and the next one takes its place.
    qsizetype next = 0;
    // Ends when enough records are found or the documents run out, so the result may hold fewer
    // than asked. A count of zero or less reads no whole rows.
    while (result.newest.size() < newestCount && next < result.documents.size()) {
        QVariantList ids;
        // Each pass asks only for the places still open, and next never goes back, so the loop
        // must end. With a count of 3 and one unreadable row among the first three, the first pass
        // adds 2 records and the second asks for 1 id.
        while (ids.size() < newestCount - result.newest.size() && next < result.documents.size())
            ids.append(result.documents.at(next++).id);
        // Every pass is a read of its own, so a document may have been deleted since the first
        // query. The condition drops it, and a later document fills the place.
        const QString sql = QStringLiteral("SELECT * FROM documents WHERE deleted_at IS NULL AND id IN (%1)")
                                .arg(sqlPlaceholders(ids.size()));
        auto reading = m_database.run([sql, ids](SqlConnection &c) { return c.query(sql, ids); });
        const std::vector<SqlRow> whole = co_await std::move(reading);
        const QList<DocumentRecord> records = readRecords(whole);
        // IN promises no order of rows, so the ids, still sorted by newest change, decide the
        // order of appending.
        for (const QVariant &id : std::as_const(ids)) {
            const auto found = std::find_if(records.begin(), records.end(),
                                            [&id](const DocumentRecord &record) { return record.id == id.toString(); });
            if (found != records.end())
                result.newest.append(*found);
        }
    }
    co_return result;
}

void DocumentRepository::reportUnreadable(const SqlRow &row, const RecordReadError &error) const
{
    // One unreadable row (say, written by another version) must not hide the rest.
    const QString documentId = row.value(QStringLiteral("id")).toString();
    qWarning().noquote() << "Skipping unreadable document" << documentId << ":" << error.message();
    if (m_unreadableRowHandler)
        m_unreadableRowHandler(documentId, error.message());
}

QList<DocumentRecord> DocumentRepository::readRecords(const std::vector<SqlRow> &rows) const
{
    QList<DocumentRecord> records;
    records.reserve(qsizetype(rows.size()));
    for (const SqlRow &row : rows) {
        try {
            records.append(DocumentRecord::fromMap(ColumnMap::fromRow(row)));
        } catch (const RecordReadError &error) {
            reportUnreadable(row, error);
        }
    }
    return records;
}

// The common path of autosave and touchIn; it has to run inside a transaction opened by the
// caller. An empty map is a valid edit: it still renews updated_at and applies the PDF rule.
void DocumentRepository::applyEdit(SqlConnection &c, const ChangeRecorder &recorder, const QString &id,
                                   const ColumnMap &changedColumns)
{
    // Read in the same transaction as the write, so the rule sees the row it changes.
    const auto current = c.queryOne(
        QStringLiteral("SELECT status, pdf_generated_at FROM documents WHERE id = ? AND deleted_at IS NULL"), {id});
    if (!current)
        return; // deleted or missing: a late save must not revive it in the outbox
    const DocumentMutationResult mutation = mutationAfterEdit(*current);
    // The rule's values are set after the caller's, so a status or outdated flag among the changed
    // columns gives way when the document has a PDF.
    ColumnMap values = changedColumns;
    if (mutation.status)
        values.set(QStringLiteral("status"), documentStatusStorageValue(*mutation.status));
    if (mutation.pdfOutdated)
        values.set(QStringLiteral("is_pdf_outdated"), qint64(*mutation.pdfOutdated ? 1 : 0));
    // Set last, so an updated_at passed in by the caller is replaced by the time of this write.
    values.set(QStringLiteral("updated_at"), localIsoNow());
    updateRow(c, kDocuments, id, values, RowFilter::Live);
    recorder.markUpsert(c, kDocuments, id);
}

void DocumentRepository::touchIn(SqlConnection &c, const ChangeRecorder &recorder, const QString &id)
{
    applyEdit(c, recorder, id, ColumnMap());
}

// Sets the state that mutationAfterEdit looks for later. Generated at 10:00, the document has flag
// 0; an autosave at 10:05 turns the status to ChangedAfterPdfGeneration and the flag to 1, while
// pdf_generated_at stays 10:00. A touchIn after this call in the same transaction would likewise
// mark the new PDF outdated at once.
void DocumentRepository::markPdfGeneratedIn(SqlConnection &c, const ChangeRecorder &recorder, const QString &id,
                                            const QString &storedPdfPath, const QString &time)
{
    updateRow(c, kDocuments, id,
              {{QStringLiteral("status"), documentStatusStorageValue(DocumentStatus::PdfGenerated)},
               {QStringLiteral("pdf_generated_at"), time},
               {QStringLiteral("pdf_path"), storedPdfPath},
               {QStringLiteral("is_pdf_outdated"), qint64(0)},
               {QStringLiteral("updated_at"), time}});
    recorder.markUpsert(c, kDocuments, id);
}

QCoro::Task<> DocumentRepository::autosave(QString id, ColumnMap changedColumns)
{
    checkColumns(changedColumns);
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction(
        [id, changedColumns, recorder](SqlConnection &c) { applyEdit(c, recorder, id, changedColumns); });
    co_await std::move(write);
}

QCoro::Task<> DocumentRepository::touch(QString id)
{
    auto save = autosave(std::move(id), ColumnMap());
    co_await std::move(save);
}

QCoro::Task<DocumentFileRemovalReport> DocumentRepository::deleteDocument(QString id)
{
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([id, recorder](SqlConnection &c) {
        // Files to remove once the rows are gone: the PDF of the live document, and every
        // signature image and generated file the document ever had.
        QStringList paths;
        // The paths must be read before the rows are deleted, since this query sees only a live
        // document. The two below have no such condition, so files of child rows deleted earlier
        // are found as well.
        if (const auto document =
                c.queryOne(QStringLiteral("SELECT pdf_path FROM documents WHERE id = ? AND deleted_at IS NULL"), {id}))
            paths.append(document->text(QStringLiteral("pdf_path")));
        for (const SqlRow &row :
             c.query(QStringLiteral("SELECT signature_image_path FROM signatures WHERE document_id = ?"), {id}))
            paths.append(row.text(QStringLiteral("signature_image_path")));
        for (const SqlRow &row :
             c.query(QStringLiteral("SELECT file_path FROM generated_files WHERE document_id = ?"), {id}))
            paths.append(row.text(QStringLiteral("file_path")));

        // The document's deletion carries its rows': they go with it, or stay with it when
        // the deletion loses to an edit made elsewhere.
        const QString now = localIsoNow();
        // The rows and the recorded deletion get the same time text, so the two cannot disagree
        // about when the document went.
        deleteRowsWithDocumentIn(c, id, now);
        recorder.markDeleteAt(c, kDocuments, id, now);
        return paths;
    });
    // Files are touched only after the commit. If the transaction fails, the exception leaves here
    // and no live row loses its file.
    const QStringList paths = co_await std::move(write);
    co_return deleteDocumentFiles(id, paths);
}

DocumentFileRemovalReport DocumentRepository::deleteDocumentFiles(const QString &id,
                                                                  const QStringList &filePaths) const
{
    DocumentFileRemovalReport report;
    // Every removal goes through this one check. A refusal is only logged and reported, while a
    // failure on the file system also goes to the removal handler.
    auto keep = [this, &report](const RemovalResult &result) {
        if (!result.ok()) {
            qWarning().noquote() << "Document file not removed:" << result.path << result.reason;
            report.problems.append(result);
            if (result.outcome == RemovalOutcome::Failed && m_removalFailed)
                m_removalFailed(result);
        }
    };
    for (const QString &path : filePaths) {
        // A document without a PDF or a signature without an image adds an empty path, which names
        // no file.
        if (path.isEmpty())
            continue;
        keep(AppPaths::removeFile(path));
    }
    // Signatures under "documents", PDFs under "generated", photographs under "kelmor/documents".
    const QList<QStringList> folders{{QStringLiteral("documents"), id},
                                     {QStringLiteral("generated"), id},
                                     {QStringLiteral("kelmor"), QStringLiteral("documents"), id}};
    for (const QStringList &segments : folders) {
        // An id that cannot serve as a folder name gives no folder, and nothing is removed for it.
        // For an id "abc" the three folders are "documents/abc", "generated/abc" and
        // "kelmor/documents/abc"; a problem with one does not stop the others.
        const auto folder = AppPaths::childOfRoot(segments);
        if (!folder) {
            keep({RemovalOutcome::Refused, QString(),
                  QStringLiteral("Document id is not a safe folder name: \"%1\"").arg(id)});
            continue;
        }
        keep(AppPaths::removeFolder(*folder));
    }
    return report;
}

} // namespace kelmor
