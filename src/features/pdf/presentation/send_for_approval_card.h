#pragma once

#include "features/documents/domain/document_record.h"

#include <QFrame>

#include <functional>

class QLabel;

namespace kelmor {

class AgreementStatusChip;
class BusyButton;
class ElidedLabel;

// The preview's approval card: "Agreement status", the document's agreement as a chip
// (or "Not sent for approval yet"), the first reason that keeps it from being sent, and
// the send button, enabled only when the document may be sent and no send is running.
class SendForApprovalCard : public QFrame {
    Q_OBJECT
public:
    SendForApprovalCard(std::function<void()> onSend, QWidget *parent = nullptr);

    // Shows the document as it may be sent with `canSync`; `sending` makes the button busy.
    void show(const DocumentRecord &document, bool canSync, bool sending);

    BusyButton *sendButton() const { return m_send; }
    // The reason under the status; hidden when the document may be sent.
    QLabel *reasonLabel() const { return m_reason; }
    QLabel *notSentLabel() const { return m_notSent; }
    AgreementStatusChip *statusChip() const { return m_chip; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    DocumentRecord m_document;
    bool m_canSync = false;
    bool m_sending = false;
    ElidedLabel *m_title = nullptr;
    AgreementStatusChip *m_chip = nullptr;
    QLabel *m_notSent = nullptr;
    QLabel *m_reason = nullptr;
    BusyButton *m_send = nullptr;
};

} // namespace kelmor
