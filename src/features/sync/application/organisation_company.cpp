#include "features/sync/application/organisation_company.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/database/column_map.h"
#include "core/database/row_writes.h"
#include "core/sync/change_recorder.h"
#include "features/company_branding/data/company_profile.h"
#include "features/sync/application/sync_company_matcher.h"

#include <QUuid>

namespace kelmor {
namespace {

const QString kCompaniesTable = QStringLiteral("companies");

// The namespace of the ids of companies made for a server company.
const QUuid kServerCompanyIds(QStringLiteral("4121db91-62f2-45c6-badb-bac0dd46ba00"));

// A company row as the binding weighs it.
struct CompanyRow {
    QString id;
    QString name;
    std::optional<QString> inn;
    bool live = false;
    // The server has had it: a deletion of it must reach the server too.
    bool serverKnown = false;
    // The outbox's operation for it, empty when nothing waits.
    QString pending;
    QString createdAt;
    bool active = false;
    bool holdsLogo = false;

    // Standing on this device, or removed here without the company knowing yet.
    bool standing() const { return live || pending == QLatin1String("delete"); }
};

std::optional<QString> textOrNone(const SqlRow &row, const QString &column)
{
    const QString text = row.text(column);
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

// The companies besides the demonstration's, in the company list's order: the active one
// first, then the most recently updated.
QList<CompanyRow> readCompanies(SqlConnection &c)
{
    const std::vector<SqlRow> rows =
        c.query(QStringLiteral("SELECT c.id, c.name, c.inn, c.deleted_at IS NULL AS live, "
                               "c.server_rev IS NOT NULL AS server_known, o.operation, c.created_at, c.is_active, "
                               "c.logo_original_path FROM companies c LEFT JOIN sync_outbox o "
                               "ON o.entity_table = 'companies' AND o.entity_id = c.id "
                               "WHERE c.is_demo = 0 ORDER BY c.is_active DESC, c.updated_at DESC"));
    QList<CompanyRow> companies;
    for (const SqlRow &row : rows) {
        CompanyRow company;
        company.id = row.text(QStringLiteral("id"));
        company.name = row.text(QStringLiteral("name"));
        company.inn = textOrNone(row, QStringLiteral("inn"));
        company.live = row.flag(QStringLiteral("live"));
        company.serverKnown = row.flag(QStringLiteral("server_known"));
        company.pending = row.text(QStringLiteral("operation"));
        company.createdAt = row.text(QStringLiteral("created_at"));
        company.active = row.flag(QStringLiteral("is_active"));
        company.holdsLogo = !row.text(QStringLiteral("logo_original_path")).isEmpty();
        companies.append(std::move(company));
    }
    return companies;
}

void dropOutbox(SqlConnection &c, const QString &id)
{
    c.execute(QStringLiteral("DELETE FROM sync_outbox WHERE entity_table = 'companies' AND entity_id = ?"), {id});
}

// Points what named the company `from` at `to`. Live rows go out with their new company;
// a deleted row's company is nobody's concern.
void moveReferences(SqlConnection &c, const ChangeRecorder &recorder, const QString &from, const QString &to,
                    const QString &now)
{
    for (const QString table : {QStringLiteral("documents"), QStringLiteral("employees")}) {
        const std::vector<SqlRow> live = c.query(
            QStringLiteral("SELECT id FROM %1 WHERE company_id = ? AND deleted_at IS NULL").arg(table), {from});
        c.execute(QStringLiteral("UPDATE %1 SET company_id = ? WHERE company_id = ?").arg(table), {to, from});
        for (const SqlRow &row : live)
            recorder.markUpsertAt(c, table, row.text(QStringLiteral("id")), now);
    }
}

// The row `from` goes, what named it moving to `to`. The server never learns of a copy
// it never had; one it has is deleted there too.
void dropCopy(SqlConnection &c, const ChangeRecorder &recorder, const CompanyRow &copy, const QString &to,
              const QString &now)
{
    moveReferences(c, recorder, copy.id, to, now);
    if (copy.serverKnown) {
        c.execute(QStringLiteral("UPDATE companies SET is_active = 0 WHERE id = ?"), {copy.id});
        recorder.markDelete(c, kCompaniesTable, copy.id);
        return;
    }
    c.execute(QStringLiteral("DELETE FROM companies WHERE id = ?"), {copy.id});
    dropOutbox(c, copy.id);
}

// This device's own choice: never sent, so nothing waits for it.
void activateAlone(SqlConnection &c, const QString &id)
{
    c.execute(QStringLiteral("UPDATE companies SET is_active = CASE WHEN id = ?1 THEN 1 ELSE 0 END "
                             "WHERE is_active <> CASE WHEN id = ?1 THEN 1 ELSE 0 END"),
              {id});
}

// The server's value where it has one, else the row's own.
QVariant serverOr(const std::optional<QString> &server, const QVariant &own)
{
    return server && !server->trimmed().isEmpty() ? QVariant(*server) : own;
}

// The server's published profile over the row `id`, where the server has a value.
void takeProfile(SqlConnection &c, const QString &id, const CompanySummary &summary)
{
    const std::optional<SqlRow> own = c.queryOne(QStringLiteral("SELECT * FROM companies WHERE id = ?"), {id});
    const auto mine = [&own](const char *column, const QVariant &fallback = QVariant()) {
        const QVariant value = own ? own->value(QString::fromLatin1(column)) : QVariant();
        return value.isValid() ? value : fallback;
    };
    const QVariant inn = serverOr(summary.inn, mine("inn"));
    const QVariant primary = serverOr(summary.brandPrimaryColor, mine("brand_primary_color", kDefaultBrandPrimaryColor));
    const QVariant accent = serverOr(summary.brandAccentColor, mine("brand_accent_color", kDefaultBrandAccentColor));
    ColumnMap values;
    values.set(QStringLiteral("name"), summary.name.trimmed());
    values.set(QStringLiteral("inn"), inn);
    values.set(QStringLiteral("registration_number"), inn);
    values.set(QStringLiteral("address"), serverOr(summary.address, mine("address")));
    values.set(QStringLiteral("phone"), serverOr(summary.phone, mine("phone")));
    values.set(QStringLiteral("email"), serverOr(summary.email, mine("email")));
    values.set(QStringLiteral("website"), serverOr(summary.website, mine("website")));
    values.set(QStringLiteral("brand_primary_color"), primary);
    values.set(QStringLiteral("primary_color"), primary);
    values.set(QStringLiteral("brand_accent_color"), accent);
    values.set(QStringLiteral("secondary_color"), accent);
    updateRow(c, kCompaniesTable, id, values);
}

// The row `source` under the id `id`, with what points at it. Its unsent content goes
// out under the new id; the server never learns the old one unless it had it.
void rekey(SqlConnection &c, const ChangeRecorder &recorder, const CompanyRow &source, const QString &id,
           const QString &now)
{
    const std::optional<SqlRow> full =
        c.queryOne(QStringLiteral("SELECT * FROM companies WHERE id = ?"), {source.id});
    ColumnMap row = ColumnMap::fromRow(*full);
    row.set(QStringLiteral("id"), id);
    row.set(QStringLiteral("server_rev"), QVariant());
    row.set(QStringLiteral("dirty"), qint64(0));
    insertRow(c, kCompaniesTable, row);
    dropCopy(c, recorder, source, id, now);
}

void makeRow(SqlConnection &c, const QString &id, const QString &now)
{
    ColumnMap row;
    row.set(QStringLiteral("id"), id);
    row.set(QStringLiteral("name"), QStringLiteral("-"));
    row.set(QStringLiteral("logo_type"), QStringLiteral("unknown"));
    row.set(QStringLiteral("created_at"), now);
    row.set(QStringLiteral("updated_at"), now);
    row.set(QStringLiteral("rev"), qint64(0));
    row.set(QStringLiteral("dirty"), qint64(0));
    insertRow(c, kCompaniesTable, row);
}

SettledCompany settleIn(SqlConnection &c, const CompanySummary &summary, const QString &id)
{
    const ChangeRecorder recorder;
    const QString now = localIsoNow();
    const QList<CompanyRow> companies = readCompanies(c);
    const auto sameAsServer = [&summary](const CompanyRow &row) {
        return isSameCompany(row.inn, row.name, summary.inn, summary.name);
    };

    std::optional<CompanyRow> org;
    bool tookProfile = false;
    for (const CompanyRow &row : companies) {
        if (row.id == id)
            org = row;
    }
    if (!org) {
        // Rows the company held before its rows carried the company's id: the oldest, so
        // that every device takes the same one.
        for (const CompanyRow &row : companies) {
            if (row.serverKnown && row.standing() && sameAsServer(row) &&
                (!org || std::make_pair(row.createdAt, row.id) < std::make_pair(org->createdAt, org->id)))
                org = row;
        }
    }

    if (org && !org->standing()) {
        // Deleted for the company by some device: it comes back for every device.
        c.execute(QStringLiteral("UPDATE companies SET deleted_at = NULL WHERE id = ?"), {org->id});
        takeProfile(c, org->id, summary);
        recorder.markUpsertAt(c, kCompaniesTable, org->id, now);
        tookProfile = true;
    } else if (org && !org->live) {
        // Removed from this device while signed out: the company keeps it, and so does
        // every device bound to the company.
        c.execute(QStringLiteral("UPDATE companies SET deleted_at = NULL, dirty = 0 WHERE id = ?"), {org->id});
        dropOutbox(c, org->id);
        if (!org->serverKnown) {
            // The server never had it: it stands as a row made now.
            takeProfile(c, org->id, summary);
            if (summary.isAdmin)
                recorder.markUpsertAt(c, kCompaniesTable, org->id, now);
            tookProfile = true;
        }
    } else if (!org) {
        std::optional<CompanyRow> source;
        for (const CompanyRow &row : companies) {
            if (!source && row.live && sameAsServer(row))
                source = row;
        }
        for (const CompanyRow &row : companies) {
            if (!source && row.live && row.active)
                source = row;
        }
        if (source)
            rekey(c, recorder, *source, id, now);
        else
            makeRow(c, id, now);
        takeProfile(c, id, summary);
        // What the user wrote goes out; a row made from the profile goes out from the
        // administrator's device alone, so the company gets its row once and the devices
        // of its members, which make the same row, send nothing.
        if (source ? !source->pending.isEmpty() : summary.isAdmin)
            recorder.markUpsertAt(c, kCompaniesTable, id, now);
        tookProfile = true;
    }

    // What the binding leaves: the row as it now stands, and no copy beside it.
    const QString orgId = org ? org->id : id;
    const QList<CompanyRow> settled = readCompanies(c);
    CompanyRow kept;
    for (const CompanyRow &row : settled) {
        if (row.id == orgId)
            kept = row;
    }
    for (const CompanyRow &row : settled) {
        if (row.id != orgId && row.live &&
            (sameAsServer(row) || isSameCompany(row.inn, row.name, kept.inn, kept.name)))
            dropCopy(c, recorder, row, orgId, now);
    }
    activateAlone(c, orgId);
    return {orgId, tookProfile, kept.holdsLogo};
}

} // namespace

QString companyIdForServerCompany(const QString &orgId)
{
    return nameBasedUuid(kServerCompanyIds, orgId);
}

bool isSameCompany(const std::optional<QString> &innA, const QString &nameA, const std::optional<QString> &innB,
                   const QString &nameB)
{
    const std::optional<QString> a = normalizeServerInn(innA);
    const std::optional<QString> b = normalizeServerInn(innB);
    if (a && b)
        return *a == *b;
    const QString name = nameA.trimmed();
    return !name.isEmpty() && name.compare(nameB.trimmed(), Qt::CaseInsensitive) == 0;
}

OrganisationCompany::OrganisationCompany(AppDatabase &database) : m_database(database)
{
}

QCoro::Task<SettledCompany> OrganisationCompany::settle(CompanySummary summary) const
{
    const QString id = companyIdForServerCompany(summary.orgId);
    auto settling = m_database.transaction([summary, id](SqlConnection &c) { return settleIn(c, summary, id); });
    co_return co_await std::move(settling);
}

QCoro::Task<int> OrganisationCompany::foldCopies(QString id) const
{
    auto folding = m_database.transaction([id](SqlConnection &c) {
        const QList<CompanyRow> companies = readCompanies(c);
        std::optional<CompanyRow> org;
        for (const CompanyRow &row : companies) {
            if (row.id == id && row.live)
                org = row;
        }
        if (!org)
            return 0;
        const ChangeRecorder recorder;
        const QString now = localIsoNow();
        int folded = 0;
        bool copyWasActive = false;
        for (const CompanyRow &row : companies) {
            if (row.id == id || !row.live || !isSameCompany(row.inn, row.name, org->inn, org->name))
                continue;
            copyWasActive = copyWasActive || row.active;
            dropCopy(c, recorder, row, id, now);
            ++folded;
        }
        if (copyWasActive)
            activateAlone(c, id);
        return folded;
    });
    co_return co_await std::move(folding);
}

QCoro::Task<> OrganisationCompany::activate(QString id) const
{
    auto activating = m_database.transaction([id](SqlConnection &c) { activateAlone(c, id); });
    co_await std::move(activating);
}

} // namespace kelmor
