#pragma once

#include "core/common/async_lock.h"
#include "features/sync/application/sync_blob_service.h"
#include "features/sync/application/sync_run_options.h"
#include "features/sync/data/sync_api_client.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace kelmor {

class AppDatabase;
class ErrorLogService;
class SyncConfigStore;
class SyncSessionGate;

// No server address or no access token is stored.
class SyncNotConfigured : public std::runtime_error {
public:
    SyncNotConfigured() : std::runtime_error("Sync is not configured (missing server URL or token)") {}
};

// No local company profile is active.
class SyncNoActiveCompany : public std::runtime_error {
public:
    SyncNoActiveCompany() : std::runtime_error("No active company selected in settings") {}
};

// The company ended the account's membership: the synchronised document data is gone
// from this device and the session is closed. Documents with work that never reached
// the server are kept, and the message says so.
class SyncMembershipEnded : public std::runtime_error {
public:
    explicit SyncMembershipEnded(int keptDocuments = 0);
    int keptDocuments() const { return m_kept; }

private:
    int m_kept;
};

// The server's answer to a 401 that ends a membership: detail "membership_ended".
bool isMembershipEnded(const SyncApiException &exception);

// The bound company's local row could not be settled after its pull: nothing is sent
// until it is, and the run says so instead of skipping the push without a word.
class SyncCompanyNotSettled : public std::runtime_error {
public:
    explicit SyncCompanyNotSettled(const QString &reason);
};

// The stored session changed (a sign-out, or a sign-in of this or another account) while
// an operation that stores a session was under way: what it got is dropped.
class SyncSessionChanged : public std::runtime_error {
public:
    SyncSessionChanged() : std::runtime_error("The session changed while the operation was under way") {}
};

// A client for the stored server address with the stored access token; throws
// SyncNotConfigured when either is missing.
QCoro::Task<SyncApiClient> buildSyncApiClient(SyncConfigStore &store);

// The session's companies and the company the device was bound to.
// How the server took a sign-out; the session on this device is cleared in every case.
enum class SignOutOutcome {
    // Ended on the server, or nothing was left there to end: no session was stored, or
    // the server no longer accepts this device's session.
    Confirmed,
    // Everywhere: the server no longer accepts this session, so it could end no other
    // session of the account with it.
    OthersNotEnded,
    // The server refused (a 4xx answer but the 401 above): the session stays there until
    // it expires (and, everywhere, the other sessions with it).
    Refused,
    // The server answered with a failure of its own (5xx): what stays is as above.
    ServerFailed,
    // The server could not be reached or did not answer in time.
    Unreachable,
};

// Receives which way a cycle's files go and how many of how many are done; the transfer
// is `None` again once a file step has ended.
using FileTransferProgress = std::function<void(FileTransfer transfer, int processed, int total)>;

struct AddedCompany {
    QList<CompanySummary> companies;
    QString orgId;
};

// The one way the application signs in and out of the sync service, binds the device to
// a server company and runs synchronisation. A cycle and a send-for-approval hold the
// sync lock, so they run one after the other; account operations take no lock.
class SyncService : public QObject {
    Q_OBJECT
public:
    using CompanyHook = std::function<QCoro::Task<>(CompanySummary)>;
    using CompanyRowHook = std::function<QCoro::Task<>(QString)>;
    using Hook = std::function<QCoro::Task<>()>;

    // `serviceBaseUrl` is the built-in service address (sign-up); `blobDirectory` gives the
    // folder for files received by hash. `gate` and `journal` may be null.
    SyncService(AppDatabase &database, SyncConfigStore &store, SyncSessionGate *gate, BlobDirectory blobDirectory,
                QString serviceBaseUrl, ErrorLogService *journal = nullptr, QObject *parent = nullptr);

    // Makes the server company a session was bound to local (its profile and logo into the
    // company that stands for it, made active). It runs after the first pull following the
    // binding that reached the end of the company's changes, so that the company's own
    // rows are here to be matched; a failure fails the run (SyncCompanyNotSettled) and
    // leaves it due for the next such pull.
    void setOnCompanySelected(CompanyHook hook) { m_onCompanySelected = std::move(hook); }
    // Folds copies of the bound company's row, given its id, into it before every push; a
    // failure fails the run, since a copy must not go out.
    void setFoldCompanyCopies(CompanyRowHook hook) { m_foldCompanyCopies = std::move(hook); }
    // Run after every pull, in this order; failures are ignored.
    void setAfterPullActivateCompany(Hook hook) { m_afterPullActivateCompany = std::move(hook); }
    void setAfterPullPublishLogo(Hook hook) { m_afterPullPublishLogo = std::move(hook); }

    // Push, upload, foreign-document purge, up to 100 pages of pull (when it reached the
    // end, the company of a binding still waiting), hooks, download and PDF relinking.
    // Throws SyncMembershipEnded (after the wipe and a local sign-out) when the company
    // ended the membership.
    QCoro::Task<SyncSummary> syncNow(FileTransferProgress onFiles = {});
    // A cycle without pull, the request, then a cycle of at most 3 pages without push or
    // files. Throws SyncMembershipEnded as syncNow.
    QCoro::Task<ApprovalRequest> sendForApproval(QString documentId);

    // Throws DeviceHasUnsentWork, storing nothing, when another account's document
    // changes wait here.
    QCoro::Task<AuthSession> signIn(QString baseUrl, QString deviceName, QString email, QString password);
    QCoro::Task<SignupResponse> signup(QString email);
    QCoro::Task<AccountInfo> changePassword(QString password);
    QCoro::Task<SignOutOutcome> signOut(bool everywhere = false);
    // Clears the session on this device alone, without a call to the server (the
    // session's rows may belong to another installation's data).
    QCoro::Task<> signOutLocally();
    // For a device bound to no server company of the account: binds it to the account's
    // company that is the same company as the active local profile (`isSameCompany`), or
    // creates one from the profile when the account has none that is. A device already
    // bound to one of the account's companies stays bound: the active company is then only
    // this device's choice for branding its documents. When the session changes meanwhile,
    // it stores nothing and throws SyncSessionChanged.
    QCoro::Task<> ensureSyncOrgForActiveProfile(QString deviceName, std::optional<QString> email,
                                                std::optional<QString> inn, QString name, std::optional<QString> phone);
    // The account's membership decides the server company: the stored one while the
    // account still works for it, else its only company, is bound, its local row left to
    // the first pull (`settleBoundCompany`). True when a binding now waits for that pull;
    // false when there is none to take (no company yet, a request still waiting; several
    // and none stored) or the stored one is settled already.
    QCoro::Task<bool> bindAccountCompany(QString deviceName);
    // After a binding: pulls under the sync lock, without push or files, to the end of the
    // company's changes, and makes the bound company local through the company hook. Does
    // nothing (false) when no binding waits for it. Throws SyncMembershipEnded as syncNow.
    QCoro::Task<bool> settleBoundCompany();
    // A binding waits for the pull that decides its local company.
    QCoro::Task<bool> companyAwaitsPull();
    // The company is the local row of the server company this device is signed in and
    // bound to: deleting it would delete it for the whole company, and only its profile and
    // logo are the company's to publish.
    QCoro::Task<bool> isBoundCompany(QString companyId);
    QCoro::Task<AddedCompany> addCompany(std::optional<QString> email, std::optional<QString> phone, QString deviceName,
                                         QString name, std::optional<QString> inn = std::nullopt);
    QCoro::Task<AuthSession> joinByInn(QString inn);
    QCoro::Task<AuthSession> joinByInvite(QString code, QString deviceName);
    QCoro::Task<> registerOrganization(QString baseUrl, QString deviceName, QString email, QString registrationCode,
                                       QString orgName, QString password);

    QCoro::Task<bool> isSignedIn();
    QCoro::Task<bool> isConfigured();
    // A client for the stored server address and access token (the review queue's calls);
    // throws SyncNotConfigured when either is missing.
    QCoro::Task<SyncApiClient> api();

    // Runs `work` holding the sync lock: it starts once no cycle or send-for-approval
    // runs, and later ones wait until it ends (a restore replaces the data meanwhile).
    QCoro::Task<> whileSyncIdle(std::function<QCoro::Task<>()> work);

Q_SIGNALS:
    // A cycle wrote rows that came from the server (pulled pages, the bound company's
    // profile), or its pull failed after pages it may have written: what the screens show
    // of them may be older than the rows now.
    void rowsReceived();

private:
    template <typename T>
    QCoro::Task<T> withSyncLock(std::function<QCoro::Task<T>()> action) { return m_syncLock.run<T>(std::move(action)); }
    QCoro::Task<SyncSummary> runSyncCycle(SyncRunOptions options, FileTransferProgress onFiles);
    QCoro::Task<ApprovalRequest> runSendForApproval(QString documentId);
    QCoro::Task<bool> settleUnderLock();
    // Runs `action` under the sync lock; when the server answers that the membership
    // ended, wipes the company's data here (unsent work kept), signs out on this device
    // and throws SyncMembershipEnded.
    template <typename T>
    QCoro::Task<T> underLockEndingMembership(std::function<QCoro::Task<T>()> action);
    // The bound server company's local row: as settled, else the id derived from it.
    QCoro::Task<std::optional<QString>> boundCompanyRowId();
    // Folds copies of the bound company's row into it before a push; the binding is
    // settled by then.
    QCoro::Task<> foldCompanyCopies();
    // Stores a session with a company and registers the device. `generation` is the
    // session generation the caller started under; a change stops it before each write.
    QCoro::Task<> persistDeviceSession(SyncApiClient client, QString deviceName, AuthSession session,
                                       quint64 generation);
    void ensureSameSession(quint64 generation) const;
    QCoro::Task<AddedCompany> addCompanyUnder(quint64 generation, std::optional<QString> email,
                                              std::optional<QString> phone, QString deviceName, QString name,
                                              std::optional<QString> inn);
    QCoro::Task<std::optional<AddedCompany>> recoverCompanyAfterInnConflict(SyncApiClient client, QString deviceName,
                                                                            std::optional<QString> inn, QString name,
                                                                            quint64 generation);
    QCoro::Task<> refreshGate();
    QCoro::Task<> runHook(const Hook &hook);
    // The step of a cycle whose pull reached the end: the bound company, when one waits,
    // is handed to the company hook. True when it was.
    QCoro::Task<bool> adoptBoundCompany(SyncApiClient client);

    AppDatabase &m_database;
    SyncConfigStore &m_store;
    SyncSessionGate *m_gate;
    BlobDirectory m_blobDirectory;
    QString m_serviceBaseUrl;
    ErrorLogService *m_journal;
    CompanyHook m_onCompanySelected;
    CompanyRowHook m_foldCompanyCopies;
    Hook m_afterPullActivateCompany;
    Hook m_afterPullPublishLogo;
    AsyncLock m_syncLock;
    // Moves on at every sign-in, sign-out and registration: an operation that started
    // under an older session must not store its results into the newer one.
    quint64 m_sessionGeneration = 0;
};

} // namespace kelmor
