/*
 * Edits one signature slot of a document: the side, the signer's name and the position. The
 * constructor builds the form and starts a detached load, whose result fills the fields and is
 * kept as the baseline for telling edits. Save and Sign share one path that validates, asks when a
 * signed slot would pass to another signer, and then runs a detached save. The end of the save
 * unlocks the buttons and leads to the list or the pad, or shows an error and stays. Both
 * coroutines hold the screen by QPointer, since it may close before they finish.
 */
#include "features/documents/presentation/signature_edit_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/layout/layout_size.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/discard_question.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/transient_message_bar.h"
#include "features/documents/data/signature_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/document_child_routes.h"
#include "features/documents/domain/signature_party.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/list_card_icons.h"
#include "features/documents/presentation/widgets/required_text_field.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelmor {

namespace {

const QString kSignatureEditScreen = QStringLiteral("signature_edit");

// A new slot has no id, so nothing is read and the screen is shown with its defaults. That path
// never suspends and reaches showLoaded() before the caller goes on.
QCoro::Task<> loadSlot(QPointer<SignatureEditScreen> screen, SignatureRepository *signatures,
                       std::optional<QString> signatureId)
{
    std::optional<Signature> slot;
    if (signatureId) {
        auto read = signatures->byId(*signatureId);
        slot = co_await std::move(read);
    }
    if (screen)
        screen->showLoaded(slot);
}

// The request is a copy in the coroutine frame, so later typing cannot alter what is written. The
// repository and the error reporting are plain pointers and must outlive the save, even if the
// screen does not.
QCoro::Task<> saveSlot(QPointer<SignatureEditScreen> screen, SignatureRepository *signatures,
                       ErrorReporting *reporting, SignatureSaveRequest request, bool clearImage)
{
    std::optional<QString> error;
    try {
        // The image goes first: should the save then fail, the slot is unsigned under
        // its old signer, never signed under the new one.
        if (clearImage && request.id) {
            auto clear = signatures->clearImage(*request.id);
            co_await std::move(clear);
        }
        auto write = signatures->save(request);
        co_await std::move(write);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    std::optional<QString> key;
    // The failure is reported before the screen is tested, so it is recorded even when the user
    // has already left. The returned key names the message to show, if there is one.
    if (error)
        key = reporting->reportSaveError(*error, std::nullopt, QStringLiteral("save"), QStringLiteral("saveError"),
                                         kSignatureEditScreen);
    if (screen)
        screen->saveEnded(!error, key);
}

} // namespace

SignatureEditScreen::SignatureEditScreen(QString documentId, std::optional<QString> signatureId, bool fromPreview,
                                         CoreProviders &core, DocumentProviders &documents, Navigator &navigator,
                                         QWidget *parent)
    : QWidget(parent), m_documentId(std::move(documentId)), m_signatureId(std::move(signatureId)),
      m_fromPreview(fromPreview), m_core(core), m_documents(documents), m_navigator(navigator)
{
    setObjectName(QStringLiteral("SignatureEditScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    m_appBar = new KelmorAppBar(navigator,
                                {AppLocalizations::text(m_signatureId ? QStringLiteral("editSignature")
                                                                      : QStringLiteral("addSignature")),
                                 listRoute(), {}, true, true},
                                this);
    m_appBar->setBackHandler([this] { back(); });

    m_pages = new LoadStatePages(this);

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    auto *sideLabel = new ElidedLabel(AppLocalizations::text(QStringLiteral("signatureType")), form);
    sideLabel->setProperty("fieldLabel", true);
    m_sideBox = new QComboBox(form);
    m_sideBox->setObjectName(QStringLiteral("signatureSide"));
    m_sideBox->setAccessibleName(sideLabel->text());
    // The side box takes its width hint from eight characters plus an icon, so a long translated
    // label does not stretch the form.
    m_sideBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_sideBox->setMinimumContentsLength(8);
    sideLabel->setBuddy(m_sideBox);
    // activated comes only from the user's own choice, so refilling the box in fillSides() does
    // not overwrite m_side.
    connect(m_sideBox, &QComboBox::activated, this, [this](int index) {
        const QString value = m_sideBox->itemData(index).toString();
        if (!value.isEmpty())
            m_side = value;
    });
    column->addWidget(sideLabel);
    column->addSpacing(4);
    column->addWidget(m_sideBox);
    column->addSpacing(12);

    m_name = new RequiredTextField(
        AppLocalizations::text(QStringLiteral("personName")), 1,
        KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Name, TextInputAction::Next), true, form);
    m_name->setObjectName(QStringLiteral("signerName"));
    column->addWidget(m_name);
    column->addSpacing(12);
    m_position = new RequiredTextField(
        AppLocalizations::text(QStringLiteral("personPosition")), 1,
        KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Sentence, TextInputAction::Done), false, form);
    m_position->setObjectName(QStringLiteral("signerPosition"));
    column->addWidget(m_position);
    column->addSpacing(12);

    const ColorScheme &scheme = shownTheme(this).scheme;
    m_sign = new QPushButton(ListCardIcons::pen().icon(20, scheme.primary), AppLocalizations::text(QStringLiteral("sign")),
                             form);
    m_sign->setObjectName(QStringLiteral("signButton"));
    setButtonKind(m_sign, ButtonKind::Outlined);
    m_sign->setMinimumHeight(52);
    // The pad's route contains the slot's id, so a new slot has to be saved before it can be
    // signed.
    m_sign->setEnabled(m_signatureId.has_value());
    connect(m_sign, &QPushButton::clicked, this, &SignatureEditScreen::sign);
    column->addWidget(m_sign);
    column->addSpacing(12);
    m_save = new QPushButton(DocumentIcons::save().icon(20, scheme.onPrimary),
                             AppLocalizations::text(QStringLiteral("save")), form);
    m_save->setObjectName(QStringLiteral("saveSignatureSlot"));
    setButtonKind(m_save, ButtonKind::Filled);
    m_save->setMinimumHeight(52);
    connect(m_save, &QPushButton::clicked, this, &SignatureEditScreen::save);
    column->addWidget(m_save);
    column->addStretch();

    // Return in the position field saves, as the last field's "done" does.
    connect(m_position->field()->lineEdit(), &QLineEdit::returnPressed, this, &SignatureEditScreen::save);

    m_pages->addContent(centredScrollColumn(form, kContentMaxWidth, m_pages));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_pages, 1);

    // Each pair begins with the widget the last pair ended with. Qt builds the chain one link at a
    // time, so the calls must stay in this order.
    setTabOrder(m_sideBox, m_name->field()->input());
    setTabOrder(m_name->field()->input(), m_position->field()->input());
    setTabOrder(m_position->field()->input(), m_sign);
    setTabOrder(m_sign, m_save);

    fillSides();
    // This has to stay last: for a new slot the load finishes inside this call, and showLoaded()
    // uses the pages, the side box and both text fields.
    runDetached(loadSlot(this, &m_documents.signatureRepositoryProvider.read(), m_signatureId));
}

// Usable from the constructor for the app bar, because the document id and the preview flag are
// set in the initializer list.
QString SignatureEditScreen::listRoute() const
{
    return documentChildRoute(m_documentId, {QStringLiteral("signatures")}, m_fromPreview);
}

// Runs once in the constructor and again after the load, when m_side may have changed. A side
// other than the two standard ones is added as a third entry at index 2, so indexOf() always finds
// m_side and the box is not left blank.
void SignatureEditScreen::fillSides()
{
    const Translate translate = appTranslate();
    QStringList sides{QStringLiteral("executor"), QStringLiteral("customer")};
    if (!sides.contains(m_side))
        sides.append(m_side);
    m_sideBox->clear();
    for (const QString &side : sides)
        m_sideBox->addItem(signaturePartyLabel(translate, side), side);
    m_sideBox->setCurrentIndex(int(sides.indexOf(m_side)));
}

void SignatureEditScreen::showLoaded(const std::optional<Signature> &slot)
{
    if (slot) {
        // A stored side that cannot be normalized falls back to "customer". The baseline below
        // takes the resulting value, so the fallback alone does not count as an edit.
        m_side = normalizeSignatureParty(slot->signatureType).value_or(QStringLiteral("customer"));
        m_name->setText(slot->personName);
        m_position->setText(slot->personPosition.value_or(QString()));
        // Either a signing time or an image path marks the slot as signed, so a slot with only one
        // of them still brings up the question about a changed signer.
        m_loadedSigned = slot->signedAt.has_value() || slot->signatureImagePath.has_value();
    }
    // The baseline is read back from the fields, not from the slot. If a field alters the text it
    // is given, the form still starts out unchanged.
    m_loadedSide = m_side;
    m_loadedName = m_name->text();
    m_loadedPosition = m_position->text();
    fillSides();
    m_loaded = true;
    m_pages->showContent();
    m_sideBox->setFocus();
}

// Before the load there is no baseline, so nothing counts as changed. Names are compared
// untrimmed: a trailing space is an edit here, though saveThen() does not see it as a new signer.
bool SignatureEditScreen::hasChanges() const
{
    return m_loaded && (m_side != m_loadedSide || m_name->text() != m_loadedName ||
                        m_position->text() != m_loadedPosition);
}

void SignatureEditScreen::save()
{
    saveThen(false);
}

// Does nothing before the load, when the form does not yet hold the slot's values, during a
// running save, or when the name field fails its validation. openPad is carried through the
// question to startSave().
void SignatureEditScreen::saveThen(bool openPad)
{
    if (!m_loaded || m_saving || !m_name->validate())
        return;
    // A slot signed before anyone was named has no previous signer: naming it keeps the
    // drawing. A named signer replaced, or another side, would leave it under someone else.
    const QString loadedName = m_loadedName.trimmed();
    // Only a slot loaded as signed can ask. Another side always does; another name does only if
    // one was loaded. A changed position never does, since the signer stays the same.
    const bool signerChanged =
        m_loadedSigned && (m_side != m_loadedSide || (!loadedName.isEmpty() && m_name->text().trimmed() != loadedName));
    if (!signerChanged) {
        startSave(false, openPad);
        return;
    }
    // The answer arrives after this method has returned, so the handler must allow for a screen
    // that is gone. Any answer but Yes saves nothing and keeps the edits.
    const QPointer<SignatureEditScreen> self(this);
    askConfirmation(this,
                    {AppLocalizations::text(QStringLiteral("signerChangedQuestion")),
                     AppLocalizations::text(QStringLiteral("signerChangedText")),
                     AppLocalizations::text(QStringLiteral("cancel")), AppLocalizations::text(QStringLiteral("save"))},
                    [self, openPad](ConfirmAnswer answer) {
                        if (answer == ConfirmAnswer::Yes && self)
                            self->startSave(true, openPad);
                    });
}

void SignatureEditScreen::startSave(bool clearImage, bool openPad)
{
    // Checked again because the question does not block: another save may have started while it
    // was open.
    if (m_saving)
        return;
    // The flags and buttons are set before the coroutine starts, since a save that finishes
    // without suspending would call saveEnded() at once, and setting them afterwards would lock
    // the form for good.
    m_saving = true;
    m_openPadAfterSave = openPad;
    m_save->setEnabled(false);
    m_sign->setEnabled(false);
    SignatureSaveRequest request;
    request.documentId = m_documentId;
    // The fields are read now, not when Save was pressed, and the name and position are stored
    // without outer spaces.
    request.personName = m_name->text().trimmed();
    request.personPosition = m_position->text().trimmed();
    request.signatureType = m_side;
    // Empty for a new slot; saveSlot() then has no image to clear.
    request.id = m_signatureId;
    runDetached(saveSlot(this, &m_documents.signatureRepositoryProvider.read(), &m_core.errorReportingProvider.read(),
                         request, clearImage));
}

// Unlocks the form for either outcome. After a failure the fields keep the user's text and the
// baseline is untouched, so the edits still count as unsaved and Save can be tried again.
void SignatureEditScreen::saveEnded(bool saved, const std::optional<QString> &messageKey)
{
    m_saving = false;
    m_save->setEnabled(true);
    m_sign->setEnabled(m_signatureId.has_value());
    if (saved) {
        // Nothing of the screen is used after the navigation, which may take it away.
        m_navigator.go(m_openPadAfterSave ? padRoute() : listRoute());
        return;
    }
    if (messageKey)
        TransientMessageBar::showMessage(this, AppLocalizations::text(*messageKey));
}

void SignatureEditScreen::back()
{
    const QPointer<SignatureEditScreen> self(this);
    // The decision to leave may come later, from the question, so the handler checks that the
    // screen still exists before using its navigator.
    leaveOrAskToDiscard(this, hasChanges(), QStringLiteral("discardEditsQuestion"), [self] {
        if (self)
            self->m_navigator.go(self->listRoute());
    });
}

// The empty fallback for the id is not reached: sign() returns without an id, and only sign() asks
// for the pad after a save.
QString SignatureEditScreen::padRoute() const
{
    return documentChildRoute(m_documentId, {QStringLiteral("signatures"), m_signatureId.value_or(QString()),
                                             QStringLiteral("pad")},
                              m_fromPreview);
}

// The typed signer is what the user means to sign as: it is saved first (with the same
// question as Save when a signed slot changes its signer), then the pad opens.
void SignatureEditScreen::sign()
{
    if (!m_signatureId || m_saving)
        return;
    // An unchanged form goes straight to the pad, with no validation and no write. Otherwise the
    // pad opens only from saveEnded(), so a refused question or a failed save keeps the user here.
    if (hasChanges()) {
        saveThen(true);
        return;
    }
    m_navigator.go(padRoute());
}

} // namespace kelmor
