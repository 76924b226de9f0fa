/*
 * Two chips that turn a stored value into a label and an accent. Each constructor stores its value
 * before calling refresh(), which reads it and can be run again to pick up new texts or colours.
 */
#include "features/documents/presentation/widgets/document_status_chip.h"

#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/document_workflow_colors.h"

namespace kelmor {

DocumentStatusChip::DocumentStatusChip(DocumentStatus status, QWidget *parent) : StatusChip(parent), m_status(status)
{
    setObjectName(QStringLiteral("DocumentStatusChip"));
    // Inside a constructor a virtual call stops at this class, so this runs the override below.
    refresh();
}

void DocumentStatusChip::refresh()
{
    setLabel(statusLabel(appTranslate(), m_status));
    setAccent(documentStatusAccent(this, m_status));
}

AgreementStatusChip::AgreementStatusChip(std::optional<QString> agreement, QWidget *parent)
    : StatusChip(parent), m_agreement(std::move(agreement))
{
    setObjectName(QStringLiteral("AgreementStatusChip"));
    refresh();
}

void AgreementStatusChip::refresh()
{
    setLabel(agreementStatusLabel(appTranslate(), m_agreement));
    setAccent(agreementStatusAccent(this, m_agreement));
}

} // namespace kelmor
