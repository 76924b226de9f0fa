#pragma once

#include "core/widgets/status_chip.h"
#include "features/documents/domain/document_status.h"

#include <optional>

namespace kelmor {

// A document's status as a chip: its label and accent (document_workflow_helpers).
class DocumentStatusChip : public StatusChip {
    Q_OBJECT
public:
    explicit DocumentStatusChip(DocumentStatus status, QWidget *parent = nullptr);
    DocumentStatus status() const { return m_status; }

protected:
    void refresh() override;

private:
    DocumentStatus m_status;
};

// A document's agreement state as a chip; a blank agreement shows nothing and takes no
// space.
class AgreementStatusChip : public StatusChip {
    Q_OBJECT
public:
    explicit AgreementStatusChip(std::optional<QString> agreement, QWidget *parent = nullptr);

protected:
    void refresh() override;

private:
    std::optional<QString> m_agreement;
};

} // namespace kelmor
