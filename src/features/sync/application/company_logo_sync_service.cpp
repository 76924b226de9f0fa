/*
 * Moves a company's logo between this device and the server, with the SHA-256 of its bytes as its
 * identity. The hash remembered in the config store marks the logo last exchanged:
 * publishPending() compares the local file with it before calling upload(), and adopt() compares
 * the server's summary with it before downloading. Each path that changes the remembered hash does
 * so as its last step, so a failure earlier on leaves the old value and the next attempt does the
 * work again. File reading and hashing run on a worker thread while the coroutines wait.
 */
#include "features/sync/application/company_logo_sync_service.h"

#include "core/storage/whole_write_file.h"
#include "core/sync/content_hash.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/company_branding/data/logo_storage_service.h"
#include "features/sync/application/sync_blob_service.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/sync_config_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

namespace kelmor {
namespace {

// Bytes and hash come from one read, so the hash fits what is sent even if the file changes
// afterwards.
struct LogoFile {
    QByteArray bytes;
    QString hash;
};

// Reads and hashes a file off the interface thread; none when it cannot be read.
std::optional<LogoFile> readAndHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    LogoFile logo{file.readAll(), {}};
    // readAll() returns what it got before an error; without this test a truncated logo would be
    // hashed and sent as a whole one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    logo.hash = sha256OfBytes(logo.bytes);
    return logo;
}

// The path is taken by value because the coroutine may outlive the caller's string.
QCoro::Task<std::optional<LogoFile>> readLogo(QString path)
{
    QFuture<std::optional<LogoFile>> reading = QtConcurrent::run(&readAndHash, path);
    co_return co_await reading;
}

// The file of a stored logo path when it lies inside the data root and exists.
std::optional<QString> existingLogoFile(const QString &storedPath)
{
    const std::optional<QString> path = resolveInsideRoot(storedPath);
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    return path;
}

} // namespace

CompanyLogoSyncService::CompanyLogoSyncService(CompanyProfileRepository &companies, LogoStorageService &logos,
                                               SyncConfigStore &store)
    : m_companies(companies), m_logos(logos), m_store(store)
{
}

QString CompanyLogoSyncService::scratchExtension(const QByteArray &bytes)
{
    // A JPEG starts with FF D8 FF. The size test comes first so that the indexing stays in range,
    // and the casts are needed because a signed char holding FF is -1 and would never equal 0xFF.
    // Anything else is named png without a check of its content.
    const bool jpeg = bytes.size() > 3 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xD8 &&
                      quint8(bytes[2]) == 0xFF;
    return jpeg ? QStringLiteral("jpg") : QStringLiteral("png");
}

QCoro::Task<QString> CompanyLogoSyncService::upload(QString storedPath)
{
    // publishPending() passes a path already resolved; it goes through the same root check again
    // here.
    const std::optional<QString> path = existingLogoFile(storedPath);
    if (!path)
        throw LogoFileError(QStringLiteral("logo_file_not_found"), storedPath);
    auto reading = readLogo(*path);
    const std::optional<LogoFile> logo = co_await std::move(reading);
    // The file can vanish or become unreadable after the check above, so this is reported with the
    // same error code.
    if (!logo)
        throw LogoFileError(QStringLiteral("logo_file_not_found"), *path);

    auto building = buildSyncApiClient(m_store);
    const SyncApiClient client = co_await std::move(building);
    // Blobs are addressed by content: if an earlier attempt stopped after sending the bytes, this
    // one skips them and goes on to select the logo.
    auto asking = client.blobExists(logo->hash);
    const bool known = co_await std::move(asking);
    if (!known) {
        auto sending = client.putBlob(logo->hash, logo->bytes);
        co_await std::move(sending);
    }
    // Selected only after the blob is known to be there, so the company is not pointed at bytes
    // still to be sent.
    auto selecting = client.setCompanyLogo(logo->hash);
    co_await std::move(selecting);
    auto remembering = m_store.setLogoContentHash(logo->hash);
    co_await std::move(remembering);
    co_return logo->hash;
}

QCoro::Task<bool> CompanyLogoSyncService::publishPending(QString companyId)
{
    auto readingAdmin = m_store.isAdmin();
    if (!co_await std::move(readingAdmin))
        co_return false;
    auto readingCompany = m_companies.byId(companyId);
    const std::optional<CompanyProfile> company = co_await std::move(readingCompany);
    if (!company || !company->logoOriginalPath || company->logoOriginalPath->isEmpty())
        co_return false;
    // A logo path that leads outside the data root is never read, let alone sent.
    const std::optional<QString> path = existingLogoFile(*company->logoOriginalPath);
    // A missing file means nothing to publish here, whereas upload() throws for it.
    if (!path)
        co_return false;
    auto reading = readLogo(*path);
    const std::optional<LogoFile> logo = co_await std::move(reading);
    if (!logo)
        co_return false;
    auto readingHash = m_store.logoContentHash();
    const std::optional<QString> published = co_await std::move(readingHash);
    // With no remembered hash the comparison is unequal, so a first logo is sent.
    if (published == logo->hash)
        co_return false;
    // upload() reads and hashes the file afresh, so the hash it remembers belongs to the bytes it
    // sent. Its errors pass to the caller; true means it completed.
    auto uploading = upload(*path);
    co_await std::move(uploading);
    co_return true;
}

QCoro::Task<bool> CompanyLogoSyncService::adopt(CompanySummary summary, QString companyId, LogoHolder holder)
{
    auto readingHash = m_store.logoContentHash();
    const std::optional<QString> remembered = co_await std::move(readingHash);
    // Two absent hashes are equal too, so a known company without a logo ends here. For a new
    // company a match proves nothing, as the remembered hash belonged to another one, and the logo
    // is fetched anyway.
    if (holder == LogoHolder::KnownCompany && summary.logoContentHash == remembered)
        co_return false;

    if (!summary.logoContentHash) {
        if (holder == LogoHolder::NewCompany) {
            // Nothing to remove; what was remembered belonged to another company.
            auto forgetting = m_store.setLogoContentHash(std::nullopt);
            co_await std::move(forgetting);
            co_return false;
        }
        // If deleting or clearing throws, the old hash stays remembered, still differs from the
        // server's none, and the next call removes the logo again.
        auto deleting = m_logos.deleteLogoFiles(companyId);
        co_await std::move(deleting);
        // The server holds no logo: nothing of this goes there.
        auto clearing = m_companies.clearLogo(companyId, false);
        co_await std::move(clearing);
        auto forgetting = m_store.setLogoContentHash(std::nullopt);
        co_await std::move(forgetting);
        co_return true;
    }

    const QString hash = *summary.logoContentHash;
    auto building = buildSyncApiClient(m_store);
    const SyncApiClient client = co_await std::move(building);
    auto downloading = client.getBlob(hash);
    const QByteArray bytes = co_await std::move(downloading);
    // Checked before anything is written, so damaged bytes never replace the stored logo.
    if (sha256OfBytes(bytes) != hash)
        throw LogoHashMismatch();
    auto writing = writeScratch(bytes);
    const QString scratch = co_await std::move(writing);

    // The exception is held back so that the scratch file is removed on success and failure alike,
    // then thrown on.
    std::exception_ptr failure;
    try {
        auto storing = m_logos.saveLogo(companyId, scratch);
        const StoredLogo stored = co_await std::move(storing);
        auto readingCompany = m_companies.byId(companyId);
        const std::optional<CompanyProfile> company = co_await std::move(readingCompany);
        // Only the logo: the row's other values stay as they are stored.
        CompanyProfileChanges changes;
        changes.logoOriginalPath = stored.originalPath;
        changes.logoOptimizedPath = stored.optimizedPath;
        changes.logoType = stored.analysis.type;
        changes.queueForSync = false; // every device takes the same logo from the server
        // The server's name is passed only when no row exists yet; an existing row gets none and
        // keeps its own.
        auto saving =
            m_companies.save(companyId, company ? std::nullopt : std::optional<QString>(summary.name), changes);
        co_await std::move(saving);
        auto remembering = m_store.setLogoContentHash(hash);
        co_await std::move(remembering);
    } catch (...) {
        failure = std::current_exception();
    }
    QFile::remove(scratch);
    if (failure)
        std::rethrow_exception(failure);
    co_return true;
}

// Local files and the company's row stay untouched. With the remembered hash gone, a logo still
// stored here counts as unpublished to publishPending().
QCoro::Task<> CompanyLogoSyncService::clear()
{
    auto building = buildSyncApiClient(m_store);
    const SyncApiClient client = co_await std::move(building);
    auto clearing = client.clearCompanyLogo();
    co_await std::move(clearing);
    auto forgetting = m_store.setLogoContentHash(std::nullopt);
    co_await std::move(forgetting);
}

// Returns the path of a file the caller must remove, as adopt() does. At clock value 1000 a JPEG
// becomes logo_download_1000.jpg; a second one in the same millisecond finds the name taken and
// throws.
QCoro::Task<QString> CompanyLogoSyncService::writeScratch(QByteArray bytes) const
{
    const QString path = QDir(QDir::tempPath())
                             .filePath(QStringLiteral("logo_download_%1.%2")
                                           .arg(QDateTime::currentMSecsSinceEpoch())
                                           .arg(scratchExtension(bytes)));
    WholeWriteFile file(path);
    // A new file only: a name already taken is not overwritten through a planted link.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw LogoFileError(QStringLiteral("Could not write the downloaded logo: %1").arg(file.errorString()), path);
    if (file.write(bytes) != bytes.size()) {
        // Copied before remove(), which may change the file's error text.
        const QString reason = file.errorString();
        file.remove(); // the part written, of the file made here
        throw LogoFileError(QStringLiteral("Could not write the downloaded logo: %1").arg(reason), path);
    }
    file.close();
    co_return path;
}

} // namespace kelmor
