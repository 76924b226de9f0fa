#pragma once

#include "features/documents/domain/document_record.h"
#include "features/documents/domain/document_type.h"

#include <QString>

namespace kelmor {

// The text of the title page's QR code and the act layout's title.
class QrCodeService {
public:
    // `serviceBaseUrl` is the built-in address of the company service (a build setting).
    explicit QrCodeService(QString serviceBaseUrl = QStringLiteral(KELMOR_SERVICE_URL));

    const QString &serviceBaseUrl() const { return m_serviceBaseUrl; }

    // The service address, "/v/" and the document id.
    QString payload(const DocumentRecord &document) const;
    // "Defect Report" / "Дефектная ведомость", "Equipment Inspection Act" / "Акт осмотра
    // техники"; the work-order types set their own headings and get their type's name.
    static QString documentTitle(DocumentType type, const QString &language);

private:
    QString m_serviceBaseUrl;
};

} // namespace kelmor
