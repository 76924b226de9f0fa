#include "features/company_branding/data/company_profile_repository.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/database/row_writes.h"
#include "core/database/tax_numbers.h"
#include "core/storage/app_paths.h"
#include "core/sync/bound_company.h"
#include "features/directories/domain/directory_argument_error.h"

namespace kelmor {
namespace {

const QString kCompanies = QStringLiteral("companies");

// Trimmed text, with an empty result as NULL.
QVariant blankToNull(const std::optional<QString> &text)
{
    if (!text)
        return QVariant();
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? QVariant() : QVariant(trimmed);
}

QVariant colorOrDefault(const std::optional<QString> &color, const char *fallback)
{
    const QVariant value = blankToNull(color);
    return value.isValid() ? value : QVariant(QString::fromLatin1(fallback));
}

QVariant storedLogoPath(const std::optional<QString> &path)
{
    return path ? QVariant(AppPaths::store(*path)) : QVariant();
}

// Whether `existing` already holds every value of `given`: writing them would change
// nothing another device holds.
bool sameContent(const ColumnMap &given, const SqlRow &existing)
{
    for (const auto &[column, value] : given.entries()) {
        if (existing.value(column) != value)
            return false;
    }
    return true;
}

// The first value that is not NULL.
QVariant firstSet(std::initializer_list<QVariant> values)
{
    for (const QVariant &value : values) {
        if (value.isValid())
            return value;
    }
    return QVariant();
}

} // namespace

void activateCompanyIn(SqlConnection &connection, const QString &id)
{
    // Only the rows whose flag changes are written; `updated_at` and the sync columns stay.
    connection.execute(QStringLiteral("UPDATE companies SET is_active = CASE WHEN id = ?1 THEN 1 ELSE 0 END "
                                      "WHERE is_active IS NOT CASE WHEN id = ?1 THEN 1 ELSE 0 END"),
                       {id});
}

std::optional<SqlRow> companyInUseIn(SqlConnection &connection)
{
    std::optional<SqlRow> row =
        connection.queryOne(QStringLiteral("SELECT * FROM companies WHERE is_active = 1 AND deleted_at IS NULL LIMIT 1"));
    if (!row)
        row = connection.queryOne(QStringLiteral(
            "SELECT * FROM companies WHERE deleted_at IS NULL ORDER BY updated_at DESC, rowid DESC LIMIT 1"));
    return row;
}

CompanyProfileRepository::CompanyProfileRepository(AppDatabase &database) : m_database(database)
{
}

QCoro::Task<std::optional<CompanyProfile>> CompanyProfileRepository::selectOne(QString sql, QVariantList params)
{
    auto read = m_database.run([sql, params](SqlConnection &c) { return c.queryOne(sql, params); });
    const std::optional<SqlRow> row = co_await std::move(read);
    if (!row)
        co_return std::nullopt;
    co_return CompanyProfile::fromMap(ColumnMap::fromRow(*row));
}

QCoro::Task<std::optional<CompanyProfile>> CompanyProfileRepository::active()
{
    auto read = activeRow();
    const std::optional<ColumnMap> row = co_await std::move(read);
    if (!row)
        co_return std::nullopt;
    co_return CompanyProfile::fromMap(*row);
}

QCoro::Task<std::optional<ColumnMap>> CompanyProfileRepository::activeRow()
{
    auto read = m_database.run([](SqlConnection &c) { return companyInUseIn(c); });
    const std::optional<SqlRow> row = co_await std::move(read);
    if (!row)
        co_return std::nullopt;
    co_return ColumnMap::fromRow(*row);
}

QCoro::Task<std::optional<CompanyProfile>> CompanyProfileRepository::chosen()
{
    auto read = m_database.run([](SqlConnection &c) {
        return c.queryOne(QStringLiteral("SELECT * FROM companies WHERE is_active = 1 AND deleted_at IS NULL LIMIT 1"));
    });
    const std::optional<SqlRow> row = co_await std::move(read);
    if (!row)
        co_return std::nullopt;
    co_return CompanyProfile::fromMap(ColumnMap::fromRow(*row));
}

QCoro::Task<std::optional<CompanyProfile>> CompanyProfileRepository::byId(QString id)
{
    auto read = selectOne(QStringLiteral("SELECT * FROM companies WHERE id = ? AND deleted_at IS NULL LIMIT 1"), {id});
    std::optional<CompanyProfile> profile = co_await std::move(read);
    co_return profile;
}

QCoro::Task<bool> CompanyProfileRepository::isDeleted(QString id)
{
    auto read = m_database.run([id](SqlConnection &c) {
        return c.queryOne(QStringLiteral("SELECT 1 FROM companies WHERE id = ? AND deleted_at IS NOT NULL"), {id})
            .has_value();
    });
    const bool deleted = co_await std::move(read);
    co_return deleted;
}

QCoro::Task<QList<CompanyProfile>> CompanyProfileRepository::list()
{
    return list(DirectoryScope::everyRow());
}

QCoro::Task<QList<CompanyProfile>> CompanyProfileRepository::list(DirectoryScope scope)
{
    auto read = m_database.run([scope](SqlConnection &c) {
        SqlParams params;
        const QString shown = scope.conditionIn(c, QStringLiteral("companies"), QStringLiteral("r"), params);
        // Saves within one millisecond share their time: the later written goes first.
        return c.query(QStringLiteral("SELECT * FROM companies r WHERE r.deleted_at IS NULL AND %1 "
                                      "ORDER BY CASE WHEN r.is_active = 1 THEN 0 ELSE 1 END, r.updated_at DESC, "
                                      "r.rowid DESC")
                           .arg(shown),
                       params);
    });
    const std::vector<SqlRow> rows = co_await std::move(read);
    QList<CompanyProfile> profiles;
    profiles.reserve(qsizetype(rows.size()));
    for (const SqlRow &row : rows)
        profiles.append(CompanyProfile::fromMap(ColumnMap::fromRow(row)));
    co_return profiles;
}

QCoro::Task<> CompanyProfileRepository::setActive(QString id)
{
    auto write = m_database.transaction([id](SqlConnection &c) { activateCompanyIn(c, currentCompanyIdIn(c, id)); });
    co_await std::move(write);
}

QCoro::Task<QString> CompanyProfileRepository::currentId(QString id)
{
    return m_database.run([id](SqlConnection &c) { return currentCompanyIdIn(c, id); });
}

QCoro::Task<bool> CompanyProfileRepository::isBound(QString id)
{
    return m_database.run([id](SqlConnection &c) { return boundCompanyRowIn(c) == currentCompanyIdIn(c, id); });
}

QCoro::Task<QString> CompanyProfileRepository::save(std::optional<QString> id, std::optional<QString> name,
                                                    CompanyProfileChanges changes)
{
    const std::optional<QString> trimmedName = name ? std::optional<QString>(name->trimmed()) : std::nullopt;
    if (trimmedName && trimmedName->isEmpty())
        throw InvalidArgumentError(QStringLiteral("name"), QStringLiteral("Company name is required"));
    const QString now = localIsoNow();
    const bool idGiven = id.has_value();
    const QString givenId = idGiven ? *id : newUuidV4();

    // The values given, in their stored forms; a column left out keeps what the row holds.
    ColumnMap given;
    if (trimmedName)
        given.set(QStringLiteral("name"), *trimmedName);
    if (changes.inn) {
        // Kept as every tax number is; none when nothing of it is left.
        const QVariant inn = blankToNull(storedInn(*changes.inn));
        given.set(QStringLiteral("registration_number"), inn);
        given.set(QStringLiteral("inn"), inn);
    }
    const auto setText = [&given](const char *column, const std::optional<QString> &text) {
        if (text)
            given.set(QString::fromLatin1(column), blankToNull(text));
    };
    setText("address", changes.address);
    setText("phone", changes.phone);
    setText("email", changes.email);
    setText("website", changes.website);
    if (changes.logoOriginalPath)
        given.set(QStringLiteral("logo_original_path"), storedLogoPath(changes.logoOriginalPath));
    if (changes.logoOptimizedPath) {
        given.set(QStringLiteral("logo_optimized_path"), storedLogoPath(changes.logoOptimizedPath));
        // `logo_path` mirrors the optimised logo for older readers.
        given.set(QStringLiteral("logo_path"), storedLogoPath(changes.logoOptimizedPath));
    }
    if (changes.logoType)
        given.set(QStringLiteral("logo_type"), companyLogoTypeStorage(*changes.logoType));
    if (changes.brandPrimaryColor) {
        const QVariant color = colorOrDefault(changes.brandPrimaryColor, kDefaultBrandPrimaryColor);
        given.set(QStringLiteral("brand_primary_color"), color);
        given.set(QStringLiteral("primary_color"), color);
    }
    if (changes.brandAccentColor) {
        const QVariant color = colorOrDefault(changes.brandAccentColor, kDefaultBrandAccentColor);
        given.set(QStringLiteral("brand_accent_color"), color);
        given.set(QStringLiteral("secondary_color"), color);
    }
    const bool makeActive = changes.makeActive;
    const bool queueForSync = changes.queueForSync;
    const ChangeRecorder recorder = m_recorder;

    auto write = m_database.transaction([=](SqlConnection &c) {
        // A company folded into another row or re-keyed since the caller read it: the
        // save goes to the row it became.
        const QString rowId = idGiven ? currentCompanyIdIn(c, givenId) : givenId;
        std::optional<SqlRow> existing;
        if (idGiven)
            existing = c.queryOne(QStringLiteral("SELECT * FROM companies WHERE id = ? LIMIT 1"), {rowId});

        // A save that changes nothing the row holds (the form's "make active" on an
        // untouched company) writes the flag alone: nothing goes out, no time moves.
        bool changed = !existing;
        if (!existing) {
            if (!given.contains(QStringLiteral("name")))
                throw InvalidArgumentError(QStringLiteral("name"), QStringLiteral("Company name is required"));
            ColumnMap row;
            row.set(QStringLiteral("id"), rowId);
            for (const char *column : {"name", "registration_number", "inn", "address", "phone", "email", "website",
                                       "logo_original_path", "logo_optimized_path", "logo_path"})
                row.set(QString::fromLatin1(column), given.value(QString::fromLatin1(column)));
            row.set(QStringLiteral("logo_type"),
                    firstSet({given.value(QStringLiteral("logo_type")), QVariant(QStringLiteral("unknown"))}));
            const QVariant primary(QString::fromLatin1(kDefaultBrandPrimaryColor));
            const QVariant accent(QString::fromLatin1(kDefaultBrandAccentColor));
            for (const char *column : {"brand_primary_color", "primary_color"})
                row.set(QString::fromLatin1(column), firstSet({given.value(QString::fromLatin1(column)), primary}));
            for (const char *column : {"brand_accent_color", "secondary_color"})
                row.set(QString::fromLatin1(column), firstSet({given.value(QString::fromLatin1(column)), accent}));
            row.set(QStringLiteral("is_active"), qint64(makeActive ? 1 : 0));
            row.set(QStringLiteral("created_at"), now);
            row.set(QStringLiteral("updated_at"), now);
            insertRow(c, kCompanies, row);
        } else if (!sameContent(given, *existing)) {
            ColumnMap row = given;
            // What the server already holds is no edit here: its time stays.
            if (queueForSync)
                row.set(QStringLiteral("updated_at"), now);
            updateRow(c, kCompanies, rowId, row);
            changed = true;
        }
        // The flag is this device's own: the other companies lose it without being queued.
        if (makeActive)
            activateCompanyIn(c, rowId);
        if (queueForSync && changed)
            recorder.markUpsert(c, kCompanies, rowId);
        return rowId;
    });
    const QString rowId = co_await std::move(write);
    co_return rowId;
}

QCoro::Task<> CompanyProfileRepository::relocateLogo(QString id, std::optional<QString> originalPath,
                                                     std::optional<QString> optimizedPath)
{
    const QVariant original = storedLogoPath(originalPath);
    const QVariant optimized = storedLogoPath(optimizedPath);
    auto write = m_database.run([id, original, optimized](SqlConnection &c) {
        c.execute(QStringLiteral("UPDATE companies SET logo_original_path = ?, logo_optimized_path = ?, "
                                 "logo_path = ? WHERE id = ?"),
                  {original, optimized, optimized, id});
    });
    co_await std::move(write);
}

QCoro::Task<> CompanyProfileRepository::clearLogo(QString id, bool queueForSync)
{
    const QString now = localIsoNow();
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([id, now, recorder, queueForSync](SqlConnection &c) {
        const QString rowId = currentCompanyIdIn(c, id);
        c.execute(QStringLiteral("UPDATE companies SET logo_original_path = NULL, logo_optimized_path = NULL, "
                                 "logo_path = NULL, logo_type = 'unknown' WHERE id = ?"),
                  {rowId});
        if (!queueForSync)
            return;
        c.execute(QStringLiteral("UPDATE companies SET updated_at = ? WHERE id = ?"), {now, rowId});
        recorder.markUpsert(c, kCompanies, rowId);
    });
    co_await std::move(write);
}

QCoro::Task<> CompanyProfileRepository::deleteCompany(QString id)
{
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([id, recorder](SqlConnection &c) {
        refuseDeletingBoundCompany(c, kCompanies, id);
        recorder.markDelete(c, kCompanies, id);
    });
    co_await std::move(write);
}

} // namespace kelmor
