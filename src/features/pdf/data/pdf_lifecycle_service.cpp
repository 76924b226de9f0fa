#include "features/pdf/data/pdf_lifecycle_service.h"

#include "core/common/image_reading.h"
#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/database/row_writes.h"
#include "core/pdf/pdf_font_registration.h"
#include "core/pdf/pdf_page_layout.h"
#include "core/storage/app_paths.h"
#include "core/storage/file_writes.h"
#include "core/sync/content_hash.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/directories/data/directory_repository.h"
#include "features/directories/domain/directory_argument_error.h"
#include "features/documents/application/display_name_resolver.h"
#include "features/documents/data/defect_repository.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/inspection_stage_repository.h"
#include "features/documents/data/photo_repository.h"
#include "features/documents/data/signature_repository.h"
#include "features/documents/data/work_order_repository.h"
#include "features/pdf/data/pdf_act_layout.h"
#include "features/pdf/data/pdf_blank_layout.h"
#include "features/pdf/data/pdf_fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <stdexcept>

namespace kelmor {
namespace {

const QString kPdf = QStringLiteral("pdf");
const QString kGeneratedFiles = QStringLiteral("generated_files");

// Builds the pages and writes the file, off the event loop. The fonts are registered
// by the caller for as long as this runs.
void renderToFile(const PdfInputs &inputs, const pdf::FontSet &fonts, const QString &path)
{
    // The layouts' footers are built while the pages are painted: both live until then.
    pdf::PdfPageLayout layout;
    const PdfActLayout act(inputs);
    const PdfBlankLayout blank(inputs);
    if (isWorkOrderFamily(inputs.document.documentType))
        blank.addTo(layout);
    else
        act.addTo(layout);
    const QByteArray bytes = layout.render(fonts, inputs.title);
    if (const QString error = writeFileAtomically(path, bytes); !error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

// Signature id -> image, for the signatures whose image file exists and decodes.
QHash<QString, pdf::PdfImage> readSignatureImages(const QList<Signature> &signatures)
{
    QHash<QString, pdf::PdfImage> images;
    for (const Signature &signature : signatures) {
        if (!signature.signatureImagePath || signature.signatureImagePath->isEmpty() ||
            !QFileInfo(*signature.signatureImagePath).isFile())
            continue;
        QImageReader reader(*signature.signatureImagePath);
        if (declaresTooManyPixels(reader))
            continue;
        const QImage image = reader.read();
        if (!image.isNull())
            images.insert(signature.id, pdf::PdfImage(image));
    }
    return images;
}

// A worker's exception reaches the awaiting side as it was thrown (a future would turn
// every exception that is no QException into QUnhandledException).
std::exception_ptr renderCatching(const PdfInputs &inputs, const pdf::FontSet &fonts, const QString &path)
{
    try {
        renderToFile(inputs, fonts, path);
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

} // namespace

PdfLifecycleService::PdfLifecycleService(AppDatabase &database, DocumentRepository &documents,
                                         DirectoryRepository &directories, DisplayNameResolver &displayNames,
                                         PhotoRepository &photos, DefectRepository &defects,
                                         InspectionStageRepository &stages, SignatureRepository &signatures,
                                         WorkOrderRepository &workOrders, CompanyProfileRepository &companies)
    : m_database(database), m_documents(documents), m_directories(directories), m_displayNames(displayNames),
      m_photos(photos), m_defects(defects), m_stages(stages), m_signatures(signatures), m_workOrders(workOrders),
      m_companies(companies)
{
}

QCoro::Task<std::optional<DirectoryEntity>> PdfLifecycleService::directoryOrNull(QString table,
                                                                                 std::optional<QString> id)
{
    if (!id || id->trimmed().isEmpty())
        co_return std::nullopt;
    // What the document names, whatever its organisation: the PDF shows it as it is.
    auto reading = m_directories.byId(table, *id, DirectoryScope::everyRow());
    std::optional<DirectoryEntity> entity = co_await std::move(reading);
    co_return entity;
}

QCoro::Task<std::optional<DirectoryEntity>> PdfLifecycleService::companyForPdf(std::optional<QString> companyId)
{
    auto reading = directoryOrNull(QStringLiteral("companies"), companyId);
    std::optional<DirectoryEntity> company = co_await std::move(reading);
    if (company)
        co_return company;
    // The company in use, as the dashboard and new documents take it.
    auto readingActive = m_companies.activeRow();
    std::optional<ColumnMap> row = co_await std::move(readingActive);
    if (!row)
        co_return std::nullopt;
    // The company in use as stored: its name untouched, even when blank.
    DirectoryEntity active;
    active.id = row->value(QStringLiteral("id")).toString();
    active.title = row->value(QStringLiteral("name")).toString();
    if (const QVariant address = row->value(QStringLiteral("address")); address.isValid())
        active.subtitle = address.toString();
    active.updatedAt = parseIsoDateTime(row->value(QStringLiteral("updated_at")).toString());
    active.values = std::move(*row);
    co_return active;
}

QCoro::Task<PdfInputs> PdfLifecycleService::gatherInputs(DocumentRecord document)
{
    PdfInputs inputs;
    inputs.document = document;
    const QString id = document.id;

    auto resolving = m_displayNames.resolve(document);
    inputs.displayNames = co_await std::move(resolving);
    auto readCompany = companyForPdf(document.companyId);
    inputs.company = co_await std::move(readCompany);
    auto readCustomer = directoryOrNull(QStringLiteral("clients"),
                                        document.workOrderCustomerId ? document.workOrderCustomerId : document.clientId);
    inputs.customer = co_await std::move(readCustomer);
    auto readOwner = directoryOrNull(QStringLiteral("clients"), document.workOrderOwnerId);
    inputs.owner = co_await std::move(readOwner);
    auto readEquipment = directoryOrNull(QStringLiteral("equipment"), document.equipmentId);
    inputs.equipment = co_await std::move(readEquipment);

    auto readDefects = m_defects.list(id);
    inputs.defects = co_await std::move(readDefects);
    auto readStages = m_stages.list(id);
    inputs.stages = co_await std::move(readStages);
    auto readOperations = m_workOrders.operations(id);
    inputs.operations = co_await std::move(readOperations);
    auto readCostLines = m_workOrders.costLines(id);
    inputs.costLines = co_await std::move(readCostLines);
    auto readMaterials = m_workOrders.materials(id);
    inputs.materials = co_await std::move(readMaterials);
    auto readPeriods = m_workOrders.periods(id);
    inputs.periods = co_await std::move(readPeriods);
    auto readSignatures = m_signatures.list(id);
    inputs.signatures = co_await std::move(readSignatures);
    QFuture<QHash<QString, pdf::PdfImage>> readingImages = QtConcurrent::run(&readSignatureImages, inputs.signatures);
    inputs.signatureImages = co_await readingImages;

    // The photographs of all groups are prepared in one batch on all cores, then handed
    // back to their groups in order.
    QList<PdfPhotoSource> sources;
    auto addSources = [&](const QList<DocumentPhoto> &photos) {
        for (const DocumentPhoto &photo : photos)
            sources.append(PdfPhotoSource{photo.id, m_photoResolver.resolve(photo)});
        return photos.size();
    };
    auto readGeneral = m_photos.list(id);
    const QList<DocumentPhoto> general = co_await std::move(readGeneral);
    const qsizetype generalCount = addSources(general);
    QList<qsizetype> defectCounts;
    for (const Defect &defect : inputs.defects) {
        auto readDefectPhotos = m_photos.list(id, defect.id);
        const QList<DocumentPhoto> photos = co_await std::move(readDefectPhotos);
        defectCounts.append(addSources(photos));
    }
    QList<qsizetype> stageCounts;
    for (const InspectionStage &stage : inputs.stages) {
        auto readStagePhotos = m_photos.list(id, std::nullopt, stage.id);
        const QList<DocumentPhoto> photos = co_await std::move(readStagePhotos);
        stageCounts.append(addSources(photos));
    }
    auto preparing = preparePdfPhotos(sources);
    const QList<PdfPhoto> prepared = co_await std::move(preparing);
    qsizetype next = 0;
    inputs.generalPhotos = prepared.mid(next, generalCount);
    next += generalCount;
    for (qsizetype i = 0; i < inputs.defects.size(); ++i) {
        inputs.defectPhotos.insert(inputs.defects[i].id, prepared.mid(next, defectCounts[i]));
        next += defectCounts[i];
    }
    for (qsizetype i = 0; i < inputs.stages.size(); ++i) {
        inputs.stagePhotos.insert(inputs.stages[i].id, prepared.mid(next, stageCounts[i]));
        next += stageCounts[i];
    }

    auto branding = m_branding.resolve(inputs.company);
    inputs.branding = co_await std::move(branding);
    const QString language = document.language == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("ru");
    inputs.labels = PdfLabels(language);
    inputs.title = QrCodeService::documentTitle(document.documentType, language);
    inputs.qrPayload = m_qrCodes.payload(document);
    co_return inputs;
}

QCoro::Task<QString> PdfLifecycleService::writePdf(DocumentRecord document)
{
    // The folder comes first, so an id that is no safe folder name stops before any work.
    const std::optional<QString> folder = AppPaths::childOfRoot({QStringLiteral("generated"), document.id});
    if (!folder)
        throw InvalidArgumentError(QStringLiteral("documentId"), QStringLiteral("Unsafe document id"), document.id);

    auto gathering = gatherInputs(document);
    const PdfInputs inputs = co_await std::move(gathering);
    const PdfFonts fonts = PdfFonts::load();
    const pdf::RegisteredFonts registered(fonts.regular, fonts.bold);

    if (!QDir().mkpath(*folder))
        throw std::runtime_error(QStringLiteral("Cannot create folder %1").arg(*folder).toStdString());
    const QString path =
        QDir(*folder).filePath(m_fileNaming.buildFileName(document, inputs.displayNames.clientName));
    QFuture<std::exception_ptr> rendering = QtConcurrent::run(&renderCatching, inputs, registered.fontSet(), path);
    const std::exception_ptr failure = co_await rendering;
    if (failure)
        std::rethrow_exception(failure);
    co_return QFileInfo(path).absoluteFilePath();
}

QCoro::Task<GeneratedFile> PdfLifecycleService::generate(QString documentId)
{
    auto reading = m_documents.byId(documentId);
    const std::optional<DocumentRecord> document = co_await std::move(reading);
    if (!document)
        throw std::logic_error("Document not found");
    const QDateTime now = localNow();
    const QString time = toLocalIso(now);
    const QString rowId = newUuidV4();

    auto writing = writePdf(*document);
    const QString path = co_await std::move(writing);
    auto hashing = sha256OfFile(path);
    const std::optional<QString> hash = co_await std::move(hashing);
    const QString stored = AppPaths::store(path);
    const ChangeRecorder *recorder = &m_recorder;

    auto registering = m_database.transaction([=](SqlConnection &c) {
        const std::vector<SqlRow> actual = c.query(
            QStringLiteral("SELECT id FROM generated_files WHERE document_id = ? AND file_type = ? AND is_actual = 1 "
                           "AND deleted_at IS NULL ORDER BY rowid"),
            {documentId, kPdf});
        // Only the rows recorded below change: a row changed without its record would
        // travel on the local network as an edit the server never gets.
        c.execute(QStringLiteral("UPDATE generated_files SET is_actual = 0, updated_at = ? "
                                 "WHERE document_id = ? AND file_type = ? AND is_actual = 1 AND deleted_at IS NULL"),
                  {time, documentId, kPdf});
        for (const SqlRow &row : actual)
            recorder->markUpsert(c, kGeneratedFiles, row.text(QStringLiteral("id")));
        insertRow(c, kGeneratedFiles,
                  {{QStringLiteral("id"), rowId},
                   {QStringLiteral("document_id"), documentId},
                   {QStringLiteral("file_type"), kPdf},
                   {QStringLiteral("file_path"), stored},
                   {QStringLiteral("created_at"), time},
                   {QStringLiteral("updated_at"), time},
                   {QStringLiteral("content_hash"), hash ? QVariant(*hash) : QVariant()},
                   {QStringLiteral("is_actual"), qint64(1)}});
        recorder->markUpsert(c, kGeneratedFiles, rowId);
        DocumentRepository::markPdfGeneratedIn(c, *recorder, documentId, stored, time);
    });
    co_await std::move(registering);

    GeneratedFile file;
    file.filePath = path;
    file.createdAt = now;
    file.isActual = true;
    co_return file;
}

QCoro::Task<QList<GeneratedFile>> PdfLifecycleService::list(QString documentId)
{
    return m_database.run([documentId](SqlConnection &c) { return DocumentRepository::pdfFilesIn(c, documentId); });
}

} // namespace kelmor
