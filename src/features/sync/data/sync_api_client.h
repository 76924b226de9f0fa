#pragma once

#include "features/sync/domain/sync_api_exception.h"
#include "features/sync/domain/sync_dtos.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QIODevice;

namespace kelmor {

// How long a whole call may take before it is aborted.
struct SyncApiTimeouts {
    std::chrono::milliseconds standard{90'000}; // GET, POST, HEAD
    std::chrono::milliseconds upload{180'000};  // PUT
};

// The REST client of the company sync service: one operation per endpoint, JSON in and
// out, a bearer token. An answer that an operation does not accept throws
// SyncApiException; a 2xx answer of the wrong shape throws SyncFormatError; time-outs
// and transport failures throw HttpTimeoutError and HttpTransportError, an answer above
// its cap HttpAnswerTooLargeError (nothing is retried here). A base URL that is neither https nor loopback http makes every call
// throw InsecureServiceUrlError before anything is sent.
//
// Each call takes a copy of the address, token and time-outs when it starts, so the
// client may be replaced or destroyed while calls run, and a new token affects only
// calls started afterwards. The push and the file calls go over kept connections that
// send without delay (sendHttpRequestDirect); the other calls share the process's one
// network access manager.
class SyncApiClient {
public:
    static constexpr int kPullLimit = 500;
    // The most bytes taken in for one answer: JSON (a full pull page is well below a
    // megabyte) and a file.
    static constexpr qint64 kMaxJsonAnswer = 32LL * 1024 * 1024;
    static constexpr qint64 kMaxFileAnswer = 1024LL * 1024 * 1024;

    explicit SyncApiClient(QString baseUrl, std::optional<QString> token = std::nullopt);

    const QString &baseUrl() const { return m_baseUrl; }
    const std::optional<QString> &token() const { return m_token; }
    void setToken(std::optional<QString> token) { m_token = std::move(token); }

    SyncApiTimeouts timeouts() const { return m_timeouts; }
    void setTimeouts(SyncApiTimeouts timeouts) { m_timeouts = timeouts; }
    // The time-outs that new clients start with (a test seam; the defaults are 90 s and 180 s).
    static SyncApiTimeouts defaultTimeouts();
    static void setDefaultTimeouts(SyncApiTimeouts timeouts);

    QCoro::Task<AuthSession> login(QString email, QString password) const;
    QCoro::Task<SignupResponse> signup(QString email) const;
    QCoro::Task<RegisteredOrganization> registerOrganization(QString registrationCode, QString email,
                                                             QString orgName, QString password) const;
    QCoro::Task<> logout() const;
    QCoro::Task<> logoutAll() const;
    QCoro::Task<AccountInfo> accountInfo() const;
    QCoro::Task<AccountInfo> changePassword(QString password) const;
    // Empty or missing e-mail, phone and tax number are left out of the request.
    QCoro::Task<CreatedCompany> createCompany(std::optional<QString> email, std::optional<QString> phone,
                                              std::optional<QString> inn, QString name) const;
    QCoro::Task<AuthSession> selectCompany(QString orgId) const;
    QCoro::Task<AuthSession> registerDevice(QString name) const;
    QCoro::Task<AuthSession> joinByInn(QString inn) const;
    QCoro::Task<AuthSession> joinByInvite(QString code) const;
    // Sends the object unchanged.
    QCoro::Task<CompanySummary> updateCompanyProfile(SyncJson profile) const;
    QCoro::Task<std::optional<QString>> setCompanyLogo(QString contentHash) const;
    QCoro::Task<> clearCompanyLogo() const;
    QCoro::Task<ApprovalRequest> sendForApproval(QString documentId) const;
    QCoro::Task<QList<PendingReviewDocument>> pendingReview() const;
    // A comment of none is sent as null.
    QCoro::Task<QString> decideReview(QString documentId, bool approve, std::optional<QString> comment) const;
    QCoro::Task<PushResponse> push(QList<PushEvent> events) const;
    QCoro::Task<PullResponse> pull(qint64 cursor) const;
    QCoro::Task<QStringList> ownedDocumentIds() const;
    // The hash must be 64 lower-case hexadecimal characters (std::invalid_argument otherwise).
    QCoro::Task<bool> blobExists(QString hash) const;
    QCoro::Task<> putBlob(QString hash, QByteArray bytes) const;
    // Sends the file's bytes from its start to its size, a piece at a time: a large
    // photograph is never held whole. The file must stay open until the call ends.
    QCoro::Task<> putBlobFrom(QString hash, std::shared_ptr<QIODevice> file) const;
    QCoro::Task<QByteArray> getBlob(QString hash) const;
    // Writes the file's bytes into `target` as they arrive. A refusal (404 too) throws
    // SyncApiException as getBlob does; whatever `target` holds then is no file.
    QCoro::Task<> getBlobInto(QString hash, std::shared_ptr<QIODevice> target) const;

    // What one call works with, copied when it starts.
    struct CallContext {
        QString baseUrl;
        std::optional<QString> token;
        SyncApiTimeouts timeouts;
    };

private:
    CallContext context() const { return CallContext{m_baseUrl, m_token, m_timeouts}; }

    QString m_baseUrl;
    std::optional<QString> m_token;
    SyncApiTimeouts m_timeouts;
};

// True for a lower-case hexadecimal SHA-256 (64 characters).
bool isContentHash(const QString &text);

} // namespace kelmor
