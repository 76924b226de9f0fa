#include "features/sync/application/organisation_company.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/database/column_map.h"
#include "core/database/row_writes.h"
#include "core/settings/setting_keys.h"
#include "core/settings/settings_table.h"
#include "core/sync/bound_company.h"
#include "core/sync/change_recorder.h"
#include "features/company_branding/data/company_profile.h"
#include "features/company_branding/data/company_profile_repository.h"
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

    // Removed on this device without the company knowing yet.
    bool removedHere() const { return !live && pending == QLatin1String("delete"); }
    // Standing on this device, or removed here only.
    bool standing() const { return live || removedHere(); }
    bool sameAs(const CompanyRow &other) const { return isSameCompany(inn, name, other.inn, other.name); }
};

std::optional<QString> textOrNone(const SqlRow &row, const QString &column)
{
    const QString text = row.text(column);
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

// A row made on this device carries no organisation, or the placeholder of older files;
// one that came from a server carries that server's organisation.
bool belongsTo(const QString &rowOrg, const QString &orgId)
{
    return rowOrg.isEmpty() || rowOrg == QLatin1String("local-default") || rowOrg == orgId;
}

// This organisation's companies besides the demonstration's, in the company list's
// order: the active one first, then the most recently updated.
QList<CompanyRow> readCompanies(SqlConnection &c, const QString &orgId)
{
    const std::vector<SqlRow> rows =
        c.query(QStringLiteral("SELECT c.id, c.name, c.inn, c.deleted_at IS NULL AS live, "
                               "c.server_rev IS NOT NULL AS server_known, o.operation, c.created_at, c.is_active, "
                               "c.logo_original_path, c.org_id FROM companies c LEFT JOIN sync_outbox o "
                               "ON o.entity_table = 'companies' AND o.entity_id = c.id "
                               "WHERE c.is_demo = 0 ORDER BY c.is_active DESC, c.updated_at DESC, c.rowid DESC"));
    QList<CompanyRow> companies;
    for (const SqlRow &row : rows) {
        if (!belongsTo(row.text(QStringLiteral("org_id")), orgId))
            continue;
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

std::optional<CompanyRow> rowWithId(const QList<CompanyRow> &companies, const QString &id)
{
    for (const CompanyRow &row : companies) {
        if (row.id == id)
            return row;
    }
    return std::nullopt;
}

bool sameAsServer(const CompanyRow &row, const CompanySummary &summary)
{
    return isSameCompany(row.inn, row.name, summary.inn, summary.name);
}

// The organisation's row on this device: the one carrying the company's id, else the
// oldest row of this organisation that came from the server before rows carried it, the
// same on every device.
std::optional<CompanyRow> organisationRow(const QList<CompanyRow> &companies, const QString &id,
                                          const CompanySummary &summary)
{
    if (std::optional<CompanyRow> own = rowWithId(companies, id))
        return own;
    std::optional<CompanyRow> oldest;
    for (const CompanyRow &row : companies) {
        if (row.serverKnown && row.standing() && sameAsServer(row, summary) &&
            (!oldest || std::make_pair(row.createdAt, row.id) < std::make_pair(oldest->createdAt, oldest->id)))
            oldest = row;
    }
    return oldest;
}

void dropOutbox(SqlConnection &c, const QString &id)
{
    c.execute(QStringLiteral("DELETE FROM sync_outbox WHERE entity_table = 'companies' AND entity_id = ?"), {id});
}

// Points the user's documents and employees that named the company `from` at `to`.
// Live rows go out with their new company and a new change time (the direct exchange
// takes the later one); a deleted row's company is nobody's concern. Demo rows stay with
// the demo company. Moved employees give up being primary when `to` has a primary one.
void moveReferences(SqlConnection &c, const ChangeRecorder &recorder, const QString &from, const QString &to,
                    const QString &now)
{
    const bool hasPrimary =
        c.scalar(QStringLiteral("SELECT 1 FROM employees WHERE company_id = ? AND is_primary = 1 "
                                "AND deleted_at IS NULL LIMIT 1"),
                 {to})
            .isValid();
    for (const QString table : {QStringLiteral("documents"), QStringLiteral("employees")}) {
        const std::vector<SqlRow> live = c.query(
            QStringLiteral("SELECT id FROM %1 WHERE company_id = ? AND is_demo = 0 AND deleted_at IS NULL").arg(table),
            {from});
        if (hasPrimary && table == QLatin1String("employees"))
            c.execute(QStringLiteral("UPDATE employees SET is_primary = 0 WHERE company_id = ? AND is_demo = 0 "
                                     "AND is_primary = 1"),
                      {from});
        c.execute(QStringLiteral("UPDATE %1 SET company_id = ?, updated_at = CASE WHEN deleted_at IS NULL THEN ? "
                                 "ELSE updated_at END WHERE company_id = ? AND is_demo = 0")
                      .arg(table),
                  {to, now, from});
        for (const SqlRow &row : live)
            recorder.markUpsertAt(c, table, row.text(QStringLiteral("id")), now);
    }
}

// The row `copy` goes, what named it moving to `to`. The server never learns of a copy
// it never had; one it has is deleted there too. A form still open on it writes to `to`.
void dropCopy(SqlConnection &c, const ChangeRecorder &recorder, const CompanyRow &copy, const QString &to,
              const QString &now)
{
    moveReferences(c, recorder, copy.id, to, now);
    recordCompanyMoveIn(c, copy.id, to);
    if (copy.serverKnown) {
        c.execute(QStringLiteral("UPDATE companies SET is_active = 0 WHERE id = ?"), {copy.id});
        recorder.markDelete(c, kCompaniesTable, copy.id);
        return;
    }
    c.execute(QStringLiteral("DELETE FROM companies WHERE id = ?"), {copy.id});
    dropOutbox(c, copy.id);
}

void fold(SqlConnection &c, const ChangeRecorder &recorder, const CompanyRow &copy, const QString &to,
          const QString &now, CompanyFold &result)
{
    dropCopy(c, recorder, copy, to, now);
    result.joined.append(copy.name);
    result.droppedLogoFolders.append(copy.id);
}

// The user's own documents and employees made under demo companies belong to the
// organisation's row: the demo company is never sent, so no other device would have it.
void moveWorkOffDemoCompanies(SqlConnection &c, const ChangeRecorder &recorder, const QString &to,
                              const QString &now)
{
    for (const SqlRow &row : c.query(QStringLiteral("SELECT id FROM companies WHERE is_demo = 1")))
        moveReferences(c, recorder, row.text(QStringLiteral("id")), to, now);
}

// A company removed here while signed out comes back as it stood. An edit made before
// the removal that never went out is queued again (as is a row the server never had, on
// the device that gives the company its row); otherwise nothing waits, and the next pull
// brings the company's newest version over it. A row the server has was edited when it
// changed after its last synchronisation; one it never had, when it changed after it was
// made.
void undoRemoval(SqlConnection &c, const ChangeRecorder &recorder, const CompanyRow &row, bool sendsNewRow)
{
    const QString editedSql =
        row.serverKnown ? QStringLiteral("SELECT last_synced_at IS NULL OR updated_at > last_synced_at FROM companies "
                                         "WHERE id = ?")
                        : QStringLiteral("SELECT updated_at <> created_at FROM companies WHERE id = ?");
    const bool edited = c.scalar(editedSql, {row.id}).toLongLong() != 0;
    c.execute(QStringLiteral("UPDATE companies SET deleted_at = NULL WHERE id = ?"), {row.id});
    if (edited || (!row.serverKnown && sendsNewRow)) {
        recorder.queuePending(c, kCompaniesTable, row.id, false);
        return;
    }
    c.execute(QStringLiteral("UPDATE companies SET dirty = 0 WHERE id = ?"), {row.id});
    dropOutbox(c, row.id);
}

// Whose value a field takes when the server's profile goes over a row.
enum class ProfileOver {
    // The server's where it has one (a row made or re-keyed now).
    ServerFirst,
    // The row's own where it has one (a row the user edited since a binding made it).
    OwnFirst,
};

bool hasText(const QVariant &value)
{
    return value.isValid() && !value.toString().trimmed().isEmpty();
}

// The server's published profile over the row `id`.
void takeProfile(SqlConnection &c, const QString &id, const CompanySummary &summary,
                 ProfileOver over = ProfileOver::ServerFirst)
{
    const std::optional<SqlRow> own = c.queryOne(QStringLiteral("SELECT * FROM companies WHERE id = ?"), {id});
    const auto pick = [&](const std::optional<QString> &server, const char *column, const QVariant &fallback = {}) {
        const QVariant mine = own ? own->value(QString::fromLatin1(column)) : QVariant();
        const QVariant theirs = server && !server->trimmed().isEmpty() ? QVariant(*server) : QVariant();
        const QVariant first = over == ProfileOver::ServerFirst ? theirs : mine;
        const QVariant second = over == ProfileOver::ServerFirst ? mine : theirs;
        if (hasText(first))
            return first;
        return hasText(second) ? second : (fallback.isValid() ? fallback : second);
    };
    const QVariant inn = pick(summary.inn, "inn");
    const QVariant primary = pick(summary.brandPrimaryColor, "brand_primary_color", kDefaultBrandPrimaryColor);
    const QVariant accent = pick(summary.brandAccentColor, "brand_accent_color", kDefaultBrandAccentColor);
    ColumnMap values;
    values.set(QStringLiteral("name"), pick(summary.name.trimmed(), "name"));
    values.set(QStringLiteral("inn"), inn);
    values.set(QStringLiteral("registration_number"), inn);
    values.set(QStringLiteral("address"), pick(summary.address, "address"));
    values.set(QStringLiteral("phone"), pick(summary.phone, "phone"));
    values.set(QStringLiteral("email"), pick(summary.email, "email"));
    values.set(QStringLiteral("website"), pick(summary.website, "website"));
    values.set(QStringLiteral("brand_primary_color"), primary);
    values.set(QStringLiteral("primary_color"), primary);
    values.set(QStringLiteral("brand_accent_color"), accent);
    values.set(QStringLiteral("secondary_color"), accent);
    updateRow(c, kCompaniesTable, id, values);
}

// The row `source` under the id `id`, with what points at it. The server never learns
// the old id unless it had it.
void rekey(SqlConnection &c, const ChangeRecorder &recorder, const CompanyRow &source, const QString &id,
           const QString &now)
{
    const std::optional<SqlRow> full =
        c.queryOne(QStringLiteral("SELECT * FROM companies WHERE id = ?"), {source.id});
    ColumnMap row = ColumnMap::fromRow(*full);
    row.set(QStringLiteral("id"), id);
    row.set(QStringLiteral("server_rev"), QVariant());
    row.set(QStringLiteral("dirty"), qint64(0));
    row.set(QStringLiteral("last_synced_at"), QVariant());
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

// The row was made from the server's profile and queued: nothing in it is the user's, so
// another device's version of it, sent first, loses nothing when it stands.
void markMadeFromProfile(SqlConnection &c, const QString &id)
{
    // Its change time stays while nobody edits it: the active flag, a removal and its
    // undoing leave it as it is.
    const QString madeAt = c.scalar(QStringLiteral("SELECT updated_at FROM companies WHERE id = ?"), {id}).toString();
    writeSettingIn(c, QString::fromLatin1(setting_keys::kSyncCompanyMadeVersion), id + QLatin1Char(' ') + madeAt);
}

// The row is this organisation's, and the one this device may not delete.
void markOrganisationRow(SqlConnection &c, const QString &id, const QString &orgId)
{
    c.execute(QStringLiteral("UPDATE companies SET org_id = ? WHERE id = ?"), {orgId, id});
    writeSettingIn(c, QString::fromLatin1(setting_keys::kSyncCompanyRowId), id);
}

void protectIn(SqlConnection &c, const CompanySummary &summary)
{
    const QString id = companyIdForServerCompany(summary.orgId);
    const std::optional<CompanyRow> org = organisationRow(readCompanies(c, summary.orgId), id, summary);
    if (org && org->removedHere())
        undoRemoval(c, ChangeRecorder(), *org, summary.isAdmin);
    writeSettingIn(c, QString::fromLatin1(setting_keys::kSyncCompanyRowId), org ? org->id : id);
}

SettledCompany settleIn(SqlConnection &c, const CompanySummary &summary)
{
    const ChangeRecorder recorder;
    const QString now = localIsoNow();
    const QString id = companyIdForServerCompany(summary.orgId);
    const QList<CompanyRow> companies = readCompanies(c, summary.orgId);
    std::optional<CompanyRow> activeBefore;
    for (const CompanyRow &row : companies) {
        if (!activeBefore && row.live && row.active)
            activeBefore = row;
    }

    SettledCompany settled;
    std::optional<CompanyRow> org = organisationRow(companies, id, summary);
    if (org && org->removedHere()) {
        // Removed here while signed out, and not brought back when the session was stored.
        undoRemoval(c, recorder, *org, summary.isAdmin);
        org->live = true;
    }
    if (org && !org->live) {
        // Deleted for the company by some device: it comes back for every device.
        c.execute(QStringLiteral("UPDATE companies SET deleted_at = NULL WHERE id = ?"), {org->id});
        takeProfile(c, org->id, summary);
        recorder.markUpsertAt(c, kCompaniesTable, org->id, now);
        settled.tookProfile = true;
    } else if (org && !org->serverKnown) {
        // Made by an earlier binding and never sent: it stands as a row made now, but what
        // the user has written into it since stays.
        const bool editedSince =
            c.scalar(QStringLiteral("SELECT updated_at <> created_at FROM companies WHERE id = ?"), {org->id})
                .toLongLong() != 0;
        takeProfile(c, org->id, summary, editedSince ? ProfileOver::OwnFirst : ProfileOver::ServerFirst);
        if (summary.isAdmin) {
            recorder.markUpsertAt(c, kCompaniesTable, org->id, now);
            if (!editedSince)
                markMadeFromProfile(c, org->id);
        }
        settled.tookProfile = true;
    } else if (!org) {
        std::optional<CompanyRow> source;
        if (summary.isAdmin) {
            for (const CompanyRow &row : companies) {
                if (!source && row.live && sameAsServer(row, summary))
                    source = row;
            }
            if (!source && activeBefore && !activeBefore->serverKnown)
                source = activeBefore;
        }
        if (source) {
            rekey(c, recorder, *source, id, now);
            settled.fold.joined.append(source->name);
            if (source->holdsLogo)
                settled.fold.logoMovedFrom = source->id;
        } else {
            makeRow(c, id, now);
        }
        takeProfile(c, id, summary);
        // The administrator's device gives the company its row, once; a member's row is the
        // same profile and goes nowhere.
        if (summary.isAdmin) {
            recorder.markUpsertAt(c, kCompaniesTable, id, now);
            if (!source)
                markMadeFromProfile(c, id);
        }
        settled.tookProfile = true;
    }
    settled.id = org ? org->id : id;
    markOrganisationRow(c, settled.id, summary.orgId);

    // What the binding leaves: no copy beside the row, and the company active until now,
    // unless the server has it as a company of the organisation, in it.
    const QList<CompanyRow> standing = readCompanies(c, summary.orgId);
    const std::optional<CompanyRow> kept = rowWithId(standing, settled.id);
    for (const CompanyRow &row : standing) {
        if (row.id == settled.id || !row.live)
            continue;
        const bool wasActive = activeBefore && activeBefore->id == row.id;
        if (sameAsServer(row, summary) || (kept && row.sameAs(*kept)) || (wasActive && !row.serverKnown))
            fold(c, recorder, row, settled.id, now, settled.fold);
    }
    moveWorkOffDemoCompanies(c, recorder, settled.id, now);
    // Another company of the organisation the device had chosen stays its choice.
    const bool choiceStays =
        activeBefore && activeBefore->id != settled.id &&
        c.scalar(QStringLiteral("SELECT 1 FROM companies WHERE id = ? AND deleted_at IS NULL"), {activeBefore->id})
            .isValid();
    if (!choiceStays)
        activateCompanyIn(c, settled.id);
    settled.holdsLogo = kept && kept->holdsLogo;
    return settled;
}

CompanyFold foldIn(SqlConnection &c, const QString &id)
{
    const QString orgId = readSettingIn(c, QString::fromLatin1(setting_keys::kSyncOrgId)).value_or(QString());
    const QList<CompanyRow> companies = readCompanies(c, orgId);
    const std::optional<CompanyRow> org = rowWithId(companies, id);
    CompanyFold result;
    if (!org || !org->live)
        return result;
    const ChangeRecorder recorder;
    const QString now = localIsoNow();
    bool copyWasActive = false;
    for (const CompanyRow &row : companies) {
        if (row.id == id || !row.live || !row.sameAs(*org))
            continue;
        copyWasActive = copyWasActive || row.active;
        fold(c, recorder, row, id, now, result);
    }
    moveWorkOffDemoCompanies(c, recorder, id, now);
    if (copyWasActive)
        activateCompanyIn(c, id);
    return result;
}

} // namespace

QString companyIdForServerCompany(const QString &orgId)
{
    return nameBasedUuid(kServerCompanyIds, orgId);
}

OrganisationCompany::OrganisationCompany(AppDatabase &database) : m_database(database)
{
}

QCoro::Task<> OrganisationCompany::protect(CompanySummary summary) const
{
    auto protecting = m_database.transaction([summary](SqlConnection &c) { protectIn(c, summary); });
    co_await std::move(protecting);
}

QCoro::Task<SettledCompany> OrganisationCompany::settle(CompanySummary summary) const
{
    auto settling = m_database.transaction([summary](SqlConnection &c) { return settleIn(c, summary); });
    SettledCompany settled = co_await std::move(settling);
    co_return settled;
}

QCoro::Task<CompanyFold> OrganisationCompany::foldCopies(QString id) const
{
    auto folding = m_database.transaction([id](SqlConnection &c) { return foldIn(c, id); });
    CompanyFold folded = co_await std::move(folding);
    co_return folded;
}

} // namespace kelmor
