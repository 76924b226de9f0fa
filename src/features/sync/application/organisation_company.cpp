#include "features/sync/application/organisation_company.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/database/column_map.h"
#include "core/database/row_writes.h"
#include "core/database/tax_numbers.h"
#include "core/settings/setting_keys.h"
#include "core/settings/settings_table.h"
#include "core/sync/bound_company.h"
#include "core/sync/change_recorder.h"
#include "core/sync/row_organisation.h"
#include "features/company_branding/data/company_profile.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/directories/data/directory_repository.h"
#include "features/sync/application/sync_company_matcher.h"
#include "features/sync/application/sync_journal.h"
#include "features/sync/data/sync_config_store.h"

#include <QMap>

namespace kelmor {
namespace {

const QString kCompaniesTable = QStringLiteral("companies");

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

// This organisation's companies and those of none yet, besides the demonstration's, in
// the company list's order: the active one first, then the most recently updated.
QList<CompanyRow> readCompanies(SqlConnection &c, const QString &orgId)
{
    const std::vector<SqlRow> rows =
        c.query(QStringLiteral("SELECT c.id, c.name, c.inn, c.deleted_at IS NULL AS live, "
                               "c.server_rev IS NOT NULL AS server_known, o.operation, c.created_at, "
                               "c.logo_original_path, c.org_id FROM companies c LEFT JOIN sync_outbox o "
                               "ON o.entity_table = 'companies' AND o.entity_id = c.id "
                               "WHERE c.is_demo = 0 ORDER BY c.is_active DESC, c.updated_at DESC, c.rowid DESC"));
    QList<CompanyRow> companies;
    for (const SqlRow &row : rows) {
        if (!mayJoinOrganisation(organisationOfValue(row.text(QStringLiteral("org_id"))), orgId))
            continue;
        CompanyRow company;
        company.id = row.text(QStringLiteral("id"));
        company.name = row.text(QStringLiteral("name"));
        company.inn = textOrNone(row, QStringLiteral("inn"));
        company.live = row.flag(QStringLiteral("live"));
        company.serverKnown = row.flag(QStringLiteral("server_known"));
        company.pending = row.text(QStringLiteral("operation"));
        company.createdAt = row.text(QStringLiteral("created_at"));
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

// The company in use at binding becomes the organisation's row, unless its tax number
// says it is another company: that one stays an ordinary company of the organisation.
bool mayBecomeTheRow(const CompanyRow &inUse, const CompanySummary &summary)
{
    return !inUse.serverKnown && (!innDigits(inUse.inn) || sameAsServer(inUse, summary));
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

// ---- the company's values --------------------------------------------------------------

// The fields every device and the server hold alike, in the order a user is told of them.
const QStringList &sharedFields()
{
    static const QStringList fields{QStringLiteral("name"),    QStringLiteral("inn"),
                                    QStringLiteral("address"), QStringLiteral("phone"),
                                    QStringLiteral("email"),   QStringLiteral("website"),
                                    QStringLiteral("brand_primary_color"), QStringLiteral("brand_accent_color")};
    return fields;
}

// A company's values by field, trimmed; "" where it has none.
using CompanyFields = QMap<QString, QString>;

QString defaultOf(const QString &field)
{
    if (field == QLatin1String("brand_primary_color"))
        return QString::fromLatin1(kDefaultBrandPrimaryColor);
    if (field == QLatin1String("brand_accent_color"))
        return QString::fromLatin1(kDefaultBrandAccentColor);
    return QString();
}

// A value someone gave: not blank, and not the colour every company starts with.
bool hasValue(const QString &field, const QString &value)
{
    const QString fallback = defaultOf(field);
    return !value.isEmpty() && (fallback.isEmpty() || value.compare(fallback, Qt::CaseInsensitive) != 0);
}

// Two values that say the same: names, addresses of mail and colours in any case, tax
// numbers by their digits.
bool sameValue(const QString &field, const QString &a, const QString &b)
{
    if (field == QLatin1String("inn"))
        return innDigits(a) == innDigits(b);
    if (field == QLatin1String("phone") || field == QLatin1String("address") || field == QLatin1String("website"))
        return a == b;
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

CompanyFields fieldsOf(const SqlRow &row)
{
    CompanyFields fields;
    for (const QString &field : sharedFields())
        fields.insert(field, row.text(field).trimmed());
    return fields;
}

// A copy's values as the row it folds into takes them: its tax number kept as every
// writer keeps one.
CompanyFields takenFrom(const SqlRow &copy)
{
    CompanyFields fields = fieldsOf(copy);
    fields.insert(QStringLiteral("inn"), storedInn(fields.value(QStringLiteral("inn"))));
    return fields;
}

// The server's published profile as a row takes it, its tax number kept as every writer
// keeps one.
CompanyFields fieldsOf(const CompanySummary &summary)
{
    const auto text = [](const std::optional<QString> &value) { return value.value_or(QString()).trimmed(); };
    return {{QStringLiteral("name"), summary.name.trimmed()},
            {QStringLiteral("inn"), storedInn(text(summary.inn))},
            {QStringLiteral("address"), text(summary.address)},
            {QStringLiteral("phone"), text(summary.phone)},
            {QStringLiteral("email"), text(summary.email)},
            {QStringLiteral("website"), text(summary.website)},
            {QStringLiteral("brand_primary_color"), text(summary.brandPrimaryColor)},
            {QStringLiteral("brand_accent_color"), text(summary.brandAccentColor)}};
}

// `first`'s values where it has them, `second`'s where it has none. `second`'s values that
// differ from what `first` keeps go to `setAside` when it is given; its name is told with
// the company anyway.
CompanyFields merged(const CompanyFields &first, const CompanyFields &second, QList<SetAsideValue> *setAside)
{
    CompanyFields result;
    for (const QString &field : sharedFields()) {
        const QString kept = first.value(field);
        const QString other = second.value(field);
        if (!hasValue(field, kept)) {
            result.insert(field, hasValue(field, other) ? other : kept);
            continue;
        }
        result.insert(field, kept);
        if (setAside && field != QLatin1String("name") && hasValue(field, other) && !sameValue(field, kept, other))
            setAside->append({field, other});
    }
    return result;
}

// Writes `fields` into the row `id` with the columns that mirror them; a field without a
// value is stored as none (a colour as its default, a name as "-"). True when a stored
// value changed.
bool writeFields(SqlConnection &c, const QString &id, const CompanyFields &fields)
{
    const std::optional<SqlRow> stored = c.queryOne(QStringLiteral("SELECT * FROM companies WHERE id = ?"), {id});
    const auto value = [&fields](const QString &field) -> QVariant {
        const QString text = fields.value(field);
        if (!text.isEmpty())
            return text;
        const QString fallback = defaultOf(field);
        return fallback.isEmpty() ? QVariant() : QVariant(fallback);
    };
    ColumnMap values;
    for (const QString &field : sharedFields())
        values.set(field, value(field));
    if (fields.value(QStringLiteral("name")).isEmpty())
        values.set(QStringLiteral("name"), stored ? stored->value(QStringLiteral("name")) : QVariant(QStringLiteral("-")));
    values.set(QStringLiteral("registration_number"), value(QStringLiteral("inn")));
    values.set(QStringLiteral("primary_color"), value(QStringLiteral("brand_primary_color")));
    values.set(QStringLiteral("secondary_color"), value(QStringLiteral("brand_accent_color")));
    bool changed = !stored;
    for (const auto &[column, written] : values.entries())
        changed = changed || (stored && stored->value(column) != written);
    if (changed)
        updateRow(c, kCompaniesTable, id, values);
    return changed;
}

// Whose values a row takes when the server's profile goes over it.
enum class ProfileOver {
    // The server's where it has one (a row made or re-keyed now).
    ServerFirst,
    // The row's own where it has one (a row the user edited since a binding made it).
    OwnFirst,
};

// The server's published profile over the row `id`. Answers the row's own values that
// the profile replaced.
QList<SetAsideValue> takeProfile(SqlConnection &c, const QString &id, const CompanySummary &summary,
                                 ProfileOver over = ProfileOver::ServerFirst)
{
    const std::optional<SqlRow> own = c.queryOne(QStringLiteral("SELECT * FROM companies WHERE id = ?"), {id});
    const CompanyFields ownFields = own ? fieldsOf(*own) : CompanyFields();
    QList<SetAsideValue> replaced;
    writeFields(c, id,
                over == ProfileOver::ServerFirst ? merged(fieldsOf(summary), ownFields, &replaced)
                                                 : merged(ownFields, fieldsOf(summary), nullptr));
    return replaced;
}

// ---- folding ------------------------------------------------------------------------------

// The change time of an edit of the row `id`: now, but never its creation time, which
// reads as a row made from the profile and untouched (`isMadeFromProfile`), as a row made
// in the same millisecond would.
QString editTime(SqlConnection &c, const QString &id, const QString &now)
{
    const QString created = c.scalar(QStringLiteral("SELECT created_at FROM companies WHERE id = ?"), {id}).toString();
    if (created != now)
        return now;
    return toLocalIso(parseIsoDateTime(now).addMSecs(1));
}

void dropOutbox(SqlConnection &c, const QString &id)
{
    c.execute(QStringLiteral("DELETE FROM sync_outbox WHERE entity_table = 'companies' AND entity_id = ?"), {id});
}

// Points the user's documents and employees of this organisation (or of none yet) that
// named the company `from` at `to`. Live rows go out with their new company and a new
// change time (the direct exchange takes the later one); a deleted row's company is
// nobody's concern. Demo rows stay with the demo company, and rows of another
// organisation with the company they name. Employees that move into another company's row
// are never its primary employee (who fills the organisation's documents is the
// organisation's choice); a company that becomes the row under a new id keeps its own.
enum class Primary { Dropped, Kept };

void moveReferences(SqlConnection &c, const ChangeRecorder &recorder, const QString &from, const QString &to,
                    const QString &orgId, const QString &now, Primary primary = Primary::Dropped)
{
    for (const QString table : {QStringLiteral("documents"), QStringLiteral("employees")}) {
        const std::vector<SqlRow> rows =
            c.query(QStringLiteral("SELECT r.id, r.deleted_at IS NULL AS live FROM %1 r WHERE r.company_id = ? "
                                   "AND r.is_demo = 0 AND %2")
                        .arg(table, mayJoinOrganisationSql(table, QStringLiteral("r"))),
                    {from, orgId});
        const QString move =
            QStringLiteral("UPDATE %1 SET company_id = ?, updated_at = CASE WHEN deleted_at IS NULL THEN ? "
                           "ELSE updated_at END%2 WHERE id = ?")
                .arg(table, table == QLatin1String("employees") && primary == Primary::Dropped
                                ? QStringLiteral(", is_primary = 0")
                                : QString());
        for (const SqlRow &row : rows) {
            const QString id = row.text(QStringLiteral("id"));
            c.execute(move, {to, now, id});
            if (row.flag(QStringLiteral("live")))
                recorder.markUpsertAt(c, table, id, now);
        }
    }
}

// The row `copy` goes, what named it moving to `to`. The server never learns of a copy
// it never had; one it has is deleted there too. A form still open on it writes to `to`.
void dropCopy(SqlConnection &c, const ChangeRecorder &recorder, const CompanyRow &copy, const QString &to,
              const QString &orgId, const QString &now, Primary primary = Primary::Dropped)
{
    moveReferences(c, recorder, copy.id, to, orgId, now, primary);
    recordCompanyMoveIn(c, copy.id, to);
    if (copy.serverKnown) {
        c.execute(QStringLiteral("UPDATE companies SET is_active = 0 WHERE id = ?"), {copy.id});
        recorder.markDelete(c, kCompaniesTable, copy.id);
        return;
    }
    c.execute(QStringLiteral("DELETE FROM companies WHERE id = ?"), {copy.id});
    dropOutbox(c, copy.id);
}

// The copy becomes the row `to`: it fills the row's empty fields, and its values that
// differ from the row's are kept to be named; what named it moves to the row.
void fold(SqlConnection &c, const ChangeRecorder &recorder, const CompanyRow &copy, const QString &to,
          const QString &orgId, const QString &now, CompanyFold &result)
{
    const std::optional<SqlRow> copyRow = c.queryOne(QStringLiteral("SELECT * FROM companies WHERE id = ?"), {copy.id});
    const std::optional<SqlRow> row = c.queryOne(QStringLiteral("SELECT * FROM companies WHERE id = ?"), {to});
    JoinedCompany joined{copy.name, {}};
    if (copyRow && row && writeFields(c, to, merged(fieldsOf(*row), takenFrom(*copyRow), &joined.setAside))) {
        c.execute(QStringLiteral("UPDATE companies SET updated_at = ? WHERE id = ?"), {editTime(c, to, now), to});
        recorder.markUpsertAt(c, kCompaniesTable, to, now);
    }
    dropCopy(c, recorder, copy, to, orgId, now);
    result.joined.append(std::move(joined));
    result.droppedLogoFolders.append(copy.id);
}

// The person the user typed into a company of this device before it became the
// organisation's row: its primary employee is linked to the signed-in user's account, so
// that this user's new documents name them, while the row's primary employee stays whom
// the organisation chose. Called before the company's employees move to the row, which
// sends the link with them. A company the server had may be another device's; a person
// linked already stays whose they are.
void linkOwnPerson(SqlConnection &c, const CompanyRow &company, const QString &orgId)
{
    const std::optional<QString> user = readSettingIn(c, QString::fromLatin1(setting_keys::kSyncUserId));
    if (company.serverKnown || !user || user->isEmpty())
        return;
    const std::optional<SqlRow> person = DirectoryRepository::primaryEmployeeIn(c, company.id);
    if (!person || person->flag(QStringLiteral("is_demo")) ||
        !mayJoinOrganisation(rowOrganisationIn(c, QStringLiteral("employees"), person->text(QStringLiteral("id"))),
                             orgId))
        return;
    c.execute(QStringLiteral("UPDATE employees SET account_user_id = ? WHERE id = ? AND account_user_id IS NULL"),
              {*user, person->text(QStringLiteral("id"))});
}

// What a fold set aside is kept in its own transaction, so that nothing a user typed goes
// without a word whatever fails: the note the sync screen tells once, and the journal's
// entry for each company whose values the row did not take.
void noteFoldIn(SqlConnection &c, const QString &id, const CompanyFold &fold)
{
    if (fold.joined.isEmpty())
        return;
    SyncConfigStore::addCompaniesJoinedIn(c, fold.joined);
    for (const JoinedCompany &joined : fold.joined) {
        if (joined.setAside.isEmpty())
            continue;
        QStringList values;
        for (const SetAsideValue &value : joined.setAside)
            values.append(value.column + QLatin1Char('=') + value.value);
        journalSyncProblemIn(c, QStringLiteral("company_fold"),
                             QStringLiteral("companies %1: \"%2\" became this company row; its values that the row "
                                            "did not take: %3")
                                 .arg(id, joined.name, values.join(QStringLiteral("; "))));
    }
}

// The user's own documents and employees made under demo companies belong to the
// organisation's row: the demo company is never sent, so no other device would have it.
// So do those whose company is gone from this device (the demo data removed while they
// named its company): no device could show them their company.
void moveWorkOffDemoCompanies(SqlConnection &c, const ChangeRecorder &recorder, const QString &to,
                              const QString &orgId, const QString &now)
{
    const std::vector<SqlRow> companies = c.query(QStringLiteral(
        "SELECT id FROM companies WHERE is_demo = 1 UNION "
        "SELECT company_id FROM documents d WHERE company_id IS NOT NULL AND "
        "NOT EXISTS (SELECT 1 FROM companies c WHERE c.id = d.company_id) UNION "
        "SELECT company_id FROM employees e WHERE company_id IS NOT NULL AND "
        "NOT EXISTS (SELECT 1 FROM companies c WHERE c.id = e.company_id)"));
    for (const SqlRow &row : companies)
        moveReferences(c, recorder, row.text(QStringLiteral("id")), to, orgId, now);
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

// The row `source` under the id `id`, with what points at it. The server never learns
// the old id unless it had it. It changes now, so it is never taken for a row made from
// the profile.
void rekey(SqlConnection &c, const ChangeRecorder &recorder, const CompanyRow &source, const QString &id,
           const QString &orgId, const QString &now)
{
    const std::optional<SqlRow> full =
        c.queryOne(QStringLiteral("SELECT * FROM companies WHERE id = ?"), {source.id});
    ColumnMap row = ColumnMap::fromRow(*full);
    row.set(QStringLiteral("id"), id);
    row.set(QStringLiteral("updated_at"), editTime(c, source.id, now));
    row.set(QStringLiteral("server_rev"), QVariant());
    row.set(QStringLiteral("dirty"), qint64(0));
    row.set(QStringLiteral("last_synced_at"), QVariant());
    insertRow(c, kCompaniesTable, row);
    dropCopy(c, recorder, source, id, orgId, now, Primary::Kept);
}

// A row that holds nothing yet: the profile fills it, and its change time stays its
// creation time while nobody edits it (`isMadeFromProfile`).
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

// The row is this organisation's, and the one this device may not delete.
void markOrganisationRow(SqlConnection &c, const QString &id, const QString &orgId)
{
    c.execute(QStringLiteral("UPDATE companies SET org_id = ? WHERE id = ?"), {orgId, id});
    writeSettingIn(c, QString::fromLatin1(setting_keys::kSyncCompanyRowId), id);
}

void protectIn(SqlConnection &c, const CompanySummary &summary)
{
    claimUnsentRowsIn(c, summary.orgId);
    // The pull that follows may bring companies changed later than the one in use.
    const std::optional<SqlRow> inUse = companyInUseIn(c);
    writeSettingIn(c, QString::fromLatin1(setting_keys::kSyncCompanyInUseAtBinding),
                   inUse ? inUse->text(QStringLiteral("id")) : QString());
    const QString id = companyIdForServerCompany(summary.orgId);
    const std::optional<CompanyRow> org = organisationRow(readCompanies(c, summary.orgId), id, summary);
    if (org && org->removedHere())
        undoRemoval(c, ChangeRecorder(), *org, summary.isAdmin);
    writeSettingIn(c, QString::fromLatin1(setting_keys::kSyncCompanyRowId), org ? org->id : id);
}

// The company in use (the dashboard's, the new documents') when the session was stored,
// when it is one of `companies`.
std::optional<CompanyRow> companyInUse(SqlConnection &c, const QList<CompanyRow> &companies)
{
    const std::optional<QString> inUse =
        readSettingIn(c, QString::fromLatin1(setting_keys::kSyncCompanyInUseAtBinding));
    if (!inUse || inUse->isEmpty())
        return std::nullopt;
    std::optional<CompanyRow> row = rowWithId(companies, currentCompanyIdIn(c, *inUse));
    return row && row->live ? row : std::nullopt;
}

SettledCompany settleIn(SqlConnection &c, const CompanySummary &summary)
{
    const ChangeRecorder recorder;
    const QString now = localIsoNow();
    const QString &orgId = summary.orgId;
    const QString id = companyIdForServerCompany(orgId);
    const QList<CompanyRow> companies = readCompanies(c, orgId);
    const std::optional<CompanyRow> inUseBefore = companyInUse(c, companies);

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
        if (summary.isAdmin)
            recorder.markUpsertAt(c, kCompaniesTable, org->id, now);
        settled.tookProfile = true;
    } else if (!org) {
        std::optional<CompanyRow> source;
        if (summary.isAdmin) {
            for (const CompanyRow &row : companies) {
                if (!source && row.live && sameAsServer(row, summary))
                    source = row;
            }
            if (!source && inUseBefore && mayBecomeTheRow(*inUseBefore, summary))
                source = inUseBefore;
        }
        if (source) {
            linkOwnPerson(c, *source, orgId);
            rekey(c, recorder, *source, id, orgId, now);
            settled.fold.joined.append({source->name, takeProfile(c, id, summary)});
            if (source->holdsLogo)
                settled.fold.logoMovedFrom = source->id;
        } else {
            makeRow(c, id, now);
            takeProfile(c, id, summary);
        }
        // The administrator's device gives the company its row, once; a member's row is the
        // same profile and goes nowhere.
        if (summary.isAdmin)
            recorder.markUpsertAt(c, kCompaniesTable, id, now);
        settled.tookProfile = true;
    }
    settled.id = org ? org->id : id;
    markOrganisationRow(c, settled.id, orgId);

    // What the binding leaves: no copy beside the row, and the company in use until now,
    // unless the server has it as a company of the organisation, in it.
    const QList<CompanyRow> standing = readCompanies(c, orgId);
    const std::optional<CompanyRow> kept = rowWithId(standing, settled.id);
    for (const CompanyRow &row : standing) {
        if (row.id == settled.id || !row.live)
            continue;
        const bool wasInUse = inUseBefore && inUseBefore->id == row.id;
        if (sameAsServer(row, summary) || (kept && row.sameAs(*kept)) || (wasInUse && mayBecomeTheRow(row, summary))) {
            linkOwnPerson(c, row, orgId);
            fold(c, recorder, row, settled.id, orgId, now, settled.fold);
        }
    }
    moveWorkOffDemoCompanies(c, recorder, settled.id, orgId, now);
    // Another company of the organisation the device had flagged stays its choice.
    const std::optional<SqlRow> flagged =
        c.queryOne(QStringLiteral("SELECT id FROM companies WHERE is_active = 1 AND deleted_at IS NULL"));
    const bool choiceStays = flagged && flagged->text(QStringLiteral("id")) != settled.id &&
                             rowWithId(standing, flagged->text(QStringLiteral("id")));
    if (!choiceStays)
        activateCompanyIn(c, settled.id);
    settled.holdsLogo = kept && kept->holdsLogo;
    noteFoldIn(c, settled.id, settled.fold);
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
    const std::optional<SqlRow> flagged =
        c.queryOne(QStringLiteral("SELECT id FROM companies WHERE is_active = 1 AND deleted_at IS NULL"));
    bool copyWasActive = false;
    for (const CompanyRow &row : companies) {
        if (row.id == id || !row.live || !row.sameAs(*org))
            continue;
        copyWasActive = copyWasActive || (flagged && flagged->text(QStringLiteral("id")) == row.id);
        fold(c, recorder, row, id, orgId, now, result);
    }
    moveWorkOffDemoCompanies(c, recorder, id, orgId, now);
    if (copyWasActive)
        activateCompanyIn(c, id);
    noteFoldIn(c, id, result);
    return result;
}

} // namespace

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
