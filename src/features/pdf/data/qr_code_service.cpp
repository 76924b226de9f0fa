#include "features/pdf/data/qr_code_service.h"

namespace kelmor {

QrCodeService::QrCodeService(QString serviceBaseUrl) : m_serviceBaseUrl(std::move(serviceBaseUrl)) {}

QString QrCodeService::payload(const DocumentRecord &document) const
{
    return m_serviceBaseUrl + QStringLiteral("/v/") + document.id;
}

QString QrCodeService::documentTitle(DocumentType type, const QString &language)
{
    const bool english = language == QLatin1String("en");
    switch (type) {
    case DocumentType::DefectReport:
        return english ? QStringLiteral("Defect Report") : QStringLiteral("Дефектная ведомость");
    case DocumentType::InspectionAct:
        return english ? QStringLiteral("Equipment Inspection Act") : QStringLiteral("Акт осмотра техники");
    case DocumentType::WorkOrder:
        return english ? QStringLiteral("Work Order") : QStringLiteral("Заказ-наряд");
    case DocumentType::WorkCompletionAct:
        return english ? QStringLiteral("Work Completion Act") : QStringLiteral("Акт выполненных работ");
    }
    return {};
}

} // namespace kelmor
