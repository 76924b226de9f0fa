#include "features/pdf/presentation/send_for_approval_card.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/elided_label.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/document_status_chip.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace kelmor {

SendForApprovalCard::SendForApprovalCard(std::function<void()> onSend, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("SendForApprovalCard"));
    markCard(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);

    m_title = new ElidedLabel(QString(), this);
    m_title->setObjectName(QStringLiteral("approvalTitle"));
    setTextStyle(m_title, TextStyle::TitleSmall);
    layout->addWidget(m_title);

    m_notSent = new QLabel(this);
    m_notSent->setObjectName(QStringLiteral("approvalNotSent"));
    m_notSent->setWordWrap(true);
    setTextStyle(m_notSent, TextStyle::BodyMediumMuted);
    layout->addWidget(m_notSent);

    m_reason = new QLabel(this);
    m_reason->setObjectName(QStringLiteral("approvalBlockReason"));
    m_reason->setWordWrap(true);
    setTextStyle(m_reason, TextStyle::BodySmallError);
    layout->addWidget(m_reason);

    m_send = new BusyButton(this);
    m_send->setObjectName(QStringLiteral("sendForApprovalButton"));
    setButtonKind(m_send, ButtonKind::Filled);
    m_send->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_send->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_send);
    connect(m_send, &QPushButton::clicked, this, [onSend = std::move(onSend)] {
        if (onSend)
            onSend();
    });
    refresh();
}

void SendForApprovalCard::show(const DocumentRecord &document, bool canSync, bool sending)
{
    m_document = document;
    m_canSync = canSync;
    m_sending = sending;
    refresh();
}

void SendForApprovalCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        refresh();
}

void SendForApprovalCard::refresh()
{
    if (!m_send)
        return;
    const Translate translate = appTranslate();
    m_title->setText(translate(QStringLiteral("agreementStatus")));

    delete m_chip;
    m_chip = nullptr;
    const bool hasAgreement = hasText(m_document.agreementStatus);
    if (hasAgreement) {
        m_chip = new AgreementStatusChip(m_document.agreementStatus, this);
        static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_chip, 0, Qt::AlignLeft);
    }
    m_notSent->setText(translate(QStringLiteral("agreementNotSent")));
    m_notSent->setVisible(!hasAgreement);

    const bool canSend = canSendDocumentForApproval(m_document, m_canSync);
    const QString reason = sendForApprovalBlockReason(translate, m_document, m_canSync);
    m_reason->setText(reason);
    m_reason->setVisible(!canSend && !reason.isEmpty());

    m_send->setIdleContent(translate(QStringLiteral("sendForApproval")),
                           DocumentIcons::send().icon(20, shownTheme(this).scheme.onPrimary));
    m_send->setBusyText(translate(QStringLiteral("saving")));
    m_send->setBusy(m_sending);
    m_send->setEnabled(canSend && !m_sending);
}

} // namespace kelmor
