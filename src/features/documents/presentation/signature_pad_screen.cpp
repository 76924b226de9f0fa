/*
 * Turns the strokes drawn on a pad into a stored signature image, or removes the stored one, and
 * then goes to the slot's editor. save() takes a snapshot of the pad and hands it to the detached
 * storeSignature, which reports back through saveEnded if the screen still exists. While m_saving
 * is set, save() and clear() do nothing, so a second write cannot start from here. m_changed
 * decides whether back() has something to ask about, and m_cleared tells a pad emptied with Clear
 * from one that was simply left blank.
 */
#include "features/documents/presentation/signature_pad_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/discard_question.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/transient_message_bar.h"
#include "features/documents/data/signature_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/document_child_routes.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/list_card_icons.h"
#include "features/documents/presentation/widgets/signature_pad.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace kelmor {

namespace {

const QString kSignaturePadScreen = QStringLiteral("signature_pad");

// `png` empty: the pad was cleared and the stored signature goes.
QCoro::Task<> storeSignature(QPointer<SignaturePadScreen> screen, SignatureRepository *signatures,
                             ErrorReporting *reporting, QString signatureId, QByteArray png, bool remove)
{
    // Stays empty on success; a value means failure and carries the text for the report. The
    // parameters are taken by value, so they live in the coroutine's frame across the awaits, and
    // the QPointer turns null if the screen is destroyed meanwhile.
    std::optional<QString> error;
    try {
        if (remove) {
            auto clear = signatures->clearImage(signatureId);
            co_await std::move(clear);
        } else {
            // Throwing here sends an encoding failure down the same path as a failed write, so an
            // empty image never reaches saveImage.
            if (png.isEmpty())
                throw std::runtime_error("Could not encode signature");
            auto write = signatures->saveImage(signatureId, png);
            co_await std::move(write);
        }
    } catch (...) {
        // current_exception() refers to the failure only inside the handler, so its text is taken
        // now and reported below.
        error = errorText(std::current_exception());
    }
    QString key = remove ? QStringLiteral("signatureRemoved") : QStringLiteral("signatureSaved");
    // On failure the key of the success message is replaced by the one the report returns. This
    // runs before the screen is checked, so an error is reported even when the user has already
    // left.
    if (error)
        key = reporting->reportSaveError(*error, std::nullopt, QStringLiteral("save"),
                                         QStringLiteral("signatureSaveError"), kSignaturePadScreen);
    if (screen)
        screen->saveEnded(!error, key);
}

} // namespace

// The ids are moved into the members first, so the body, including its call of editorRoute(), must
// read the members and not the parameters.
SignaturePadScreen::SignaturePadScreen(QString documentId, QString signatureId, bool fromPreview, CoreProviders &core,
                                       DocumentProviders &documents, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_documentId(std::move(documentId)), m_signatureId(std::move(signatureId)),
      m_fromPreview(fromPreview), m_core(core), m_documents(documents), m_navigator(navigator)
{
    setObjectName(QStringLiteral("SignaturePadScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    const ColorScheme &scheme = shownTheme(this).scheme;

    m_barSave = new QPushButton(AppLocalizations::text(QStringLiteral("save")));
    m_barSave->setObjectName(QStringLiteral("padBarSave"));
    setButtonKind(m_barSave, ButtonKind::Text);
    connect(m_barSave, &QPushButton::clicked, this, &SignaturePadScreen::save);
    m_appBar = new KelmorAppBar(navigator,
                                {AppLocalizations::text(QStringLiteral("signature")), editorRoute(), {m_barSave},
                                 true, true},
                                this);
    // Sends the bar's back action through back(), which asks about unsaved changes before it
    // navigates.
    m_appBar->setBackHandler([this] { back(); });

    auto *hint = new QLabel(AppLocalizations::text(QStringLiteral("signatureHint")), this);
    hint->setObjectName(QStringLiteral("signatureHint"));
    hint->setWordWrap(true);
    setTextStyle(hint, TextStyle::TitleMedium);

    m_pad = new SignaturePad(this);
    // A change that leaves strokes on the pad ends the cleared state, so the next save writes an
    // image. A change that leaves it empty keeps m_cleared as it was.
    connect(m_pad, &SignaturePad::changed, this, [this] {
        m_changed = true;
        if (!m_pad->strokes().isEmpty())
            m_cleared = false;
    });

    m_clear = new QPushButton(ListCardIcons::refresh().icon(20, scheme.primary),
                              AppLocalizations::text(QStringLiteral("clearSignature")), this);
    m_clear->setObjectName(QStringLiteral("clearSignature"));
    setButtonKind(m_clear, ButtonKind::Outlined);
    m_clear->setMinimumHeight(52);
    connect(m_clear, &QPushButton::clicked, this, &SignaturePadScreen::clear);
    m_save = new BusyButton(this);
    m_save->setObjectName(QStringLiteral("saveSignature"));
    m_save->setIdleContent(AppLocalizations::text(QStringLiteral("saveSignature")),
                           DocumentIcons::save().icon(20, scheme.onPrimary));
    m_save->setBusyText(AppLocalizations::text(QStringLiteral("saving")));
    setButtonKind(m_save, ButtonKind::Filled);
    m_save->setMinimumHeight(52);
    connect(m_save, &QPushButton::clicked, this, &SignaturePadScreen::save);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 16, 16, 16);
    buttons->setSpacing(12);
    buttons->addWidget(m_clear, 1);
    buttons->addWidget(m_save, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    auto *hintRow = new QVBoxLayout;
    hintRow->setContentsMargins(16, 12, 16, 8);
    hintRow->addWidget(hint);
    layout->addLayout(hintRow);
    auto *padRow = new QVBoxLayout;
    padRow->setContentsMargins(16, 0, 16, 0);
    padRow->addWidget(m_pad);
    layout->addLayout(padRow, 1);
    layout->addLayout(buttons);

    // The pad takes no keyboard focus: Tab runs back, Save, Clear and Save signature.
    setTabOrder(m_appBar->backButton(), m_barSave);
    // Each call puts its second widget right after its first, so the calls have to follow the
    // chain from left to right.
    setTabOrder(m_barSave, m_clear);
    setTabOrder(m_clear, m_save);
}

QString SignaturePadScreen::editorRoute() const
{
    return documentChildRoute(m_documentId, {QStringLiteral("signatures"), m_signatureId, QStringLiteral("edit")},
                              m_fromPreview);
}

void SignaturePadScreen::setSaving(bool saving)
{
    // Compared before the assignment, so that savingChanged is emitted for a real change and not
    // when the same value is set twice.
    const bool changed = m_saving != saving;
    m_saving = saving;
    m_save->setBusy(saving);
    m_barSave->setEnabled(!saving);
    m_clear->setEnabled(!saving);
    if (changed)
        Q_EMIT savingChanged(saving);
}

void SignaturePadScreen::clear()
{
    if (m_saving)
        return;
    // The flags are set after the pad is emptied, so they hold whatever the pad's changed handler
    // did during the call. The repository is not touched here.
    m_pad->clear();
    m_changed = true;
    m_cleared = true;
}

void SignaturePadScreen::save()
{
    if (m_saving)
        return;
    // Clear followed by Save gives true and removes the stored image. Clear, a new stroke, then
    // Save gives false, because the stroke reset m_cleared. A pad that was never touched also
    // gives false and ends in the "signatureEmpty" message below.
    const bool remove = m_cleared && m_pad->strokes().isEmpty();
    if (!remove && !hasDrawnSignature(m_pad->strokes())) {
        TransientMessageBar::showMessage(this, AppLocalizations::text(QStringLiteral("signatureEmpty")));
        return;
    }
    setSaving(true);
    // Rendered before the write starts: drawing on meanwhile does not change what is stored.
    const QByteArray png = remove ? QByteArray() : m_pad->toPng();
    // Not awaited: save() returns at once and the result arrives in saveEnded(). The id and the
    // image are copied into the task.
    runDetached(storeSignature(this, &m_documents.signatureRepositoryProvider.read(),
                               &m_core.errorReportingProvider.read(), m_signatureId, png, remove));
}

void SignaturePadScreen::saveEnded(bool saved, const QString &messageKey)
{
    // Unlocks the controls for both outcomes, so after a failure the drawing is still there and
    // can be saved again.
    setSaving(false);
    // Cleared before go() below, so hasUnsavedEdits() already answers false when the navigation
    // starts. After a failure it stays true and leaving still asks.
    if (saved)
        m_changed = false;
    TransientMessageBar::showMessage(this, AppLocalizations::text(messageKey));
    if (saved)
        m_navigator.go(editorRoute());
}

void SignaturePadScreen::back()
{
    // The callback holds a guarded pointer and checks it when it runs, since the screen may have
    // been destroyed by then.
    const QPointer<SignaturePadScreen> self(this);
    leaveOrAskToDiscard(this, m_changed, QStringLiteral("discardSignatureQuestion"), [self] {
        if (self)
            self->m_navigator.go(self->editorRoute());
    });
}

} // namespace kelmor
