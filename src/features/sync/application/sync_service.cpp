/*
 * Runs the device's sync cycle and the account operations that tie the device to a company on the
 * server. Public sync calls take one lock and run the cycle in a fixed order: settle the bound
 * company, push, upload, clean up, pull, run the hooks, download, count. Account operations get a
 * session from the server and store it through persistDeviceSession, which also marks the company
 * as due for settling; the next cycle acts on that mark before it pushes. The config store holds
 * the state the two halves share, and m_sessionGeneration makes persistDeviceSession stop when a
 * sign-in or sign-out has overtaken it. When the server reports that the membership has ended, the
 * synced work is wiped and the session closed once the lock is released.
 */
#include "features/sync/application/sync_service.h"

#include "core/database/app_database.h"
#include "core/network/http_call.h"
#include "core/sync/bound_company.h"
#include "features/sync/application/device_owner.h"
#include "features/sync/application/document_pdf_linker.h"
#include "features/sync/application/foreign_document_cleanup.h"
#include "features/sync/application/organisation_company.h"
#include "features/sync/application/sync_api_errors.h"
#include "features/sync/application/sync_apply_service.h"
#include "features/sync/application/sync_company_matcher.h"
#include "features/sync/application/sync_push_service.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/data/sync_session_gate.h"


namespace kelmor {
namespace {

QString membershipEndedText(int kept)
{
    QString text = QStringLiteral("Вы больше не состоите в компании. Рабочие данные удалены с этого устройства; "
                                  "документы остались у компании.");
    // With kept = 0 the text stops after the first two sentences; with kept = 3 it also says that
    // 3 documents with unsent changes stay on the device.
    if (kept > 0)
        text += QStringLiteral(" Документы с неотправленными изменениями (%1) оставлены на этом устройстве.").arg(kept);
    return text;
}

} // namespace

// The reason goes into the middle of a full sentence shown to the user, so it should be a short
// text without its own ending. The message is stored as UTF-8.
SyncCompanyNotSettled::SyncCompanyNotSettled(const QString &reason)
    : std::runtime_error(QStringLiteral("Не удалось подготовить компанию организации на этом устройстве, поэтому "
                                        "изменения не отправлены (%1). Повторите синхронизацию; если ошибка "
                                        "повторится, обратитесь к администратору.")
                             .arg(reason)
                             .toStdString())
{
}

SyncMembershipEnded::SyncMembershipEnded(int keptDocuments)
    : std::runtime_error(membershipEndedText(keptDocuments).toStdString()), m_kept(keptDocuments)
{
}

// Both the status and the detail text must match. A plain 401, such as that of an expired session,
// must not count, because underLockEndingMembership answers a match by wiping the synced work.
bool isMembershipEnded(const SyncApiException &exception)
{
    return exception.statusCode() == 401 &&
           syncErrorDetailText(exception.body()) == QStringLiteral("membership_ended");
}

// Reads the address and the token from the store on each call, so a client built after a session
// change carries the new token, while one built earlier keeps the token it was given.
QCoro::Task<SyncApiClient> buildSyncApiClient(SyncConfigStore &store)
{
    auto readingUrl = store.baseUrl();
    const std::optional<QString> baseUrl = co_await readingUrl;
    auto readingToken = store.accessToken();
    const std::optional<QString> token = co_await readingToken;
    // An empty string counts as missing, the same rule isSignedIn applies, so a caller that
    // checked isSignedIn first does not expect this exception.
    if (!baseUrl || baseUrl->isEmpty() || !token || token->isEmpty())
        throw SyncNotConfigured();
    co_return SyncApiClient(*baseUrl, *token);
}

SyncService::SyncService(AppDatabase &database, SyncConfigStore &store, SyncSessionGate *gate,
                         BlobDirectory blobDirectory, QString serviceBaseUrl, ErrorLogService *journal,
                         QObject *parent)
    : QObject(parent), m_database(database), m_store(store), m_gate(gate), m_blobDirectory(std::move(blobDirectory)),
      m_serviceBaseUrl(std::move(serviceBaseUrl)), m_journal(journal)
{
}

// ---- the lock and the cycle ------------------------------------------------------------

QCoro::Task<> SyncService::whileSyncIdle(std::function<QCoro::Task<>()> work)
{
    // The work shares the lock with the sync cycles, so it does not overlap with one. It does not
    // go through underLockEndingMembership: a membership that ended reaches the caller as the
    // plain API error.
    return withSyncLock<void>(std::move(work));
}

// The caller must already hold the sync lock; this method does not take it. It can run itself once
// more through settleUnderLock, and the nesting ends there because the options for a binding skip
// the push, the only step that settles.
QCoro::Task<SyncSummary> SyncService::runSyncCycle(SyncRunOptions options, FileTransferProgress onFiles)
{
    // Each file step tells its own way, and the end of it.
    const auto progressOf = [onFiles](FileTransfer transfer) -> FileProgress {
        // Without a listener an empty function is passed on, so the file steps get no callback
        // that would in turn call an empty onFiles.
        if (!onFiles)
            return {};
        return [onFiles, transfer](int processed, int total) { onFiles(transfer, processed, total); };
    };
    const auto fileStepEnded = [onFiles] {
        if (onFiles)
            onFiles(FileTransfer::None, 0, 0);
    };
    // The client is built before any step, so a device without a session fails here with
    // SyncNotConfigured and nothing has been changed yet.
    auto building = api();
    const SyncApiClient client = co_await std::move(building);
    SyncPushService push(m_database, client, m_journal);
    SyncApplyService apply(m_database, m_store, m_journal);
    SyncBlobService blobs(m_database, client, m_blobDirectory, m_journal);
    SyncSummary summary;

    bool pushes = !options.skipPush;
    if (pushes) {
        // Nothing goes out before the bound company's local row is settled (a company
        // whose changes take more pages than the settling pull reads is settled by this
        // cycle's pull, and the next run sends), and no copy of that row goes out at all.
        auto settling = settleUnderLock();
        // A nested cycle with its own client and its own summary. That summary is dropped, so the
        // pages pulled while settling are not part of the counts returned here.
        co_await std::move(settling);
        auto waiting = companyAwaitsPull();
        // Asks again instead of using the result of the settling, which says only that a cycle
        // ran. If its pull stopped at the page limit, the mark is still set, pushes becomes false
        // and the changes stay in the outbox for a later run.
        pushes = !co_await std::move(waiting);
    }
    if (pushes) {
        auto folding = foldCompanyCopies();
        co_await std::move(folding);
        auto pushing = push.pushPending();
        const SyncPushOutcome outcome = co_await std::move(pushing);
        summary.pushed = outcome.pushed;
        summary.conflicts = outcome.conflicts;
    }
    if (options.withFiles) {
        auto uploading = blobs.uploadPending(progressOf(FileTransfer::Upload));
        summary.uploaded = co_await std::move(uploading);
        fileStepEnded();
    }
    {
        // Runs in each cycle that gets this far, whatever the options say, and before the pull.
        ForeignDocumentCleanup cleanup(m_database, m_store);
        auto purging = cleanup.run(client);
        co_await std::move(purging);
    }
    {
        bool received = false;
        // The try covers the adoption as well as the pull. If the pages were written and only the
        // adoption failed, listeners must still hear of the new rows before the error goes on.
        try {
            auto pulling = apply.pullPages(client, options.maxPullPages);
            const PulledPages pulled = co_await std::move(pulling);
            summary.pulled = pulled.changes;
            received = pulled.changes > 0;
            // The company is adopted only when the pull has reached the end. Before that its own
            // row may be on a page still to come, and a local company chosen now could be a second
            // copy of it.
            if (pulled.reachedEnd) {
                auto adopting = adoptBoundCompany(client);
                const bool adopted = co_await std::move(adopting);
                received = received || adopted;
            }
        } catch (...) {
            // The pages before the one that failed are written.
            Q_EMIT rowsReceived();
            throw;
        }
        // A pull that brought no changes and adopted nothing emits no signal, so listeners do not
        // reload for nothing. An adoption alone is enough, since it can change local rows without
        // a pulled change.
        if (received)
            Q_EMIT rowsReceived();
    }
    // The hooks run only after a pull that did not throw. Their own failures are swallowed by
    // runHook, so they cannot keep the downloads from starting.
    auto activating = runHook(m_afterPullActivateCompany);
    co_await std::move(activating);
    auto publishing = runHook(m_afterPullPublishLogo);
    co_await std::move(publishing);
    if (options.withFiles) {
        // Downloads follow the pull, so files of documents that arrived in this cycle can be
        // fetched in the same cycle; the linking comes last, when those files are here.
        auto downloading = blobs.downloadMissing(progressOf(FileTransfer::Download));
        summary.downloaded = co_await std::move(downloading);
        fileStepEnded();
        auto linking = linkPdfsFor(m_database);
        co_await std::move(linking);
    }
    // Counted at the end, so refusals recorded by this cycle's push are included. Both counts are
    // also taken when the push was skipped, because they describe the outbox and not this run.
    auto counting = push.stuckCount();
    summary.stuck = co_await std::move(counting);
    auto countingHeld = push.heldCount();
    summary.held = co_await std::move(countingHeld);
    co_return summary;
}

// Returns nothing while no organisation is stored. Otherwise the stored row id wins, and the id
// derived from the organisation id stands in when none was stored.
QCoro::Task<std::optional<QString>> SyncService::boundCompanyRowId()
{
    auto readingOrg = m_store.orgId();
    const std::optional<QString> orgId = co_await std::move(readingOrg);
    if (!orgId)
        co_return std::nullopt;
    auto readingRow = m_store.companyRowId();
    const std::optional<QString> row = co_await std::move(readingRow);
    co_return row ? *row : companyIdForServerCompany(*orgId);
}

// Unlike the hooks started by runHook, a failure here is passed on. It ends the cycle before the
// push, so copies that could not be folded are not sent.
QCoro::Task<> SyncService::foldCompanyCopies()
{
    if (!m_foldCompanyCopies)
        co_return;
    auto reading = boundCompanyRowId();
    const std::optional<QString> row = co_await std::move(reading);
    if (!row)
        co_return;
    auto folding = m_foldCompanyCopies(*row);
    co_await std::move(folding);
}

QCoro::Task<bool> SyncService::isBoundCompany(QString companyId)
{
    auto checking = isSignedIn();
    if (!co_await std::move(checking))
        co_return false;
    // The given id is first passed through currentCompanyIdIn and the result is compared, not the
    // id itself. Both lookups happen in one database call, so no other step of this coroutine
    // comes between them.
    auto reading = m_database.run([companyId](SqlConnection &c) {
        return boundCompanyRowIn(c) == currentCompanyIdIn(c, companyId);
    });
    const bool bound = co_await std::move(reading);
    co_return bound;
}

// Returns true only when the selection callback ran to its end for the bound company. False also
// covers the cases with nothing to do: no mark, a mark for another organisation, no callback, or
// an account that no longer lists the company; in the last three the mark is cleared.
QCoro::Task<bool> SyncService::adoptBoundCompany(SyncApiClient client)
{
    auto readingBound = m_store.companyToAdopt();
    const std::optional<QString> bound = co_await std::move(readingBound);
    if (!bound)
        co_return false;
    bool adopted = false;
    auto readingOrg = m_store.orgId();
    const std::optional<QString> storedOrg = co_await std::move(readingOrg);
    if (bound == storedOrg && m_onCompanySelected) {
        // The company's profile and logo as the server holds them now. A failure leaves
        // the binding due for the next pull and fails this run: nothing may go out before
        // it is settled, and the user learns why nothing did.
        auto reading = client.accountInfo();
        // This request stands outside the inner try, so its API errors keep their type. A
        // membership_ended answer can therefore still be recognised by underLockEndingMembership.
        const AccountInfo account = co_await std::move(reading);
        for (const CompanySummary &company : account.companies) {
            if (company.orgId != *bound)
                continue;
            std::optional<QString> failure;
            try {
                auto adopting = m_onCompanySelected(company);
                co_await std::move(adopting);
            } catch (const std::exception &error) {
                failure = QString::fromUtf8(error.what());
            } catch (...) {
                failure = QStringLiteral("unknown error");
            }
            // Thrown before the mark is cleared below; that is what keeps the binding due for the
            // next pull.
            if (failure)
                throw SyncCompanyNotSettled(*failure);
            adopted = true;
            break;
        }
    }
    // Decided, or no longer the device's company: ordinary runs leave it alone.
    auto clearing = m_store.setCompanyToAdopt(std::nullopt);
    co_await std::move(clearing);
    co_return adopted;
}

QCoro::Task<> SyncService::runHook(const Hook &hook)
{
    if (!hook)
        co_return;
    try {
        auto running = hook();
        co_await std::move(running);
    } catch (...) {
        // A hook never fails the operation around it.
    }
}

// Runs the action under the sync lock and turns a membership_ended answer into a local clean-up
// followed by SyncMembershipEnded. Other exceptions pass through unchanged, and the caller gets a
// value only when the action itself succeeded.
template <typename T>
QCoro::Task<T> SyncService::underLockEndingMembership(std::function<QCoro::Task<T>()> action)
{
    std::optional<SyncApiException> ended;
    try {
        auto locked = withSyncLock<T>(std::move(action));
        co_return co_await std::move(locked);
    } catch (const SyncApiException &error) {
        if (!isMembershipEnded(error))
            throw;
        // The error is only noted here, because C++ does not allow co_await inside a catch handler
        // and the clean-up has to wait for the database and the store.
        ended = error;
    }
    // The lock is free again: wipe what the company owns, keep unsent work, close the session.
    DeviceOwner owner(m_database, m_store);
    // The wipe comes before the sign-out. If it throws, the session is still stored, so a later
    // sync can meet the same answer and try the wipe again.
    auto wiping = owner.clearSyncedWorkKeepingUnsent();
    const MembershipWipeResult wiped = co_await std::move(wiping);
    // The outcome is ignored: the server has already turned this session away, and signOut clears
    // the local session whatever the server replies.
    auto signingOut = signOut(false);
    co_await std::move(signingOut);
    throw SyncMembershipEnded(wiped.kept);
}

QCoro::Task<SyncSummary> SyncService::syncNow(FileTransferProgress onFiles)
{
    return underLockEndingMembership<SyncSummary>(
        [this, onFiles] { return runSyncCycle(SyncRunOptions::syncNow(), onFiles); });
}

QCoro::Task<ApprovalRequest> SyncService::sendForApproval(QString documentId)
{
    // The lock is held over both cycles and the request between them, so no other sync can slip in
    // between sending the document's changes and asking for its approval.
    return underLockEndingMembership<ApprovalRequest>([this, documentId] { return runSendForApproval(documentId); });
}

QCoro::Task<ApprovalRequest> SyncService::runSendForApproval(QString documentId)
{
    // The changes go out first, so that the server judges the document as it stands here. An
    // exception from this cycle ends the method before the request is made.
    auto before = runSyncCycle(SyncRunOptions::beforeApproval(), {});
    co_await std::move(before);
    auto building = api();
    const SyncApiClient client = co_await std::move(building);
    auto asking = client.sendForApproval(documentId);
    const ApprovalRequest answer = co_await std::move(asking);
    // The short pull brings back what the request changed on the server, at most three pages;
    // anything beyond that waits for an ordinary sync.
    auto after = runSyncCycle(SyncRunOptions::afterApproval(), {});
    co_await std::move(after);
    co_return answer;
}

// ---- account operations ------------------------------------------------------------------

QCoro::Task<AuthSession> SyncService::signIn(QString baseUrl, QString deviceName, QString email, QString password)
{
    const QString account = email.trimmed().toLower();
    // Raised before the first wait, so an account operation still running from before this sign-in
    // fails at its next check instead of writing its session over the new one.
    const quint64 generation = ++m_sessionGeneration;
    SyncApiClient client(baseUrl);
    auto loggingIn = client.login(account, password);
    const AuthSession session = co_await std::move(loggingIn);

    DeviceOwner owner(m_database, m_store);
    // The device is claimed after the login has succeeded and before anything of the new session
    // is stored. A wrong password thus leaves the local data alone, and a failed claim leaves no
    // new session behind.
    auto claiming = owner.claimFor(account);
    co_await std::move(claiming);

    auto storingUrl = m_store.setBaseUrl(baseUrl);
    co_await std::move(storingUrl);
    auto storingEmail = m_store.setAccountEmail(account);
    co_await std::move(storingEmail);
    auto storingFlag = m_store.setMustChangePassword(session.mustChangePassword);
    co_await std::move(storingFlag);

    if (!session.userId || !session.orgId) {
        // An account without a company yet: a session, but nothing to bind to.
        auto storingToken = m_store.setAccessToken(session.accessToken);
        // With a token but no organisation, isSignedIn is true and isConfigured is false. The ids
        // are cleared one by one so that none of an earlier company is taken for this account's.
        co_await std::move(storingToken);
        auto clearingOrg = m_store.setOrgId(std::nullopt);
        co_await std::move(clearingOrg);
        auto clearingDevice = m_store.setDeviceId(std::nullopt);
        co_await std::move(clearingDevice);
        auto clearingUser = m_store.setUserId(std::nullopt);
        co_await std::move(clearingUser);
        auto clearingRow = m_store.setCompanyRowId(std::nullopt);
        co_await std::move(clearingRow);
    } else {
        auto persisting = persistDeviceSession(client, deviceName, session, generation);
        co_await std::move(persisting);
    }
    auto refreshing = refreshGate();
    co_await std::move(refreshing);
    co_return session;
}

// Works without a session: it uses the service address given to the constructor, not the stored
// one, and writes nothing to the store.
QCoro::Task<SignupResponse> SyncService::signup(QString email)
{
    SyncApiClient client(m_serviceBaseUrl);
    auto signingUp = client.signup(email.trimmed());
    SignupResponse response = co_await std::move(signingUp);
    co_return response;
}

QCoro::Task<AccountInfo> SyncService::changePassword(QString password)
{
    auto building = api();
    const SyncApiClient client = co_await std::move(building);
    auto changing = client.changePassword(password);
    const AccountInfo info = co_await std::move(changing);
    // The flag is taken from the server's answer, not assumed to be false. It matters later,
    // because ensureSyncOrgForActiveProfile refuses to run while it is set.
    auto storing = m_store.setMustChangePassword(info.mustChangePassword);
    co_await std::move(storing);
    auto refreshing = refreshGate();
    co_await std::move(refreshing);
    co_return info;
}

// The outcome tells only what happened on the server. The local session is closed in all cases,
// also when the server could not be reached.
QCoro::Task<SignOutOutcome> SyncService::signOut(bool everywhere)
{
    ++m_sessionGeneration;
    // The value that remains when the request ends with neither an API error nor a missing
    // configuration, for example when the network fails; the last catch leaves it as it is.
    SignOutOutcome outcome = SignOutOutcome::Unreachable;
    try {
        auto building = api();
        const SyncApiClient client = co_await std::move(building);
        auto revoking = everywhere ? client.logoutAll() : client.logout();
        co_await std::move(revoking);
        outcome = SignOutOutcome::Confirmed;
    } catch (const SyncNotConfigured &) {
        outcome = SignOutOutcome::Confirmed; // nothing to revoke
    } catch (const SyncApiException &error) {
        // 401: the server answered but no longer accepts this session (it expired or was
        // ended from elsewhere). Nothing of it is left there, but it ends no other session.
        // Any other 4xx is a refusal; any other answer (a 5xx, a gateway's 502 or 503)
        // says the server failed to end it, which is no refusal.
        const int status = error.statusCode();
        if (status == 401)
            outcome = everywhere ? SignOutOutcome::OthersNotEnded : SignOutOutcome::Confirmed;
        else if (status >= 400 && status < 500)
            outcome = SignOutOutcome::Refused;
        else
            outcome = SignOutOutcome::ServerFailed;
    } catch (...) {
    }
    auto clearing = signOutLocally();
    co_await std::move(clearing);
    co_return outcome;
}

QCoro::Task<> SyncService::signOutLocally()
{
    // Raised here again, although signOut has done so already: this also stops an account
    // operation that began while the logout request was on its way.
    ++m_sessionGeneration;
    auto clearing = m_store.clearSession();
    co_await std::move(clearing);
    // The gate is cleared at once and then refreshed from the store, which by now holds no
    // session.
    if (m_gate)
        m_gate->clear();
    auto refreshing = refreshGate();
    co_await std::move(refreshing);
}

// An operation remembers the generation it started with and passes it along. If it started at 4
// and a signOut ran meanwhile, the counter went to 5 and then to 6 in signOutLocally, so the check
// throws SyncSessionChanged.
void SyncService::ensureSameSession(quint64 generation) const
{
    if (generation != m_sessionGeneration)
        throw SyncSessionChanged();
}

// Stores a session that belongs to a company: first token, organisation and user, then the rights,
// the local company row and the mark for settling, and last the device registration. The
// generation is checked again between these groups, since a sign-out can run during any wait.
// Callers refresh the gate afterwards.
QCoro::Task<> SyncService::persistDeviceSession(SyncApiClient client, QString deviceName, AuthSession session,
                                                quint64 generation)
{
    // The client was passed by value, so the new token changes this copy only. registerDevice
    // below needs it, as the caller's client still carries the token from before the company was
    // selected.
    client.setToken(session.accessToken);
    ensureSameSession(generation);
    auto storingToken = m_store.setAccessToken(session.accessToken);
    co_await std::move(storingToken);
    auto storingOrg = m_store.setOrgId(session.orgId);
    co_await std::move(storingOrg);
    auto storingUser = m_store.setUserId(session.userId);
    co_await std::move(storingUser);

    std::optional<CompanySummary> company;
    for (const CompanySummary &candidate : session.companies) {
        if (session.orgId && candidate.orgId == *session.orgId) {
            company = candidate;
            break;
        }
    }
    ensureSameSession(generation);
    // If the session does not list its own company, both rights are stored as false, so those of
    // an earlier company do not carry over.
    auto storingAdmin = m_store.setIsAdmin(company && company->isAdmin);
    co_await std::move(storingAdmin);
    auto storingManager = m_store.setIsManager(company && company->isManager);
    co_await std::move(storingManager);
    ensureSameSession(generation);
    // Which local company stands for it is decided once the company's rows are here:
    // a company made now would be one more copy of the company's own row. The row this
    // device last held for it is protected from now on, and comes back if it was removed
    // here while signed out.
    if (company) {
        auto protecting = OrganisationCompany(m_database).protect(*company);
        co_await std::move(protecting);
    } else {
        // Without details of the company there is nothing to protect, so the row id derived from
        // the organisation id is stored, or none when there is no organisation.
        auto protecting =
            m_store.setCompanyRowId(session.orgId ? std::optional<QString>(companyIdForServerCompany(*session.orgId))
                                                  : std::nullopt);
        co_await std::move(protecting);
    }
    // From here on companyAwaitsPull answers true, and the next cycle that wants to push settles
    // the company first. The organisation must be stored before that, as the mark counts only
    // while the two are equal.
    auto marking = m_store.setCompanyToAdopt(session.orgId);
    co_await std::move(marking);

    std::optional<AuthSession> device;
    try {
        auto registering = client.registerDevice(deviceName);
        device = co_await std::move(registering);
    } catch (...) {
        device.reset(); // the first token stays in use
    }
    // The registration may have taken long enough for a sign-out to finish. Without this check,
    // the device token written next would bring the closed session back.
    ensureSameSession(generation);
    if (device) {
        auto storingDeviceToken = m_store.setAccessToken(device->accessToken);
        co_await std::move(storingDeviceToken);
        auto storingDevice = m_store.setDeviceId(device->deviceId);
        co_await std::move(storingDevice);
    } else {
        // The session goes on with its first token, so an id from an earlier registration must not
        // stay beside it.
        auto clearingDevice = m_store.setDeviceId(std::nullopt);
        co_await std::move(clearingDevice);
    }
}

// Makes sure the signed-in account is bound to a company. It keeps a binding the account still
// lists, otherwise selects a matching company of the account, and creates one only when none
// matches.
QCoro::Task<> SyncService::ensureSyncOrgForActiveProfile(QString deviceName, std::optional<QString> email,
                                                         std::optional<QString> inn, QString name,
                                                         std::optional<QString> phone)
{
    // Taken before the first wait, so a sign-out during any of the requests below is noticed when
    // the new session is about to be stored.
    const quint64 generation = m_sessionGeneration;
    auto checking = isSignedIn();
    if (!co_await std::move(checking))
        throw SyncNotConfigured();
    auto readingFlag = m_store.mustChangePassword();
    if (co_await std::move(readingFlag))
        throw SyncMustChangePassword();
    const QString companyName = name.trimmed();
    if (companyName.isEmpty())
        throw std::runtime_error("У активной компании не указано название");
    // The normalised tax number is used for creating a company; the matching below gets the number
    // as it was passed in.
    const std::optional<QString> normalized = normalizeServerInn(inn);

    auto building = api();
    const SyncApiClient client = co_await std::move(building);
    auto reading = client.accountInfo();
    const AccountInfo account = co_await std::move(reading);
    auto readingOrg = m_store.orgId();
    const std::optional<QString> storedOrg = co_await std::move(readingOrg);
    for (const CompanySummary &candidate : account.companies) {
        // Bound already: which company the device brands its documents with is its own affair.
        if (candidate.orgId == storedOrg)
            co_return;
    }

    const std::optional<CompanySummary> company = matchServerCompany(account.companies, inn, companyName);
    if (!company) {
        bool retryWithoutInn = false;
        try {
            auto adding = addCompanyUnder(generation, email, phone, deviceName, companyName, normalized);
            co_await std::move(adding);
        } catch (const SyncApiException &error) {
            // A 422 is taken as a refusal of the tax number, but only when one was sent. Without a
            // number there is nothing to leave out, and the error goes to the caller.
            if (error.statusCode() != 422 || !normalized)
                throw;
            retryWithoutInn = true;
        }
        // The second attempt sends the same data without the number and is not repeated: a 422 now
        // passes to the caller. It runs outside the handler because co_await is not allowed there.
        if (retryWithoutInn) {
            auto adding = addCompanyUnder(generation, email, phone, deviceName, companyName, std::nullopt);
            co_await std::move(adding);
        }
        co_return;
    }
    auto selecting = client.selectCompany(company->orgId);
    const AuthSession session = co_await std::move(selecting);
    auto persisting = persistDeviceSession(client, deviceName, session, generation);
    co_await std::move(persisting);
    auto refreshing = refreshGate();
    co_await std::move(refreshing);
}

// Returns true when a company is bound and still has to be settled, either because it was selected
// just now or because its first pull has not been completed.
QCoro::Task<bool> SyncService::bindAccountCompany(QString deviceName)
{
    const quint64 generation = m_sessionGeneration;
    auto building = api();
    const SyncApiClient client = co_await std::move(building);
    auto reading = client.accountInfo();
    const AccountInfo account = co_await std::move(reading);
    auto readingOrg = m_store.orgId();
    const std::optional<QString> storedOrg = co_await std::move(readingOrg);

    std::optional<CompanySummary> company;
    for (const CompanySummary &candidate : account.companies) {
        if (candidate.orgId == storedOrg)
            company = candidate;
    }
    // A request by tax number clears the stored company; once accepted, the account's
    // only company is the one it asked for.
    if (!company && account.companies.size() == 1)
        company = account.companies.first();
    // Reached, for example, by an account with two companies when neither is the stored one. The
    // choice is not made here, and the session stays as it is.
    if (!company)
        co_return false;

    if (company->orgId == storedOrg) {
        // Bound before: only a binding whose first pull is still to come has a company to
        // make; otherwise it was made then and the user has deleted it since.
        auto waiting = companyAwaitsPull();
        const bool awaits = co_await std::move(waiting);
        co_return awaits;
    }
    auto selecting = client.selectCompany(company->orgId);
    const AuthSession session = co_await std::move(selecting);
    auto persisting = persistDeviceSession(client, deviceName, session, generation);
    co_await std::move(persisting);
    auto refreshing = refreshGate();
    co_await std::move(refreshing);
    co_return true;
}

QCoro::Task<bool> SyncService::companyAwaitsPull()
{
    auto readingBound = m_store.companyToAdopt();
    const std::optional<QString> bound = co_await std::move(readingBound);
    // This early return is needed for the comparison below: with no mark and no stored
    // organisation, two empty optionals would compare equal and give true. A mark for A counts
    // while A is stored, but not when B or nothing is.
    if (!bound)
        co_return false;
    auto readingOrg = m_store.orgId();
    const std::optional<QString> storedOrg = co_await std::move(readingOrg);
    co_return bound == storedOrg;
}

// True means that this call ran a settling cycle. It does not promise that the pull reached the
// end; companyAwaitsPull tells that.
QCoro::Task<bool> SyncService::settleBoundCompany()
{
    // Most calls find nothing waiting: they do not queue behind a running cycle.
    auto checking = companyAwaitsPull();
    if (!co_await std::move(checking))
        co_return false;
    auto settling = underLockEndingMembership<bool>([this] { return settleUnderLock(); });
    const bool settled = co_await std::move(settling);
    co_return settled;
}

// Needs the lock held by the caller. Both a running cycle and settleBoundCompany come here, and
// taking the lock again inside a cycle would mean waiting for itself.
QCoro::Task<bool> SyncService::settleUnderLock()
{
    // Another caller may have settled it while this one waited for the lock.
    auto checking = companyAwaitsPull();
    if (!co_await std::move(checking))
        co_return false;
    auto running = runSyncCycle(SyncRunOptions::companyBinding(), {});
    co_await std::move(running);
    co_return true;
}

QCoro::Task<AddedCompany> SyncService::addCompany(std::optional<QString> email, std::optional<QString> phone,
                                                  QString deviceName, QString name, std::optional<QString> inn)
{
    // The generation is read when the method is called, before any coroutine step, so a session
    // change from then on is noticed.
    return addCompanyUnder(m_sessionGeneration, std::move(email), std::move(phone), std::move(deviceName),
                           std::move(name), std::move(inn));
}

// Creates the company, selects it and stores the new session. The generation comes from the
// caller, so that a retry by ensureSyncOrgForActiveProfile is still measured against the session
// its first step saw.
QCoro::Task<AddedCompany> SyncService::addCompanyUnder(quint64 generation, std::optional<QString> email,
                                                       std::optional<QString> phone, QString deviceName, QString name,
                                                       std::optional<QString> inn)
{
    auto building = api();
    const SyncApiClient client = co_await std::move(building);
    std::optional<SyncApiException> conflict;
    try {
        auto creating = client.createCompany(email, phone, inn, name);
        const CreatedCompany created = co_await std::move(creating);
        auto selecting = client.selectCompany(created.orgId);
        const AuthSession session = co_await std::move(selecting);
        auto persisting = persistDeviceSession(client, deviceName, session, generation);
        co_await std::move(persisting);
        auto refreshing = refreshGate();
        co_await std::move(refreshing);
        co_return AddedCompany{session.companies, created.orgId};
    } catch (const SyncApiException &error) {
        // Only a 409 leads to the recovery below. A 422 has to pass through unchanged, since
        // ensureSyncOrgForActiveProfile decides by it whether to try without the tax number.
        if (error.statusCode() != 409)
            throw;
        conflict = error;
    }
    auto recovering = recoverCompanyAfterInnConflict(client, deviceName, inn, name, generation);
    const std::optional<AddedCompany> recovered = co_await std::move(recovering);
    // The first error is thrown again, so the user hears of the conflict and not of the search
    // that found nothing.
    if (!recovered)
        throw *conflict;
    co_return *recovered;
}

// Looks for the conflicting company among those the account already belongs to and selects it,
// which covers a company created earlier whose answer did not arrive. A company of others is not
// in that list, and the result is then empty.
QCoro::Task<std::optional<AddedCompany>> SyncService::recoverCompanyAfterInnConflict(SyncApiClient client,
                                                                                     QString deviceName,
                                                                                     std::optional<QString> inn,
                                                                                     QString name, quint64 generation)
{
    auto reading = client.accountInfo();
    const AccountInfo account = co_await std::move(reading);
    const std::optional<CompanySummary> company = matchServerCompany(account.companies, inn, name);
    if (!company)
        co_return std::nullopt;
    auto selecting = client.selectCompany(company->orgId);
    const AuthSession session = co_await std::move(selecting);
    auto persisting = persistDeviceSession(client, deviceName, session, generation);
    co_await std::move(persisting);
    auto refreshing = refreshGate();
    co_await std::move(refreshing);
    co_return AddedCompany{session.companies, company->orgId};
}

QCoro::Task<AuthSession> SyncService::joinByInn(QString inn)
{
    auto building = api();
    const SyncApiClient client = co_await std::move(building);
    auto joining = client.joinByInn(inn.trimmed());
    const AuthSession session = co_await std::move(joining);
    // The answer's token replaces the stored one, so later calls, such as the one in
    // bindAccountCompany, act under it.
    auto storingToken = m_store.setAccessToken(session.accessToken);
    co_await std::move(storingToken);
    // No company until an administrator accepts the request.
    auto clearingOrg = m_store.setOrgId(std::nullopt);
    co_await std::move(clearingOrg);
    auto clearingDevice = m_store.setDeviceId(std::nullopt);
    co_await std::move(clearingDevice);
    auto clearingUser = m_store.setUserId(std::nullopt);
    co_await std::move(clearingUser);
    // A settling mark left by an earlier binding has no effect from here on, because
    // companyAwaitsPull compares it with the organisation, which is now empty.
    auto clearingRow = m_store.setCompanyRowId(std::nullopt);
    co_await std::move(clearingRow);
    auto refreshing = refreshGate();
    co_await std::move(refreshing);
    co_return session;
}

QCoro::Task<AuthSession> SyncService::joinByInvite(QString code, QString deviceName)
{
    // Read before the request, so a sign-out while the invitation is being accepted makes
    // persistDeviceSession throw before it stores anything.
    const quint64 generation = m_sessionGeneration;
    auto building = api();
    const SyncApiClient client = co_await std::move(building);
    auto joining = client.joinByInvite(code.trimmed());
    const AuthSession session = co_await std::move(joining);
    auto persisting = persistDeviceSession(client, deviceName, session, generation);
    co_await std::move(persisting);
    auto refreshing = refreshGate();
    co_await std::move(refreshing);
    co_return session;
}

QCoro::Task<> SyncService::registerOrganization(QString baseUrl, QString deviceName, QString email,
                                                QString registrationCode, QString orgName, QString password)
{
    // Starts a new session as signIn does, so the counter is raised and not just read.
    const quint64 generation = ++m_sessionGeneration;
    SyncApiClient client(baseUrl);
    auto registering = client.registerOrganization(registrationCode, email, orgName, password);
    co_await std::move(registering);
    // The answer to the registration is not used; the session comes from a separate login. Nothing
    // is stored until both have succeeded, so a failure of either leaves the stored settings as
    // they were.
    auto loggingIn = client.login(email, password);
    const AuthSession session = co_await std::move(loggingIn);
    auto storingUrl = m_store.setBaseUrl(baseUrl);
    co_await std::move(storingUrl);
    auto storingEmail = m_store.setAccountEmail(email);
    co_await std::move(storingEmail);
    // The password was chosen in this same call, so there is none to replace; the flag an earlier
    // account may have left is cleared.
    auto clearingFlag = m_store.setMustChangePassword(false);
    co_await std::move(clearingFlag);
    auto persisting = persistDeviceSession(client, deviceName, session, generation);
    co_await std::move(persisting);
    auto refreshing = refreshGate();
    co_await std::move(refreshing);
}

// ---- queries ------------------------------------------------------------------------------

QCoro::Task<bool> SyncService::isSignedIn()
{
    // Looks at the stored values only and asks no server, so a session the server has already
    // ended still counts as signed in until a request fails and the store is cleared.
    auto readingUrl = m_store.baseUrl();
    const std::optional<QString> url = co_await std::move(readingUrl);
    auto readingToken = m_store.accessToken();
    const std::optional<QString> token = co_await std::move(readingToken);
    co_return url && !url->isEmpty() && token && !token->isEmpty();
}

// Stricter than isSignedIn: an organisation must be stored as well. Between joinByInn and the
// acceptance of the request the device is signed in but not configured.
QCoro::Task<bool> SyncService::isConfigured()
{
    auto checking = isSignedIn();
    if (!co_await std::move(checking))
        co_return false;
    auto readingOrg = m_store.orgId();
    const std::optional<QString> org = co_await std::move(readingOrg);
    co_return org && !org->isEmpty();
}

QCoro::Task<SyncApiClient> SyncService::api() { return buildSyncApiClient(m_store); }

// Account operations call this after their last write to the store, so that the gate reads the
// finished state. A service without a gate is allowed, and the call then does nothing.
QCoro::Task<> SyncService::refreshGate()
{
    if (!m_gate)
        co_return;
    auto refreshing = m_gate->refresh(m_store);
    co_await std::move(refreshing);
}

} // namespace kelmor
