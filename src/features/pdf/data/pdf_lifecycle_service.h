#pragma once

#include "core/sync/change_recorder.h"
#include "features/documents/domain/child_records.h"
#include "features/documents/domain/document_record.h"
#include "features/pdf/data/pdf_branding_service.h"
#include "features/pdf/data/pdf_file_naming_service.h"
#include "features/pdf/data/pdf_inputs.h"
#include "features/pdf/data/pdf_photo_resolver.h"
#include "features/pdf/data/qr_code_service.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;
class CompanyProfileRepository;
class DefectRepository;
class DirectoryRepository;
class DisplayNameResolver;
class DocumentRepository;
class InspectionStageRepository;
class PhotoRepository;
class SignatureRepository;
class WorkOrderRepository;

// Turns a stored document into a PDF under "generated/<document id>", records the file
// in `generated_files` as the document's one actual PDF and marks the document
// "pdf_generated", in one transaction with change recording. Validates nothing and starts
// no sync: the caller does both.
class PdfLifecycleService {
public:
    PdfLifecycleService(AppDatabase &database, DocumentRepository &documents, DirectoryRepository &directories,
                        DisplayNameResolver &displayNames, PhotoRepository &photos, DefectRepository &defects,
                        InspectionStageRepository &stages, SignatureRepository &signatures,
                        WorkOrderRepository &workOrders, CompanyProfileRepository &companies);

    // The base of the QR payload (the service address, a build setting).
    void setServiceBaseUrl(QString url) { m_qrCodes = QrCodeService(std::move(url)); }

    // Writes and registers the PDF; the result has the file's absolute path. Throws
    // std::logic_error "Document not found" for no live document; every other failure
    // (file system, layout, database) reaches the caller as raised. The file is written
    // before the transaction: a failed transaction leaves it on disk and changes no row.
    QCoro::Task<GeneratedFile> generate(QString documentId);

    // The document's PDF rows, actual or not, newest first; paths as stored.
    QCoro::Task<QList<GeneratedFile>> list(QString documentId);

    // Gathers what the pages show (rows, photographs prepared for print, signature
    // images, branding).
    QCoro::Task<PdfInputs> gatherInputs(DocumentRecord document);

private:
    QCoro::Task<QString> writePdf(DocumentRecord document);
    QCoro::Task<std::optional<DirectoryEntity>> companyForPdf(std::optional<QString> companyId);
    QCoro::Task<std::optional<DirectoryEntity>> directoryOrNull(QString table, std::optional<QString> id);

    AppDatabase &m_database;
    DocumentRepository &m_documents;
    DirectoryRepository &m_directories;
    DisplayNameResolver &m_displayNames;
    PhotoRepository &m_photos;
    DefectRepository &m_defects;
    InspectionStageRepository &m_stages;
    SignatureRepository &m_signatures;
    WorkOrderRepository &m_workOrders;
    CompanyProfileRepository &m_companies;
    ChangeRecorder m_recorder;
    PdfFileNamingService m_fileNaming;
    QrCodeService m_qrCodes;
    PdfBrandingService m_branding;
    PdfPhotoResolver m_photoResolver;
};

} // namespace kelmor
