#pragma once

#include "features/sync/domain/sync_dtos.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace kelmor {

class CompanyProfileRepository;
class LogoStorageService;
class SyncConfigStore;

// Downloaded logo bytes that do not hash to the hash the server named.
class LogoHashMismatch : public std::runtime_error {
public:
    LogoHashMismatch() : std::runtime_error("The downloaded logo does not match its content hash") {}
};

// Whether the company that adopts a logo held the one remembered, or was just made and
// holds none whatever the device adopted before.
enum class LogoHolder { KnownCompany, NewCompany };

// Keeps the company logo the same on every device of a company. The logo travels as a
// file addressed by its SHA-256 hash: an administrator's device uploads it and names the
// hash as the company's logo; the others adopt what the server names. The setting
// "sync_logo_content_hash" remembers the hash last published or adopted, so an unchanged
// logo is neither sent nor fetched again. Every failure passes to the caller; the setting
// is written only as the last step of a successful upload or adoption.
class CompanyLogoSyncService {
public:
    CompanyLogoSyncService(CompanyProfileRepository &companies, LogoStorageService &logos, SyncConfigStore &store);

    // Uploads the logo file when the server lacks it, sets it as the company's logo and
    // returns its hash. Only a file inside the data root is read.
    QCoro::Task<QString> upload(QString storedPath);
    // Uploads the company's original logo when it differs from the remembered one;
    // administrators only. True when a logo was uploaded.
    QCoro::Task<bool> publishPending(QString companyId);
    // Makes the server's logo the local company's logo, or removes the local logo when
    // the server has none. True when anything changed. Downloaded bytes are taken only
    // when they hash to the server's hash. A known company whose remembered hash is the
    // server's is left as it is.
    QCoro::Task<bool> adopt(CompanySummary summary, QString companyId, LogoHolder holder = LogoHolder::KnownCompany);
    // Removes the company logo on the server and forgets the remembered hash.
    QCoro::Task<> clear();

    // "jpg" for bytes that begin like a JPEG (more than three bytes, FF D8 FF), else "png".
    static QString scratchExtension(const QByteArray &bytes);

private:
    QCoro::Task<QString> writeScratch(QByteArray bytes) const;

    CompanyProfileRepository &m_companies;
    LogoStorageService &m_logos;
    SyncConfigStore &m_store;
};

} // namespace kelmor
