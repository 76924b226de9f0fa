#include "features/sync/application/sync_controller.h"

#include "core/common/await_within.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_text.h"
#include "core/network/http_call.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/sync/application/sync_api_errors.h"
#include "core/release/update_status_holder.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/data/sync_session_gate.h"

#include <QUrl>

#include <QCoro/QCoroSignal>


namespace kelmor {
namespace {

const QString kBindingTimedOut = QStringLiteral("Сервер не ответил вовремя. Проверьте интернет и повторите.");
const QString kCheckAddress = QStringLiteral(". Проверьте интернет и адрес сервера в разделе «Синхронизация».");
constexpr qint64 kUpdateCheckIntervalMs = 3'600'000;

// The company binding got no answer from the server in time; the text is the user's.
class SyncBindingTimedOut : public std::runtime_error {
public:
    SyncBindingTimedOut() : std::runtime_error(kBindingTimedOut.toStdString()) {}
};

// The server did not answer in time or could not be connected to. An answer of any kind,
// a refusal too, reached it.
bool couldNotReachService(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpTimeoutError &) {
        return true;
    } catch (const HttpTransportError &) {
        return true;
    } catch (const SyncBindingTimedOut &) {
        return true;
    } catch (...) {
    }
    return false;
}

// The binding could not start: no session, a password to change first, no company to
// bind, or the session changed under it. Each screen shows that by itself (the sign-in
// form, the password card, the company hint); it is no outcome of a binding.
bool bindingCouldNotStart(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SyncNotConfigured &) {
        return true;
    } catch (const SyncMustChangePassword &) {
        return true;
    } catch (const SyncNoActiveCompany &) {
        return true;
    } catch (const SyncSessionChanged &) {
        return true;
    } catch (...) {
    }
    return false;
}

bool refusedForTakenInn(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SyncCompanyInnTaken &) {
        return true;
    } catch (const SyncApiException &error) {
        return isCompanyInnTaken(error);
    } catch (...) {
    }
    return false;
}

QCoro::Task<> ignoreFailure(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

std::optional<QString> syncNetworkErrorMessage(std::exception_ptr failure, const QString &label)
{
    const QString unreachable = QStringLiteral("Не удалось связаться с ") + label + kCheckAddress;
    try {
        std::rethrow_exception(failure);
    } catch (const HttpTimeoutError &) {
        return label + QStringLiteral(" не ответил вовремя. Проверьте интернет и адрес сервера в разделе «Синхронизация».");
    } catch (const HttpTransportError &) {
        return unreachable;
    } catch (const HttpAnswerTooLargeError &) {
        return label + QStringLiteral(" прислал слишком большой ответ. Проверьте адрес сервера в разделе «Синхронизация».");
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what()).toLower();
        if (text.contains(QStringLiteral("timed out")) || text.contains(QStringLiteral("socketexception")))
            return unreachable;
    } catch (...) {
    }
    return std::nullopt;
}

SyncController::SyncController(SyncService &service, SyncConfigStore &store, CompanyProfileRepository &companies,
                               SyncSessionGate *gate, UpdateStatusHolder *updates, HostName hostName, QObject *parent)
    : QObject(parent), m_service(service), m_store(store), m_companies(companies), m_gate(gate), m_updates(updates),
      m_hostName(std::move(hostName))
{
}

void SyncController::setState(SyncState state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void SyncController::resetState()
{
    SyncState fresh;
    fresh.restoredBehind = m_state.restoredBehind;
    setState(std::move(fresh));
}

void SyncController::dataRestored()
{
    SyncState restored;
    restored.restoredBehind = true;
    if (m_state.phase == SyncPhase::Syncing) {
        restored.phase = SyncPhase::Syncing;
        restored.fileTransfer = m_state.fileTransfer;
        restored.filesProcessed = m_state.filesProcessed;
        restored.filesTotal = m_state.filesTotal;
    }
    setState(std::move(restored));
}

void SyncController::invalidateAccount()
{
    Q_EMIT accountInvalidated();
}

QCoro::Task<SyncState> SyncController::failedState(std::exception_ptr failure, bool atBinding)
{
    auto labelling = serverLabel();
    const QString label = co_await std::move(labelling);
    SyncState failed = m_state.copyWith({.phase = SyncPhase::Error, .error = syncErrorMessage(failure, label)});
    failed.serviceUnreachable = couldNotReachService(failure);
    failed.companyInnTaken = refusedForTakenInn(failure);
    failed.bindingFailed = atBinding;
    failed.lastRun = SyncRunOutcome::Failed;
    co_return failed;
}

template <typename T>
QCoro::Task<T> SyncController::runVisible(std::function<QCoro::Task<T>()> action, bool bindFirst)
{
    while (m_runPending)
        co_await qCoro(this, &SyncController::visibleRunFinished);
    m_runPending = true;
    ++m_runsStarted;
    setState(m_state.copyWith(
        {.phase = SyncPhase::Syncing, .fileTransfer = FileTransfer::None, .filesProcessed = 0, .filesTotal = 0}));

    std::exception_ptr failure;
    bool atBinding = bindFirst;
    std::optional<T> result;
    try {
        if (bindFirst) {
            auto checking = checkReady();
            co_await std::move(checking);
        }
        atBinding = false;
        auto running = action();
        result = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        auto failing = failedState(failure, atBinding);
        setState(co_await std::move(failing));
    } else if constexpr (std::is_same_v<T, SyncSummary>) {
        SyncState done;
        done.summary = *result;
        done.lastSyncedAt = m_now();
        done.lastRun = SyncRunOutcome::Succeeded;
        setState(done);
    } else {
        SyncState done = m_state.copyWith({.phase = SyncPhase::Idle, .lastSyncedAt = m_now()});
        done.serviceUnreachable = false;
        done.companyInnTaken = false;
        done.bindingFailed = false;
        done.lastRun = SyncRunOutcome::Succeeded;
        setState(std::move(done));
    }
    m_runPending = false;
    Q_EMIT visibleRunFinished();
    Q_EMIT outcomeRecorded();
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

QCoro::Task<> SyncController::checkReady()
{
    auto checking = m_service.isSignedIn();
    if (!co_await std::move(checking))
        throw SyncNotConfigured();
    // Without a local company the binding first looks for the account's server company.
    auto binding = ensureSyncReady();
    co_await std::move(binding);
}

QCoro::Task<SyncSummary> SyncController::syncAction()
{
    auto syncing = m_service.syncNow([this](FileTransfer transfer, int processed, int total) {
        setState(m_state.copyWith({.fileTransfer = transfer, .filesProcessed = processed, .filesTotal = total}));
    });
    SyncSummary summary = co_await std::move(syncing);
    refreshUpdateStatus();
    co_return summary;
}

QCoro::Task<> SyncController::syncNow()
{
    auto running = runVisible<SyncSummary>([this] { return syncAction(); }, true);
    co_await std::move(running);
}

QCoro::Task<ApprovalRequest> SyncController::sendForApproval(QString documentId)
{
    // Bound before the run shows: a binding that fails tells its outcome as one on its own.
    auto checking = checkReady();
    co_await std::move(checking);
    auto running =
        runVisible<ApprovalRequest>([this, documentId] { return m_service.sendForApproval(documentId); }, false);
    co_return co_await std::move(running);
}

QCoro::Task<> SyncController::bindActiveCompany(quint64 generation)
{
    // The account's membership decides the server company: the one the device is bound
    // to, else the account's only one (joined on this or another screen, or a request by
    // tax number accepted since). The pull after the binding makes it local, and the
    // company active until then folds into its row.
    auto bindingAccount = m_service.bindAccountCompany(m_hostName());
    const bool bound = co_await std::move(bindingAccount);
    auto checking = m_service.isConfigured();
    const bool hasCompany = co_await std::move(checking);
    if (!bound && !hasCompany) {
        // No company of the account to take: the active company finds one of the same
        // company among several, or becomes the account's company on the server.
        auto reading = m_companies.active();
        const std::optional<CompanyProfile> company = co_await std::move(reading);
        if (!company)
            throw SyncNoActiveCompany();
        auto binding = m_service.ensureSyncOrgForActiveProfile(m_hostName(), company->email, company->inn,
                                                               company->name, company->phone);
        co_await std::move(binding);
    }
    if (generation != m_sessionGeneration)
        co_return;
    invalidateAccount();
    Q_EMIT activeCompanyInvalidated();
    auto refreshing = refreshSessionGate();
    co_await std::move(refreshing);
}

QCoro::Task<> SyncController::settleBoundCompany(quint64 generation)
{
    auto settling = m_service.settleBoundCompany();
    const bool settled = co_await std::move(settling);
    if (!settled || generation != m_sessionGeneration)
        co_return;
    invalidateAccount();
    Q_EMIT activeCompanyInvalidated();
}

QCoro::Task<> SyncController::ensureSyncReady()
{
    // Inside a visible run the binding is its first step, and the run tells the outcome.
    if (m_runPending) {
        auto binding = bindAndSettle();
        co_await std::move(binding);
        co_return;
    }
    const quint64 generation = m_sessionGeneration;
    const quint64 runs = m_runsStarted;
    std::exception_ptr failure;
    try {
        auto binding = bindAndSettle();
        co_await std::move(binding);
    } catch (...) {
        failure = std::current_exception();
    }
    auto recording = recordBinding(failure, generation, runs);
    co_await std::move(recording);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> SyncController::recordBinding(std::exception_ptr failure, quint64 generation, quint64 runs)
{
    if (failure && bindingCouldNotStart(failure))
        co_return;
    std::optional<SyncState> failed;
    if (failure) {
        auto failing = failedState(failure, true);
        failed = co_await std::move(failing);
    }
    // A sign-in or sign-out, or a visible run, since the binding started has the later word.
    if (generation != m_sessionGeneration || runs != m_runsStarted || m_runPending)
        co_return;
    if (failed) {
        setState(std::move(*failed));
    } else if (m_state.bindingFailed) {
        SyncState bound = m_state.copyWith({.phase = SyncPhase::Idle});
        bound.serviceUnreachable = false;
        bound.companyInnTaken = false;
        bound.bindingFailed = false;
        bound.lastRun = SyncRunOutcome::None;
        setState(std::move(bound));
    }
    Q_EMIT outcomeRecorded();
}

QCoro::Task<> SyncController::bindAndSettle()
{
    auto checking = m_service.isSignedIn();
    if (!co_await std::move(checking))
        throw SyncNotConfigured();
    auto readingFlag = m_store.mustChangePassword();
    if (co_await std::move(readingFlag))
        throw SyncMustChangePassword();

    const quint64 generation = m_sessionGeneration;
    try {
        // A binding made before (at sign-in, on joining) is settled first: its company may
        // be the one the active company stands for, so that binding the active company
        // finds it instead of making another server company. The pull that settles it
        // takes as long as the company's data, so it has no binding's limit.
        auto settlingEarlier = settleBoundCompany(generation);
        co_await std::move(settlingEarlier);
        auto waiting = awaitWithin(bindActiveCompany(generation), m_bindingLimit);
        if (!co_await std::move(waiting))
            throw SyncBindingTimedOut();
        auto settlingNew = settleBoundCompany(generation);
        co_await std::move(settlingNew);
    } catch (const HttpTimeoutError &) {
        throw SyncBindingTimedOut();
    } catch (const SyncApiException &error) {
        if (isCompanyInnTaken(error))
            throw SyncCompanyInnTaken(syncApiErrorMessage(error));
        throw std::runtime_error(syncApiErrorMessage(error).toStdString());
    } catch (const SyncMembershipEnded &ended) {
        // The company's data is gone from here and the session closed: every screen that
        // shows the state says why, also when no visible run started this.
        SyncState told;
        told.phase = SyncPhase::Error;
        told.error = QString::fromUtf8(ended.what());
        told.lastRun = SyncRunOutcome::Failed;
        setState(std::move(told));
        invalidateAccount();
        throw;
    }

    // Bound, yet no company to work with: the company's data is still coming (a later
    // pull decides), or the company's row was deleted by its users.
    auto readingActive = m_companies.active();
    const std::optional<CompanyProfile> active = co_await std::move(readingActive);
    if (active)
        co_return;
    auto waitingForPull = m_service.companyAwaitsPull();
    if (!co_await std::move(waitingForPull))
        throw SyncNoActiveCompany();
}

void SyncController::ensureSyncReadyInBackground()
{
    runDetached(ignoreFailure(ensureSyncReady()));
}

QCoro::Task<> SyncController::refreshSessionGate()
{
    if (!m_gate)
        co_return;
    auto refreshing = m_gate->refresh(m_store);
    co_await std::move(refreshing);
}

void SyncController::refreshUpdateStatus()
{
    if (!m_updates)
        return;
    const QDateTime now = m_now();
    if (m_updates->hasFeedResult() && m_lastUpdateCheck && m_lastUpdateCheck->msecsTo(now) < kUpdateCheckIntervalMs)
        return;
    m_lastUpdateCheck = now;
    m_updates->invalidate();
}

QCoro::Task<AuthSession> SyncController::signIn(QString baseUrl, QString email, QString password)
{
    ++m_sessionGeneration;
    auto signing = m_service.signIn(baseUrl, m_hostName(), email, password);
    AuthSession session = co_await std::move(signing);
    // A new session has no outcome yet: what the state told belongs to the one before
    // (the membership it ended, another account's last run).
    resetState();
    invalidateAccount();
    // The session's company may have become the active local one.
    Q_EMIT activeCompanyInvalidated();
    auto refreshing = refreshSessionGate();
    co_await std::move(refreshing);
    co_return session;
}

QCoro::Task<SignupResponse> SyncController::signup(QString email)
{
    auto signing = m_service.signup(email);
    co_return co_await std::move(signing);
}

QCoro::Task<SignOutOutcome> SyncController::signOut(bool everywhere)
{
    ++m_sessionGeneration;
    auto signing = m_service.signOut(everywhere);
    const SignOutOutcome outcome = co_await std::move(signing);
    invalidateAccount();
    resetState();
    co_return outcome;
}

QCoro::Task<AccountInfo> SyncController::changePassword(QString password)
{
    auto changing = m_service.changePassword(password);
    AccountInfo info = co_await std::move(changing);
    invalidateAccount();
    auto refreshing = refreshSessionGate();
    co_await std::move(refreshing);
    co_return info;
}

QCoro::Task<AuthSession> SyncController::joinByInn(QString inn)
{
    auto joining = m_service.joinByInn(inn);
    AuthSession session = co_await std::move(joining);
    invalidateAccount();
    auto refreshing = refreshSessionGate();
    co_await std::move(refreshing);
    co_return session;
}

QCoro::Task<AuthSession> SyncController::joinByInvite(QString code)
{
    auto joining = m_service.joinByInvite(code, m_hostName());
    AuthSession session = co_await std::move(joining);
    invalidateAccount();
    Q_EMIT activeCompanyInvalidated();
    auto refreshing = refreshSessionGate();
    co_await std::move(refreshing);
    co_return session;
}

QCoro::Task<> SyncController::registerOrganization(QString baseUrl, QString email, QString registrationCode,
                                                   QString orgName, QString password)
{
    ++m_sessionGeneration;
    auto registering =
        m_service.registerOrganization(baseUrl, m_hostName(), email, registrationCode, orgName, password);
    co_await std::move(registering);
    invalidateAccount();
    std::exception_ptr syncFailure;
    try {
        auto syncing = syncNow();
        co_await std::move(syncing);
    } catch (...) {
        syncFailure = std::current_exception();
    }
    if (syncFailure)
        throw FirstSyncFailed(errorText(syncFailure));
}

QString syncServerLabel(const std::optional<QString> &storedAddress)
{
    const QString text = storedAddress.value_or(QString()).trimmed();
    if (text.isEmpty())
        return QStringLiteral("Сервер");
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty())
        return url.host();
    return text;
}

QCoro::Task<QString> SyncController::serverLabel()
{
    std::optional<QString> stored;
    try {
        auto reading = m_store.baseUrl();
        stored = co_await std::move(reading);
    } catch (...) {
        co_return syncServerLabel(std::nullopt);
    }
    co_return syncServerLabel(stored);
}

QString SyncController::syncErrorMessage(std::exception_ptr failure, const QString &label) const
{
    try {
        std::rethrow_exception(failure);
    } catch (const SyncNoActiveCompany &) {
        return QStringLiteral("Выберите активную компанию в разделе «Компании».");
    } catch (const SyncNotConfigured &) {
        return QStringLiteral("Войдите в аккаунт в разделе «Синхронизация».");
    } catch (const SyncMustChangePassword &) {
        return syncApiErrorMessage(
            SyncApiException(403, QStringLiteral(R"({"detail":"Change the temporary password first"})")));
    } catch (const SyncApiException &error) {
        return syncApiErrorMessage(error);
    } catch (...) {
    }
    if (const auto network = syncNetworkErrorMessage(failure, label))
        return *network;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        QString text = QString::fromUtf8(error.what());
        if (text.startsWith(QStringLiteral("Exception: ")))
            text = text.mid(11);
        return text;
    } catch (...) {
    }
    return QStringLiteral("Неизвестная ошибка синхронизации.");
}

QCoro::Task<SyncAccount> SyncController::account()
{
    // Read in the same order every time: address, company, device, e-mail, token.
    SyncAccount account;
    auto readingUrl = m_store.baseUrl();
    account.baseUrl = co_await std::move(readingUrl);
    auto readingOrg = m_store.orgId();
    account.orgId = co_await std::move(readingOrg);
    auto readingDevice = m_store.deviceId();
    account.deviceId = co_await std::move(readingDevice);
    auto readingEmail = m_store.accountEmail();
    account.email = co_await std::move(readingEmail);
    auto readingToken = m_store.accessToken();
    const std::optional<QString> token = co_await std::move(readingToken);
    account.signedIn = token && !token->isEmpty() && account.baseUrl && !account.baseUrl->isEmpty();
    auto readingFlag = m_store.mustChangePassword();
    account.mustChangePassword = co_await std::move(readingFlag);
    account.hasCompany = account.orgId && !account.orgId->isEmpty();
    auto readingAdmin = m_store.isAdmin();
    account.canViewAllDocuments = co_await std::move(readingAdmin);
    if (!account.canViewAllDocuments) {
        auto readingManager = m_store.isManager();
        account.canViewAllDocuments = co_await std::move(readingManager);
    }
    co_return account;
}

} // namespace kelmor
