// The actions of the preview's buttons and the reads behind the screen. Each action sets
// its own busy flag once its dialogs and checks are past and clears it when it ends; a
// coroutine touches the screen only while it still exists.

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/diagnostics/user_friendly_error_service.h"
#include "core/l10n/app_localizations.h"
#include "core/platform/share_sink.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/delete_question.h"
#include "core/widgets/share_outcome_message.h"
#include "features/company_branding/company_providers.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/documents/application/document_creation_service.h"
#include "features/documents/application/document_snapshot.h"
#include "features/documents/application/document_validation_service.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/document_screen_load.h"
#include "features/pdf/data/pdf_lifecycle_service.h"
#include "features/pdf/data/pdf_share_service.h"
#include "features/pdf/pdf_providers.h"
#include "features/pdf/presentation/draft_preview_screen.h"
#include "features/pdf/presentation/missing_blocks_dialog.h"
#include "features/sync/application/auto_sync_coordinator.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/domain/sync_api_exception.h"
#include "features/sync/sync_providers.h"

#include <QPointer>

namespace kelmor {

namespace {

// Goes to the error reporting with each failed delete or save and with the document read, so that
// their entries name the screen they came from.
const QString kDraftPreviewActionsScreen = QStringLiteral("draft_preview");

// The key is turned into a string byte by byte as Latin-1, so it must be a plain literal key and
// not translated text.
QString text(const char *key)
{
    return AppLocalizations::text(QString::fromLatin1(key));
}

// Signed in with a server address and a company active; a read that fails counts as no.
QCoro::Task<bool> readCanSync(SyncController *sync, CompanyProfileRepository *companies)
{
    bool canSync = false;
    try {
        auto readAccount = sync->account();
        const SyncAccount account = co_await std::move(readAccount);
        // The company is read only once the account is known to be signed in. Signed in without an
        // active company still answers no.
        if (account.signedIn) {
            auto readCompany = companies->active();
            const std::optional<CompanyProfile> company = co_await std::move(readCompany);
            canSync = company.has_value();
        }
    } catch (...) {
        // A throw from either read ends here, so the callers get a plain yes or no and need no
        // handling of their own.
        canSync = false;
    }
    co_return canSync;
}

// Path is set on success and stays empty on failure, when error holds the text; generationFinished
// tells the two apart by path alone. Only the screen is watched by a QPointer: the service and the
// coordinator are plain pointers and must outlive the coroutine.
QCoro::Task<> generateDocumentPdf(QPointer<DraftPreviewScreen> screen, PdfLifecycleService *pdf,
                                  AutoSyncCoordinator *autoSync, QString documentId)
{
    std::optional<QString> path;
    QString error;
    try {
        auto generating = pdf->generate(documentId);
        const GeneratedFile file = co_await std::move(generating);
        path = file.filePath;
    } catch (...) {
        error = errorText(std::current_exception());
    }
    // The new PDF should reach the company's other devices: the coordinator decides
    // whether a run starts, and nobody waits for it.
    if (path)
        runDetached(autoSync->trigger(SyncTrigger::DocumentCompleted));
    // This check stands after the sync trigger on purpose: a PDF that is finished once the screen
    // is gone is still offered to the coordinator, and only the report to the screen is dropped.
    if (screen)
        screen->generationFinished(path, error);
}

// Serves both PDF buttons: with open set it opens the file, otherwise it shares it. No busy flag
// is involved, so nothing has to be cleared when the screen is gone.
QCoro::Task<> openDocumentPdf(QPointer<DraftPreviewScreen> screen, PdfShareService *share, QString path, bool open)
{
    QString error;
    ShareOutcome outcome;
    try {
        if (open) {
            auto opening = share->open(path);
            co_await std::move(opening);
        } else {
            auto sharing = share->share(path);
            outcome = co_await std::move(sharing);
        }
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (!screen)
        co_return;
    // A failure is told by its own text, and the outcome is looked at only when nothing was
    // thrown.
    if (!error.isEmpty())
        screen->showMessage(error);
    else
        tellShareOutcome(screen, outcome);
}

QCoro::Task<> createDerivedDocument(QPointer<DraftPreviewScreen> screen, DocumentCreationService *creation,
                                    DocumentType type, QString sourceId)
{
    std::optional<QString> newId;
    QString error;
    try {
        auto creating = creation->create(type, sourceId);
        newId = co_await std::move(creating);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    // The new document exists by now whether or not the screen does; without the screen there is
    // just no navigation to it.
    if (screen)
        screen->derivingFinished(newId, error);
}

// The message of a refused or failed send for approval.
QString sendFailureMessage(std::exception_ptr failure)
{
    // An exception_ptr does not reveal its type, so it is thrown again here and sorted by the
    // handlers. Anything but a SyncApiException falls through to the general text at the end.
    try {
        std::rethrow_exception(failure);
    } catch (const SyncApiException &refusal) {
        if (refusal.statusCode() == 404)
            return text("sendForApprovalNotOnServer");
        if (refusal.statusCode() == 422)
            return text("sendForApprovalNeedsClient");
        // Any other status keeps its number visible: a 500 gives the general failure text followed
        // by " (HTTP 500)".
        return text("sendForApprovalFailed") + QStringLiteral(" (HTTP %1)").arg(refusal.statusCode());
    } catch (...) {
    }
    return errorText(failure);
}

// Takes the record by value, because a reload may replace the screen's state while the coroutine
// waits. The steps are: read the right to sync, check the document against it, raise the busy
// flag, send, report. The screen is tested again after each wait.
QCoro::Task<> sendDocumentForApproval(QPointer<DraftPreviewScreen> screen, SyncController *sync,
                                      CompanyProfileRepository *companies, DocumentRecord document)
{
    // Read once here, whatever the card showed.
    auto reading = readCanSync(sync, companies);
    const bool canSync = co_await std::move(reading);
    if (!screen)
        co_return;
    // The card gets the fresh answer too, so it agrees with the decision made just below.
    screen->setCanSync(canSync);
    if (!canSendDocumentForApproval(document, canSync)) {
        const QString reason = sendForApprovalBlockReason(appTranslate(), document, canSync);
        // An empty reason means there is nothing to explain: the send then ends without a message.
        if (!reason.isEmpty())
            screen->showMessage(reason);
        co_return;
    }
    // The flag goes up only after the check, so a refused send never has to take it down. From
    // here on each path with a live screen ends in sendingFinished, which clears it.
    screen->sendingStarted();
    std::exception_ptr failure;
    try {
        auto sending = sync->sendForApproval(document.id);
        co_await std::move(sending);
    } catch (...) {
        // Kept as an exception and not as text, because sendFailureMessage chooses its wording by
        // the status code inside.
        failure = std::current_exception();
    }
    if (!screen)
        co_return;
    if (failure)
        screen->sendingFinished(sendFailureMessage(failure), false);
    else
        screen->sendingFinished(text("sendForApprovalSuccess"), true);
}

// The optional error decides the result: empty means deleted. The failure is logged before the
// screen is looked at, so it is recorded even when the user has left the preview meanwhile.
QCoro::Task<> deleteDraft(QPointer<DraftPreviewScreen> screen, DocumentRepository *documents,
                          ErrorReporting *reporting, QString documentId)
{
    std::optional<QString> error;
    try {
        auto deleting = documents->deleteDocument(documentId);
        co_await std::move(deleting);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (error) {
        // Journalled like any uncaught failure, but the user is also told that the
        // document is still there.
        runDetached(reporting->logError(*error, std::nullopt, QStringLiteral("delete"), kDraftPreviewActionsScreen));
        if (screen)
            screen->deletingFinished(
                AppLocalizations::text(UserFriendlyErrorService().messageKey(*error, QStringLiteral("database"))),
                false);
        co_return;
    }
    if (screen)
        screen->deletingFinished(text("draftDeleted"), true);
}

// Saving here writes no edited fields: the preview holds none, and the repository is only asked to
// touch the document. The reload after a success then shows the record as it stands.
QCoro::Task<> saveDocument(QPointer<DraftPreviewScreen> screen, DocumentRepository *documents,
                           ErrorReporting *reporting, QString documentId)
{
    std::optional<QString> error;
    try {
        auto touching = documents->touch(documentId);
        co_await std::move(touching);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (error) {
        // One call both reports the failure and gives the key of the message for the user. It
        // comes before the screen check, so a closed screen does not swallow the report.
        const QString key =
            reporting->reportSaveError(*error, std::nullopt, QStringLiteral("save"), QStringLiteral("saveError"), kDraftPreviewActionsScreen);
        if (screen)
            screen->savingFinished(AppLocalizations::text(key), false);
        co_return;
    }
    if (screen)
        screen->savingFinished(text("saved"), true);
}

} // namespace

// The result comes through the callback at the end, so code after a call must not count on a new
// m_state. It runs once on construction and again after a finished generation, send or save.
void DraftPreviewScreen::reload()
{
    // A slower earlier read must not replace what a later one showed. Opening the
    // preview completes the default signature slots.
    auto read = m_providers.documents.documentSnapshotReaderProvider.read().read(m_documentId, SignatureSlots::Complete);
    m_read.start<DocumentScreenLoad<DocumentSnapshot>>(
        this,
        loadForDocumentScreen(std::move(read), &m_providers.core.errorReportingProvider.read(),
                              kDraftPreviewActionsScreen),
        [this](DocumentScreenLoad<DocumentSnapshot> load) {
            // Without a value the load carries the key of a message instead; showLoadError decides
            // whether that message may replace what is on the screen.
            if (load.value)
                showState(std::move(*load.value));
            else
                showLoadError(AppLocalizations::text(load.errorKey));
        });
}

// Runs apart from the document read, and either may finish first: setCanSync keeps the answer
// until there is a card to show it on.
void DraftPreviewScreen::refreshCanSync()
{
    m_canSyncRead.start<bool>(this,
                              readCanSync(&m_providers.sync.syncControllerProvider.read(),
                                          &m_providers.companies.companyProfileRepositoryProvider.read()),
                              [this](bool canSync) { setCanSync(canSync); });
}

// Three ways out: missing required blocks stop the generation, missing recommended ones ask first,
// and a complete document starts at once. The busy flag is left to startGeneration, so a cancelled
// question leaves nothing to undo.
void DraftPreviewScreen::generatePdf()
{
    if (!m_state || m_generating)
        return;
    // The data as last read, not read again.
    const DocumentSnapshot &s = *m_state;
    const DocumentValidationResult result =
        DocumentValidationService().validate(s.record, s.defects, s.signatures, s.stages, s.operations, s.periods);
    const DocumentType type = s.record.documentType;
    // Required issues win: with one required and three recommended issues only the required one is
    // shown, and the question about the others waits for a later press.
    if (!result.required.isEmpty()) {
        QList<DocumentBlock> blocks;
        for (const DocumentValidationIssue &issue : result.required)
            blocks.append(issue.block);
        // The user may pick a block after the screen is gone, hence the guarded pointer in place
        // of a bare this.
        showMissingBlocksDialog(this, type, blocks, [self = QPointer(this)](DocumentBlock block) {
            if (self)
                self->m_navigator.go(previewBlockRoute(self->m_documentId, block));
        });
        return;
    }
    if (!result.recommended.isEmpty()) {
        const Translate translate = appTranslate();
        QStringList labels;
        for (const DocumentValidationIssue &issue : result.recommended)
            labels.append(DocumentBlockLabels::label(issue.block, translate, type));
        askConfirmation(this,
                        {translate(QStringLiteral("recommendedFieldsMissing")), labels.join(QLatin1Char('\n')),
                         translate(QStringLiteral("cancel")), translate(QStringLiteral("continueWithoutSignatures"))},
                        [self = QPointer(this)](ConfirmAnswer answer) {
                            // Any answer but Yes ends here with nothing changed.
                            if (self && answer == ConfirmAnswer::Yes)
                                self->startGeneration();
                        });
        return;
    }
    startGeneration();
}

void DraftPreviewScreen::startGeneration()
{
    // Tested again, as generatePdf made its check before the question was shown and a generation
    // may have begun since.
    if (m_generating)
        return;
    m_generating = true;
    applyBusyFlags();
    runDetached(generateDocumentPdf(this, &m_providers.pdf.pdfLifecycleServiceProvider.read(),
                                    &m_providers.sync.autoSyncCoordinatorProvider.read(), m_documentId));
}

// The flag is cleared before the result is looked at, so a failure leaves the button usable for
// another try. After a success the reload brings in the new path, from which the PDF card and the
// button's label are built.
void DraftPreviewScreen::generationFinished(const std::optional<QString> &filePath, const QString &error)
{
    m_generating = false;
    applyBusyFlags();
    if (!filePath) {
        showMessage(error);
        return;
    }
    showMessage(text("pdfReady") + QStringLiteral(": ") + *filePath);
    reload();
}

// The path is taken from the state at the moment of the click. The button stands on the PDF card,
// which is built only for a path that is not empty.
void DraftPreviewScreen::openPdf()
{
    if (!m_state)
        return;
    runDetached(openDocumentPdf(this, &m_providers.pdf.pdfShareServiceProvider.read(),
                                m_state->record.pdfPath.value_or(QString()), true));
}

void DraftPreviewScreen::sharePdf()
{
    if (!m_state)
        return;
    runDetached(openDocumentPdf(this, &m_providers.pdf.pdfShareServiceProvider.read(),
                                m_state->record.pdfPath.value_or(QString()), false));
}

void DraftPreviewScreen::createDerived()
{
    if (!m_state || m_creatingDerived)
        return;
    // The same function decides in buildActions whether the button exists; a type without a
    // derived one ends here before the flag is set.
    const std::optional<DocumentType> derived = derivedDocumentType(m_state->record.documentType);
    if (!derived)
        return;
    m_creatingDerived = true;
    applyBusyFlags();
    runDetached(createDerivedDocument(this, &m_providers.documents.documentCreationServiceProvider.read(), *derived,
                                      m_documentId));
}

void DraftPreviewScreen::derivingFinished(const std::optional<QString> &newDocumentId, const QString &error)
{
    m_creatingDerived = false;
    applyBusyFlags();
    if (!newDocumentId) {
        showMessage(error);
        return;
    }
    // The preview stays below the new document's editor.
    m_navigator.push(documentOverviewRoute(*newDocumentId, false));
}

// The busy flag is not set here: the coroutine calls sendingStarted once the document has passed
// its check. The record goes along as a copy.
void DraftPreviewScreen::sendForApproval()
{
    if (!m_state || m_sending)
        return;
    runDetached(sendDocumentForApproval(this, &m_providers.sync.syncControllerProvider.read(),
                                        &m_providers.companies.companyProfileRepositoryProvider.read(),
                                        m_state->record));
}

void DraftPreviewScreen::sendingStarted()
{
    m_sending = true;
    applyBusyFlags();
}

// Only a successful send reads the document again; after a failure the card returns to the state
// it had, with the button free again.
void DraftPreviewScreen::sendingFinished(const QString &message, bool sent)
{
    m_sending = false;
    applyBusyFlags();
    if (sent)
        reload();
    showMessage(message);
}

// Needs no loaded state, since the id alone names the document. The flag is raised in
// startDeleting, after the question, so declining leaves the button as it was.
void DraftPreviewScreen::deleteDocument()
{
    if (m_deleting)
        return;
    askToDeleteRecord(this, [this] { startDeleting(); });
}

void DraftPreviewScreen::startDeleting()
{
    if (m_deleting)
        return;
    m_deleting = true;
    applyBusyFlags();
    runDetached(deleteDraft(this, &m_providers.documents.documentRepositoryProvider.read(),
                            &m_providers.core.errorReportingProvider.read(), m_documentId));
}

// After a failure the screen stays with its data, and the button can be pressed again. After a
// success the message is shown first and the navigation comes last, because it may take this
// screen away.
void DraftPreviewScreen::deletingFinished(const std::optional<QString> &message, bool deleted)
{
    m_deleting = false;
    applyBusyFlags();
    if (message)
        showMessage(*message);
    // Also from the history's detail pane: the history is built again without the document.
    if (deleted)
        m_navigator.goInHomeShell(QStringLiteral("/documents/history"));
}

void DraftPreviewScreen::save()
{
    if (m_saving)
        return;
    m_saving = true;
    applyBusyFlags();
    runDetached(saveDocument(this, &m_providers.documents.documentRepositoryProvider.read(),
                             &m_providers.core.errorReportingProvider.read(), m_documentId));
}

// A failed save keeps the shown state as it is; only a successful one has something new to read.
void DraftPreviewScreen::savingFinished(const QString &message, bool saved)
{
    m_saving = false;
    applyBusyFlags();
    showMessage(message);
    if (saved)
        reload();
}

} // namespace kelmor
