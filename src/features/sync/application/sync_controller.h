#pragma once

#include "features/sync/application/sync_service.h"
#include "features/sync/application/sync_state.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kelmor {

class CompanyProfileRepository;
class SyncConfigStore;
class SyncSessionGate;
class UpdateStatusHolder;

// What the account screens show about the stored sync account.
struct SyncAccount {
    std::optional<QString> baseUrl;
    bool canViewAllDocuments = false;
    std::optional<QString> deviceId;
    std::optional<QString> email;
    bool hasCompany = false;
    bool mustChangePassword = false;
    std::optional<QString> orgId;
    bool signedIn = false;
};

// How messages name the server: the host of the stored address, the trimmed address when
// it has no host, "Сервер" when nothing is stored.
QString syncServerLabel(const std::optional<QString> &storedAddress);

// The text of a failure to reach the server named `label`, or none for other failures.
std::optional<QString> syncNetworkErrorMessage(std::exception_ptr failure, const QString &label);

// An organisation registered and signed in whose first synchronisation failed: the
// account and its session are stored, so a second registration would be refused.
class FirstSyncFailed : public std::runtime_error {
public:
    explicit FirstSyncFailed(const QString &syncError) : std::runtime_error(syncError.toStdString()) {}
};

// The screens' one way into synchronisation. Visible runs (a sync, a send for approval)
// run one after the other and leave their outcome in `state()`, and so does a company
// binding on its own; account operations keep the session gate and the account record
// current.
class SyncController : public QObject {
    Q_OBJECT
public:
    using HostName = std::function<QString()>;

    // `gate` and `updates` may be null. `hostName` names this device on the server.
    SyncController(SyncService &service, SyncConfigStore &store, CompanyProfileRepository &companies,
                   SyncSessionGate *gate, UpdateStatusHolder *updates, HostName hostName, QObject *parent = nullptr);

    const SyncState &state() const { return m_state; }

    // How long `ensureSyncReady` waits for the company binding; the calls under way go on.
    void setBindingLimit(std::chrono::milliseconds limit) { m_bindingLimit = limit; }
    // The clock of the update-check throttle.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    QCoro::Task<> syncNow();
    QCoro::Task<ApprovalRequest> sendForApproval(QString documentId);
    // Binds the active local company to its server company. Without any local company,
    // the account's server company is bound (SyncNoActiveCompany when there is none to
    // take). After a binding, a pull without push or files brings the company's rows and
    // decides its local company (`SyncService::settleBoundCompany`).
    // Outside a visible run its outcome becomes the state's, unless a run, a sign-in or a
    // sign-out came meanwhile: a failure is told as a run's (a refusal, no answer), and a
    // success replaces a binding's failure. What it could not start (no session, a
    // password to change first, no company to bind) is no outcome: the screens show it.
    QCoro::Task<> ensureSyncReady();
    // Starts `ensureSyncReady` and ignores how it ends.
    void ensureSyncReadyInBackground();
    // A restore replaced the data: the state forgets the runs of the data before and says
    // the restored data may be behind the server (`SyncState::restoredBehind`) until a
    // run ends well on them. A run under way, one that waited for the restore, goes on.
    void dataRestored();
    QCoro::Task<bool> isSignedIn() { return m_service.isSignedIn(); }
    QCoro::Task<> refreshSessionGate();
    // Asks for a new update check, at most once an hour after one that read the feed.
    void refreshUpdateStatus();

    // The state is reset once signed in (but for `restoredBehind`, which the data hold).
    QCoro::Task<AuthSession> signIn(QString baseUrl, QString email, QString password);
    QCoro::Task<SignupResponse> signup(QString email);
    // The state is reset whatever the outcome (but for `restoredBehind`).
    QCoro::Task<SignOutOutcome> signOut(bool everywhere = false);
    QCoro::Task<AccountInfo> changePassword(QString password);
    QCoro::Task<AuthSession> joinByInn(QString inn);
    QCoro::Task<AuthSession> joinByInvite(QString code);
    // Registers the organisation with this account as its administrator, signs in and
    // runs a visible sync; a failure of that sync throws FirstSyncFailed.
    QCoro::Task<> registerOrganization(QString baseUrl, QString email, QString registrationCode, QString orgName,
                                       QString password);

    QCoro::Task<SyncAccount> account();

Q_SIGNALS:
    void stateChanged();
    // The account record must be read again.
    void accountInvalidated();
    // The active company may have changed.
    void activeCompanyInvalidated();
    void visibleRunFinished();
    // A visible run or a binding on its own has ended and `state()` tells how. What it
    // did may have changed the company in use and the companies that joined the
    // organisation's.
    void outcomeRecorded();

private:
    QCoro::Task<SyncSummary> syncAction();
    QCoro::Task<> checkReady();
    QCoro::Task<> bindAndSettle();
    QCoro::Task<> bindActiveCompany(quint64 generation);
    QCoro::Task<> settleBoundCompany(quint64 generation);
    // `bindFirst`: the binding (`checkReady`) is the run's first step, so a failure there
    // is a binding's.
    template <typename T>
    QCoro::Task<T> runVisible(std::function<QCoro::Task<T>()> action, bool bindFirst);
    QCoro::Task<SyncState> failedState(std::exception_ptr failure, bool atBinding);
    QCoro::Task<> recordBinding(std::exception_ptr failure, quint64 generation, quint64 runs);
    QCoro::Task<QString> serverLabel();
    QString syncErrorMessage(std::exception_ptr failure, const QString &label) const;
    void setState(SyncState state);
    // The state of a new session: nothing told yet but that the data were restored.
    void resetState();
    void invalidateAccount();

    SyncService &m_service;
    SyncConfigStore &m_store;
    CompanyProfileRepository &m_companies;
    SyncSessionGate *m_gate;
    UpdateStatusHolder *m_updates;
    HostName m_hostName;
    SyncState m_state;
    bool m_runPending = false;
    // Visible runs started: a binding that a run started after has no say on the state.
    quint64 m_runsStarted = 0;
    std::optional<QDateTime> m_lastUpdateCheck;
    std::chrono::milliseconds m_bindingLimit{15'000};
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
    // Bumped by every sign-in and sign-out: a binding that started under an older
    // session must not touch the newer one.
    quint64 m_sessionGeneration = 0;
};

} // namespace kelmor
