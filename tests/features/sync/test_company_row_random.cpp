// Four devices take random steps a team takes, on the development server: the
// administrator's phone and laptop, and two engineers. The administrator also heads a
// second organisation, "Лютик", and the phone works for it now and then. Steps: making,
// editing, renaming and removing companies (tax numbers of several lengths, names that
// match the organisation's and names that don't), making one active, a company form left
// open across runs and saved later, signing in and out, runs, the direct exchange on the
// local network, documents made signed in or out, document numbers typed by hand, demo
// data, and the primary employees of companies; beside the companies, the other rows
// devices share: a rename of a built-in defect category, a document deleted on one device
// while another edits its rows, a document opened on two devices, demo rows edited and
// removed, backups made and restored (one made for the other organisation), a workbook
// import, a client chosen in a picker, and a run that fails part way (a full disk).
//
// While the steps run: a device's active company changes only by its own steps (never by
// the exchange, never by another device); a new document is never another device's draft
// and never takes a number its device holds. Once every device has worked for each of its
// organisations and synchronised twice: every device holds exactly its organisations'
// live companies with the server's values and works for the organisation's row; the row
// keeps the organisation's name and tax number, and no other live row is the same company;
// its primary employee is one an edit of the row made so (or the administrator's own, when
// the administrator's company became the row); no document points at a company its device
// lacks, and no server holds a document of another organisation; nothing waits; no run
// reported a conflict that no edit explains, nor sent a company nobody edited there; and
// every typed phone is on the server, or a later edit of its company came after it, or
// its device told its user (the journal, or the note on companies that became the
// organisation's). And for every shared row: no live document misses a row nobody
// deleted, no document has two default signature slots of one kind, no device gives a
// number twice (two devices that work apart may, as the README says), no document names
// a row its organisation's devices cannot have, no demo row leaves its device, no device
// column reaches a server, a new document is of the company in use and names the user's
// own employee where there is one, and the built-in rows agree with the server's.
//
// The suite runs a few fixed seeds. Any other: KELMOR_COMPANY_SEED=<seed> (and
// KELMOR_COMPANY_STEPS=<count>) adds a row. A failing seed prints its steps.

#include "core/database/document_numbers.h"
#include "core/sync/bound_company.h"
#include "core/sync/demo_rows.h"
#include "core/sync/row_organisation.h"
#include "core/sync/synced_tables.h"
#include "core/sync/table_sharing.h"
#include "core/sync/untouched_rows.h"
#include "features/company_branding/application/company_form_service.h"
#include "features/data_maintenance/application/demo_data_service.h"
#include "features/data_maintenance/application/backup_service.h"
#include "features/data_maintenance/application/restore_service.h"
#include "features/data_maintenance/data_maintenance_providers.h"
#include "features/directories/data/directory_repository.h"
#include "features/directories/data/directory_scope.h"
#include "features/documents/application/document_snapshot.h"
#include "features/documents/data/defect_repository.h"
#include "features/documents/data/document_repository.h"
#include "features/excel/data/excel_import_service.h"
#include "features/excel/data/import_apply_service.h"
#include "features/excel/data/xlsx_writer.h"
#include "features/sync/application/organisation_company.h"
#include "support/company_devices.h"
#include "support/test_sync_server.h"

#include <nlohmann/json.hpp>

#include <QDate>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <sqlite3.h>

using namespace kelmor;
using test::CompanyDevice;

namespace {

const QString kInn = QStringLiteral("7707083893");
constexpr int kDefaultSteps = 60;
constexpr int kDevices = 4;
// The administrator's two devices.
constexpr int kPhone = 0;
constexpr int kLaptop = 3;

// A company form left open on a device: the company it opened and what it loaded.
struct OpenForm {
    QString company;
    CompanyFormContent content;
};

struct Member {
    QString email;
    bool admin = false;
    bool signedIn = false;
    // An engineer joins by the administrator's invitation the first time only.
    bool joined = false;
    // The organisation the device works for while signed in.
    QString org;
    // The tables of shared rows edited or made here that have not reached the server: the
    // only thing that may meet another device's version of a row.
    QSet<QString> workWaitsIn;
    // The companies made, edited or removed here since they last went out: the only
    // company rows this device has reason to send.
    QSet<QString> touched;
    int made = 0;
    // By organisation, how much company work of the team had gone to its server at this
    // device's last run there: a conflict needs an edit of another device that this device
    // had not seen yet.
    QHash<QString, qsizetype> workSeen;
    std::optional<OpenForm> form;
    // Documents made on this device: the only drafts a new document may be.
    QSet<QString> documentsMadeHere;
    // The numbers this device gave its new documents: never one twice.
    QSet<QString> numbersGiven;
    // Backups made here: the archive, the organisation the device worked for then ("" for
    // none) and whether the device had an account's data by then.
    struct Backup {
        QString archive;
        QString org;
        bool owned = false;
    };
    QList<Backup> backups;
    // The device has signed in once: its data are that account's from then on.
    bool owned = false;
    // Defects added here to demo documents: they never reach another device.
    QSet<QString> demoDefects;
};

// Two companies are one when their tax numbers have the same digits, or, where one of
// them has none, the same name: written here again, so that the test does not take its
// rule from the code it checks.
QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit())
            digits.append(c);
    }
    return digits;
}

bool sameCompany(const QString &innA, const QString &nameA, const QString &innB, const QString &nameB)
{
    const QString a = digitsOf(innA);
    const QString b = digitsOf(innB);
    if (!a.isEmpty() && !b.isEmpty())
        return a == b;
    return !nameA.trimmed().isEmpty() && nameA.trimmed().compare(nameB.trimmed(), Qt::CaseInsensitive) == 0;
}

// The live companies of one organisation (or of none yet) on a device, with their values.
QHash<QString, test::CompanyValues> companiesOf(CompanyDevice &device, const QString &org)
{
    return test::await(device.app.db.run([org](SqlConnection &c) {
        QHash<QString, test::CompanyValues> companies;
        for (const SqlRow &row :
             c.query(QStringLiteral("SELECT * FROM companies WHERE deleted_at IS NULL AND is_demo = 0"))) {
            const QString id = row.text(QStringLiteral("id"));
            if (rowOrganisationIn(c, QStringLiteral("companies"), id) != std::optional<QString>(org))
                continue;
            test::CompanyValues values;
            for (const QString &column : test::sharedCompanyColumns())
                values.insert(column, row.text(column));
            companies.insert(id, values);
        }
        return companies;
    }));
}

// Every row marked active here, live or not, by id.
QStringList flaggedCompanies(CompanyDevice &device)
{
    return test::await(device.app.db.run([](SqlConnection &c) {
        QStringList ids;
        for (const SqlRow &row : c.query(QStringLiteral("SELECT id FROM companies WHERE is_active = 1 ORDER BY id")))
            ids.append(row.text(QStringLiteral("id")));
        return ids;
    }));
}

// The document numbers held here by id, deleted documents included, demo ones left out.
QHash<QString, QString> documentNumbers(CompanyDevice &device)
{
    return test::await(device.app.db.run([](SqlConnection &c) {
        QHash<QString, QString> numbers;
        for (const SqlRow &row : c.query(QStringLiteral("SELECT id, document_number FROM documents WHERE is_demo = 0")))
            numbers.insert(row.text(QStringLiteral("id")), row.text(QStringLiteral("document_number")));
        return numbers;
    }));
}

// The live companies and documents a server holds for the company of `token`: the
// companies by id with their values, and each document's company.
struct ServerRows {
    QHash<QString, test::CompanyValues> companies;
    QSet<QString> allCompanies;
    QHash<QString, QString> documentCompanies;
};

ServerRows serverRows(const QString &baseUrl, const QString &token)
{
    ServerRows rows;
    rows.companies = test::serverCompanyValues(baseUrl, token);
    const SyncApiClient client(baseUrl, token);
    for (qint64 cursor = 0;;) {
        const PullResponse page = test::await(client.pull(cursor));
        for (const PullChange &change : page.changes) {
            const QString id = QString::fromStdString(change.data["id"].get<std::string>());
            if (change.table == QLatin1String("companies"))
                rows.allCompanies.insert(id);
            if (change.table == QLatin1String("documents")) {
                const auto company = change.data.find("company_id");
                rows.documentCompanies.insert(id, company != change.data.end() && company->is_string()
                                                      ? QString::fromStdString(company->get<std::string>())
                                                      : QString());
            }
        }
        cursor = page.nextCursor;
        if (!page.hasMore)
            return rows;
    }
}

// The newest version of every row a server holds for the company of `token`, deleted ones
// included, by table and id.
using ServerTables = QHash<QString, QHash<QString, SyncJson>>;

ServerTables serverTables(const QString &baseUrl, const QString &token)
{
    ServerTables tables;
    const SyncApiClient client(baseUrl, token);
    for (qint64 cursor = 0;;) {
        const PullResponse page = test::await(client.pull(cursor));
        for (const PullChange &change : page.changes)
            tables[change.table].insert(QString::fromStdString(change.data["id"].get<std::string>()), change.data);
        cursor = page.nextCursor;
        if (!page.hasMore)
            return tables;
    }
}

QString jsonText(const SyncJson &row, const char *member)
{
    const auto found = row.find(member);
    return found != row.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

bool jsonLive(const SyncJson &row)
{
    return jsonText(row, "deleted_at").isEmpty();
}

// The tables of a document's rows whose deletion only a deletion of that row explains: the
// walk never deletes one alone.
const QStringList &rowsOfDocuments()
{
    static const QStringList tables{QStringLiteral("defects"), QStringLiteral("work_order_cost_lines"),
                                    QStringLiteral("signatures")};
    return tables;
}

// The columns of a document that name a directory row, with its table.
const QList<std::pair<QString, QString>> &namedRows()
{
    static const QList<std::pair<QString, QString>> columns{
        {QStringLiteral("client_id"), QStringLiteral("clients")},
        {QStringLiteral("equipment_id"), QStringLiteral("equipment")},
        {QStringLiteral("work_order_customer_id"), QStringLiteral("clients")},
        {QStringLiteral("work_order_owner_id"), QStringLiteral("clients")}};
    return columns;
}

class Team {
public:
    explicit Team(quint64 seed) : m_random(seed)
    {
        m_members[kPhone] = {QStringLiteral("boss@example.ru"), true};
        m_members[1] = {QStringLiteral("eng1@example.ru")};
        m_members[2] = {QStringLiteral("eng2@example.ru")};
        m_members[kLaptop] = {QStringLiteral("boss@example.ru"), true};
        m_adminToken = m_server.createCompanyAccount(m_members[kPhone].email, test::kDevicePassword,
                                                     QStringLiteral("Ромашка"), kInn);
        m_members[kPhone].joined = m_members[kLaptop].joined = true;
        for (int i = 1; i < 3; ++i)
            m_server.createAccount(m_members[i].email, test::kDevicePassword);
        m_org = test::await(SyncApiClient(m_server.baseUrl(), m_adminToken).accountInfo()).companies.first().orgId;
        m_otherOrg = m_server.createCompanyFor(m_adminToken, QStringLiteral("Лютик"));
        m_otherToken = select(m_otherOrg);
        select(m_org);
    }

    const QStringList &steps() const { return m_steps; }
    QString orgRow() const { return companyIdForServerCompany(m_org); }
    QString otherRow() const { return companyIdForServerCompany(m_otherOrg); }
    const QString &org() const { return m_org; }
    const QString &otherOrg() const { return m_otherOrg; }
    QString baseUrl() const { return m_server.baseUrl(); }
    const QString &adminToken() const { return m_adminToken; }
    const QString &otherToken() const { return m_otherToken; }
    CompanyDevice &device(int i) { return *m_devices[i]; }
    const Member &member(int i) const { return m_members[i]; }
    const QStringList &violations() const { return m_violations; }
    const QSet<QString> &primariesSetOnTheRow() const { return m_primariesSetOnTheRow; }

    void randomStep()
    {
        const int i = int(m_random.bounded(kDevices));
        const QStringList flaggedBefore = flaggedEverywhere();
        std::optional<int> exchangedWith;
        // A colleague that took part in the step with steps of their own.
        std::optional<int> alsoActed;
        // Each step by its weight.
        enum Step { Make, SignIn, SignOut, Remove, Edit, Rename, RenameTwice, Activate, Document, Exchange, OpenForm,
                    SaveForm, FormAcrossRun, TypeNumber, Demo, Employee, Sync, RenameCategory, DeleteWhileEdited,
                    OpenTwice, EditDemo, Backup, Restore, Import, PickClient, FaultedRun };
        static const std::pair<Step, int> weights[] = {
            {Make, 2},          {SignIn, 2},      {SignOut, 1},      {Remove, 1},          {Edit, 1},
            {Rename, 1},        {RenameTwice, 1}, {Activate, 1},     {Document, 3},        {Exchange, 3},
            {OpenForm, 1},      {SaveForm, 1},    {FormAcrossRun, 1}, {TypeNumber, 1},     {Demo, 1},
            {Employee, 1},      {Sync, 4},        {RenameCategory, 1}, {DeleteWhileEdited, 2}, {OpenTwice, 1},
            {EditDemo, 1},      {Backup, 1},      {Restore, 1},      {Import, 1},          {PickClient, 1},
            {FaultedRun, 1}};
        int total = 0;
        for (const auto &[step, weight] : weights)
            total += weight;
        int pick = int(m_random.bounded(total));
        Step step = Sync;
        for (const auto &[candidate, weight] : weights) {
            if (pick < weight) {
                step = candidate;
                break;
            }
            pick -= weight;
        }
        switch (step) {
        case Make:
            makeCompany(i);
            break;
        case SignIn:
            signIn(i, m_random.bounded(3) == 0 ? m_otherOrg : m_org);
            break;
        case SignOut:
            signOut(i);
            break;
        case Remove:
            removeCompany(i);
            break;
        case Edit:
            editCompany(i, false);
            break;
        case Rename:
            editCompany(i, true);
            break;
        case RenameTwice:
            alsoActed = renameOnTwoDevices(i);
            break;
        case FormAcrossRun:
            formOpenAcrossRun(i);
            break;
        case Activate:
            makeActive(i);
            break;
        case Document:
            makeDocument(i);
            break;
        case Exchange:
            exchangedWith = exchange(i);
            break;
        case OpenForm:
            openForm(i);
            break;
        case SaveForm:
            saveForm(i);
            break;
        case TypeNumber:
            typeNumber(i);
            break;
        case Demo:
            toggleDemoData(i);
            break;
        case Employee:
            addPrimaryEmployee(i);
            break;
        case Sync:
            sync(i);
            break;
        case RenameCategory:
            renameCategory(i);
            break;
        case DeleteWhileEdited:
            alsoActed = deleteWhileEdited(i);
            break;
        case OpenTwice:
            alsoActed = openOnTwoDevices(i);
            break;
        case EditDemo:
            editDemoRows(i);
            break;
        case Backup:
            backUp(i);
            break;
        case Restore:
            restore(i);
            break;
        case Import:
            importClient(i);
            break;
        case PickClient:
            pickClient(i);
            break;
        case FaultedRun:
            faultedRun(i);
            break;
        }
        checkFlagsKept(flaggedBefore, i, alsoActed, exchangedWith);
    }

    // Every device makes one document of each kind: none may be another device's draft or
    // take a number its device holds.
    void everyDeviceMakesEachDocument()
    {
        for (int i = 0; i < kDevices; ++i) {
            for (const DocumentType type : allDocumentTypes())
                makeDocument(i, type);
        }
    }

    // The company in use on a signed-out device that its binding to `org` must make the
    // organisation's row: the flagged one, else the one edited last (the dashboard's), when
    // it is the user's own, of that organisation or of none, not on the server yet, and not
    // another company by its tax number.
    std::optional<QString> companyThatJoins(int i, const QString &org)
    {
        CompanyDevice &device = this->device(i);
        device.use();
        const std::optional<CompanyProfile> inUse = test::await(device.companies().active());
        if (!inUse)
            return std::nullopt;
        const std::optional<SqlRow> row = test::await(device.app.db.run([id = inUse->id](SqlConnection &c) {
            return c.queryOne(QStringLiteral("SELECT is_demo, org_id, server_rev FROM companies WHERE id = ?"), {id});
        }));
        const QString rowOrg = row->text(QStringLiteral("org_id"));
        const QString inn = digitsOf(inUse->inn.value_or(QString()));
        // The server may have it though the device does not know it: a restored backup from
        // before it went there.
        const ServerRows onServer = serverRows(m_server.baseUrl(), org == m_org ? m_adminToken : m_otherToken);
        if (row->flag(QStringLiteral("is_demo")) || !row->isNull(QStringLiteral("server_rev")) ||
            onServer.allCompanies.contains(inUse->id) ||
            !(rowOrg.isEmpty() || rowOrg == QLatin1String("local-default") || rowOrg == org) ||
            !(inn.isEmpty() || (org == m_org && inn == kInn)))
            return std::nullopt;
        return inUse->id;
    }

    QString currentIdOf(int i, const QString &company)
    {
        device(i).use();
        return test::await(device(i).app.db.run([company](SqlConnection &c) { return currentCompanyIdIn(c, company); }));
    }

    // Companies made with a tax number of other digits than the organisation's: they are
    // other companies and never become its row.
    const QList<std::pair<int, QString>> &otherCompanies() const { return m_otherCompanies; }

    // Signed in and working for `org` (the engineers always for the first organisation),
    // signing out first from another.
    void workFor(int i, const QString &org)
    {
        if (m_members[i].signedIn && m_members[i].org != org && m_members[i].admin)
            signOut(i);
        signIn(i, org);
    }

    // The administrator's devices work for `org`; the engineers always for the first.
    void signIn(int i, QString org)
    {
        Member &member = m_members[i];
        if (member.signedIn)
            return;
        if (!member.admin)
            org = m_org;
        log(i, QStringLiteral("signs in%1%2")
                   .arg(member.joined ? QString() : QStringLiteral(" and joins"),
                        org == m_otherOrg ? QStringLiteral(" to the second organisation") : QString()));
        CompanyDevice &device = this->device(i);
        const std::optional<QString> joins = companyThatJoins(i, org);
        if (member.admin)
            select(org);
        device.signIn(m_server.baseUrl(), member.email);
        if (!member.joined) {
            test::await(device.controller().joinByInvite(m_server.createInvite(m_adminToken)));
            member.joined = true;
        }
        device.getReady();
        member.signedIn = true;
        member.owned = true;
        member.org = org;
        // The company the device worked with, flagged or not, is the organisation's now.
        if (joins && currentIdOf(i, *joins) != companyIdForServerCompany(org))
            violation(QStringLiteral("the company in use %1 did not become the organisation's row").arg(*joins));
    }

    // A run; false when it reported a conflict where no two different edits met: it needs
    // company work of this device waiting, company work of another device sent since this
    // one last ran, and a loss of more than the time of a deletion (two deletions of one
    // row are one outcome).
    bool sync(int i)
    {
        Member &member = m_members[i];
        if (!member.signedIn)
            return true;
        CompanyDevice &device = this->device(i);
        const QSet<QString> waited = member.workWaitsIn;
        const qsizetype requestsBefore = m_server.requests().size();
        const QStringList journalBefore = device.syncJournal();
        bool threw = false;
        try {
            device.sync();
        } catch (const std::exception &) {
            // The screen tells a failed run; the walk goes on as the user does.
            threw = true;
        }
        const bool failed = threw || device.controller().state().lastRun == SyncRunOutcome::Failed;
        // A run that failed tells no counts of its own.
        const int conflicts = failed ? 0 : device.lastSummary().conflicts;
        log(i, failed ? QStringLiteral("synchronises, and the run fails")
                      : QStringLiteral("synchronises (%1 conflicts)").arg(conflicts));
        // By table, whether another device sent rows of it to this organisation since this
        // one last ran.
        QSet<QString> othersSent;
        for (qsizetype w = member.workSeen.value(member.org); w < m_workSentBy.size(); ++w) {
            if (m_workSentBy.at(w).device != i && m_workSentBy.at(w).org == member.org)
                othersSent.unite(m_workSentBy.at(w).tables);
        }
        const QStringList sentIds = rowsSent(requestsBefore, {});
        if (!waited.isEmpty() && !sentIds.isEmpty())
            m_workSentBy.append({i, member.org, tablesSent(requestsBefore)});
        // A run that failed may have stopped before its pull: it saw nothing for sure.
        if (!failed)
            member.workSeen.insert(member.org, m_workSentBy.size());
        const bool onlyDeletionTimes = lostOnlyDeletionTimes(device.syncJournal(), journalBefore);
        if (qEnvironmentVariableIsSet("KELMOR_COMPANY_DEBUG")) {
            qWarning() << "after step" << m_steps.size() << m_steps.constLast();
            for (const SqlRow &row : test::await(device.app.db.run([](SqlConnection &c) {
                     return c.query(QStringLiteral("SELECT id, name, org_id, deleted_at, dirty, server_rev FROM companies"));
                 })))
                qWarning() << i << row.values();
        }
        for (const QString &sent : rowsSent(requestsBefore, {QStringLiteral("companies")})) {
            const bool givesTheRow = member.admin && sent == companyIdForServerCompany(member.org);
            if (!member.touched.contains(sent) && !givesTheRow)
                m_unexplained.append(m_steps.constLast() + QStringLiteral(": sent the company ") + sent +
                                     QStringLiteral(" nobody edited there"));
        }
        if (device.waiting() == 0) {
            member.workWaitsIn.clear();
            member.touched.clear();
        }
        // Each conflict needs work of its table waiting here and work of another device
        // sent in that table since.
        bool explained = !onlyDeletionTimes && !waited.isEmpty() && !othersSent.isEmpty();
        for (const QString &table : conflictTables(device.syncJournal(), journalBefore))
            explained = explained && waited.contains(table) && othersSent.contains(table);
        if (conflicts == 0 || explained)
            return true;
        m_unexplained.append(m_steps.constLast() + QStringLiteral(": ") + device.syncJournal().join(QStringLiteral("; ")));
        return false;
    }

    // The tables of the conflicts a run added to the journal.
    static QSet<QString> conflictTables(const QStringList &journal, const QStringList &before)
    {
        QSet<QString> tables;
        for (const QString &entry : journal) {
            if (!before.contains(entry) && entry.contains(QLatin1String("the server's version stands")))
                tables.insert(entry.section(QLatin1Char(' '), 0, 0));
        }
        return tables;
    }

    // Whether a conflict of a company the journal gained lost nothing but the time of its
    // deletion: two deletions of one row are one outcome. (A document's deletion that meets
    // an edit of its rows loses its time alone, and is a conflict.)
    static bool lostOnlyDeletionTimes(const QStringList &journal, const QStringList &before)
    {
        const QString marker = QStringLiteral("values that lost: ");
        for (const QString &entry : journal) {
            if (before.contains(entry) || !entry.contains(marker) || !entry.startsWith(QLatin1String("companies ")))
                continue;
            const nlohmann::json lost =
                nlohmann::json::parse(entry.mid(entry.indexOf(marker) + marker.size()).toStdString(), nullptr, false);
            if (lost.is_object() && lost.size() == 1 && lost.contains("deleted_at"))
                return true;
        }
        return false;
    }

    // The runs that reported a conflict no waiting company work explains.
    const QStringList &unexplainedConflicts() const { return m_unexplained; }

    // The edits that went without a word, by the rule above.
    QStringList silentlyLostEdits(const QHash<QString, test::CompanyValues> &onServer)
    {
        QStringList lost;
        QList<QString> became;
        for (const Edit &edit : std::as_const(m_edits)) {
            CompanyDevice &device = this->device(edit.device);
            device.use();
            became.append(test::await(device.app.db.run(
                [company = edit.company](SqlConnection &c) { return currentCompanyIdIn(c, company); })));
        }
        for (qsizetype e = 0; e < m_edits.size(); ++e) {
            const Edit &edit = m_edits.at(e);
            if (edit.undone || onServer.value(became.at(e)).value(QStringLiteral("phone")) == edit.phone)
                continue;
            bool superseded = false;
            for (qsizetype later = e + 1; later < m_edits.size(); ++later)
                superseded = superseded || became.at(later) == became.at(e);
            if (superseded)
                continue;
            CompanyDevice &device = this->device(edit.device);
            device.use();
            if (device.syncJournal().join(QLatin1Char('\n')).contains(edit.phone))
                continue;
            const QList<JoinedCompany> told = test::await(device.store().companiesJoined());
            const bool named = std::any_of(told.cbegin(), told.cend(), [&edit](const JoinedCompany &company) {
                return std::any_of(company.setAside.cbegin(), company.setAside.cend(),
                                   [&edit](const SetAsideValue &value) { return value.value == edit.phone; });
            });
            if (named)
                continue;
            lost.append(QStringLiteral("%1 (device %2) typed %3 into %4")
                            .arg(m_members[edit.device].email).arg(edit.device).arg(edit.phone, edit.company));
            if (qEnvironmentVariableIsSet("KELMOR_COMPANY_DEBUG")) {
                for (int d = 0; d < kDevices; ++d) {
                    this->device(d).use();
                    qWarning().noquote() << "journal of device" << d << this->device(d).syncJournal();
                }
            }
        }
        return lost;
    }

    // What every device and both servers hold of the shared rows breaks none of the rules
    // at the head of this file; the faults found, each named.
    QStringList sharedRowFaults()
    {
        QStringList faults;
        const ServerTables first = serverTables(m_server.baseUrl(), m_adminToken);
        const ServerTables second = serverTables(m_server.baseUrl(), m_otherToken);
        for (const auto &[name, server] : {std::pair{QStringLiteral("the first server"), &first},
                                           std::pair{QStringLiteral("the second server"), &second}})
            faults += serverFaults(name, *server);
        for (int i = 0; i < kDevices; ++i)
            faults += deviceFaults(i);
        faults += builtInRowFaults(first);
        return faults;
    }

    int conflictsOfLastRun(int i) { return device(i).lastSummary().conflicts; }

private:
    QStringList serverFaults(const QString &name, const ServerTables &server)
    {
        QStringList faults;
        const QHash<QString, SyncJson> documents = server.value(QStringLiteral("documents"));
        // No row gone from a live document, no second default slot of a kind.
        for (const QString &table : rowsOfDocuments()) {
            QHash<QString, int> slotsOf;
            for (const SyncJson &row : server.value(table)) {
                const QString document = jsonText(row, "document_id");
                if (!documents.contains(document) || !jsonLive(documents.value(document)))
                    continue;
                if (!jsonLive(row))
                    faults.append(QStringLiteral("%1: %2 %3 of the live document %4 is deleted")
                                      .arg(name, table, jsonText(row, "id"), document));
                else if (table == QLatin1String("signatures"))
                    ++slotsOf[document + QLatin1Char('|') + jsonText(row, "signature_type")];
            }
            for (auto it = slotsOf.cbegin(); it != slotsOf.cend(); ++it) {
                if (it.value() > 1)
                    faults.append(QStringLiteral("%1: %2 signature slots %3").arg(name).arg(it.value()).arg(it.key()));
            }
        }
        for (auto table = server.cbegin(); table != server.cend(); ++table) {
            for (const SyncJson &row : table.value()) {
                const QString id = jsonText(row, "id");
                // No demo row, nor a row of a demo document.
                const auto demo = row.find("is_demo");
                if ((demo != row.end() && ((demo->is_number() && demo->get<double>() == 1.0) ||
                                           (demo->is_boolean() && demo->get<bool>()))) ||
                    id.startsWith(QLatin1String("demo-")) || jsonText(row, "document_id").startsWith(QLatin1String("demo-")))
                    faults.append(QStringLiteral("%1 holds the demo row %2 %3").arg(name, table.key(), id));
                // No column of a device.
                for (auto member = row.begin(); member != row.end(); ++member) {
                    if (isDeviceColumn(table.key(), QString::fromStdString(member.key())))
                        faults.append(QStringLiteral("%1 holds %2.%3 of %4")
                                          .arg(name, table.key(), QString::fromStdString(member.key()), id));
                }
            }
        }
        // A document names only rows its organisation's devices can have.
        QHash<QString, QStringList> numbersByDevice;
        for (const SyncJson &document : documents) {
            if (!jsonLive(document))
                continue;
            for (const auto &[column, table] : namedRows()) {
                const QString named = jsonText(document, column.toUtf8().constData());
                if (!named.isEmpty() && !server.value(table).contains(named))
                    faults.append(QStringLiteral("%1: the document %2 names the %3 %4 it does not hold")
                                      .arg(name, jsonText(document, "id"), table, named));
            }
            const QString id = jsonText(document, "id");
            if (m_madeBy.contains(id))
                numbersByDevice[QString::number(m_madeBy.value(id)) + jsonText(document, "document_number")].append(id);
        }
        // No device gives one number twice.
        for (auto it = numbersByDevice.cbegin(); it != numbersByDevice.cend(); ++it) {
            if (it.value().size() > 1)
                faults.append(QStringLiteral("%1: one device's number on %2").arg(name, it.value().join(QLatin1Char(' '))));
        }
        return faults;
    }

    QStringList deviceFaults(int i)
    {
        CompanyDevice &device = this->device(i);
        device.use();
        QStringList othersDemo;
        for (int other = 0; other < kDevices; ++other) {
            if (other != i)
                othersDemo += m_members[other].demoDefects.values();
        }
        return test::await(device.app.db.run([i, othersDemo](SqlConnection &c) {
            QStringList faults;
            const QString who = QStringLiteral("device %1").arg(i);
            for (const QString &table : rowsOfDocuments()) {
                for (const SqlRow &row : c.query(QStringLiteral("SELECT r.id, r.document_id FROM %1 r JOIN documents d ON "
                                                                "d.id = r.document_id WHERE d.deleted_at IS NULL AND "
                                                                "r.deleted_at IS NOT NULL")
                                                     .arg(table)))
                    faults.append(QStringLiteral("%1: %2 %3 of the live document %4 is deleted")
                                      .arg(who, table, row.text(QStringLiteral("id")), row.text(QStringLiteral("document_id"))));
            }
            for (const SqlRow &row : c.query(QStringLiteral(
                     "SELECT s.document_id, s.signature_type, COUNT(*) AS n FROM signatures s JOIN documents d ON d.id = "
                     "s.document_id WHERE d.deleted_at IS NULL AND s.deleted_at IS NULL GROUP BY s.document_id, "
                     "s.signature_type HAVING COUNT(*) > 1")))
                faults.append(QStringLiteral("%1: %2 %3 slots on %4")
                                  .arg(who, row.text(QStringLiteral("n")), row.text(QStringLiteral("signature_type")),
                                       row.text(QStringLiteral("document_id"))));
            for (const QString &defect : othersDemo) {
                if (c.scalar(QStringLiteral("SELECT 1 FROM defects WHERE id = ?"), {defect}).isValid())
                    faults.append(QStringLiteral("%1 holds another device's demo defect %2").arg(who, defect));
            }
            for (const SqlRow &document :
                 c.query(QStringLiteral("SELECT * FROM documents WHERE deleted_at IS NULL AND is_demo = 0"))) {
                const QString id = document.text(QStringLiteral("id"));
                const std::optional<QString> org = rowOrganisationIn(c, QStringLiteral("documents"), id);
                for (const auto &[column, table] : namedRows()) {
                    const QString named = document.text(column);
                    if (named.isEmpty())
                        continue;
                    const bool demo = isDemoRowIn(c, table, named);
                    const std::optional<QString> namedOrg = rowOrganisationIn(c, table, named);
                    if (demo || (org && namedOrg && namedOrg != org))
                        faults.append(QStringLiteral("%1: the document %2 of %3 names the %4 %5 of %6")
                                          .arg(who, id, org.value_or(QStringLiteral("nobody")), table, named,
                                               demo ? QStringLiteral("the demo data") : namedOrg.value_or(QString())));
                }
            }
            return faults;
        }));
    }

    // The built-in rows the engineers hold (they work for the first organisation alone)
    // are the first server's where it has them, and alike on both where it has none.
    QStringList builtInRowFaults(const ServerTables &first)
    {
        QStringList faults;
        QList<QHash<QString, QString>> names;
        for (const int i : {1, 2}) {
            device(i).use();
            names.append(test::await(device(i).app.db.run([](SqlConnection &c) {
                QHash<QString, QString> byId;
                for (const SqlRow &row :
                     c.query(QStringLiteral("SELECT id, name FROM defect_categories WHERE id LIKE 'seed_defect_category_%'")))
                    byId.insert(row.text(QStringLiteral("id")), row.text(QStringLiteral("name")));
                return byId;
            })));
        }
        const QHash<QString, SyncJson> onServer = first.value(QStringLiteral("defect_categories"));
        for (auto it = names.at(0).cbegin(); it != names.at(0).cend(); ++it) {
            const QString expected = onServer.contains(it.key()) ? jsonText(onServer.value(it.key()), "name") : it.value();
            for (int e = 0; e < 2; ++e) {
                if (names.at(e).value(it.key()) != expected)
                    faults.append(QStringLiteral("engineer %1 names %2 \"%3\", not \"%4\"")
                                      .arg(e + 1)
                                      .arg(it.key(), names.at(e).value(it.key()), expected));
            }
        }
        return faults;
    }

    // A session of the administrator's account with `org`, which the next sign-in takes.
    QString select(const QString &org)
    {
        return test::await(SyncApiClient(m_server.baseUrl(), m_adminToken).selectCompany(org)).accessToken;
    }

    // The tables of the rows pushed since the `from`-th request.
    QSet<QString> tablesSent(qsizetype from) const
    {
        QSet<QString> tables;
        for (const QString &table : syncedTables()) {
            if (!rowsSent(from, {table}).isEmpty())
                tables.insert(table);
        }
        return tables;
    }

    // The ids of the rows of `tables` (every table when none is named) pushed since the
    // `from`-th request.
    QStringList rowsSent(qsizetype from, const QStringList &tables) const
    {
        QStringList ids;
        const QList<test::RecordedRequest> &requests = m_server.requests();
        for (qsizetype r = from; r < requests.size(); ++r) {
            if (requests.at(r).path != QLatin1String("/sync/push"))
                continue;
            const nlohmann::json body = nlohmann::json::parse(requests.at(r).body.toStdString(), nullptr, false);
            if (!body.is_object() || !body.contains("events"))
                continue;
            for (const nlohmann::json &event : body["events"]) {
                if (tables.isEmpty() || tables.contains(QString::fromStdString(event.value("table", std::string()))))
                    ids.append(QString::fromStdString(event.value("id", std::string())));
            }
        }
        return ids;
    }

    void log(int i, const QString &what)
    {
        m_steps.append(QStringLiteral("%1 (device %2) %3").arg(m_members[i].email).arg(i).arg(what));
    }

    void violation(const QString &what) { m_violations.append(m_steps.constLast() + QStringLiteral(": ") + what); }

    // Company work that may reach the organisation's row: a company made or edited here
    // may become it, filling its empty fields.
    void companyWork(int i, const QString &company)
    {
        Member &member = m_members[i];
        member.workWaitsIn.unite({QStringLiteral("companies"), QStringLiteral("employees")});
        member.touched.insert(company);
        member.touched.insert(orgRow());
        member.touched.insert(otherRow());
    }

    // A live company of the company tab at random, the demo company only when `withDemo`.
    std::optional<CompanyProfile> pickCompany(int i, bool withDemo = false)
    {
        CompanyDevice &device = this->device(i);
        device.use();
        QList<CompanyProfile> companies = test::await(device.companies().list(DirectoryScope::device()));
        if (!withDemo) {
            const QStringList demo = test::await(device.app.db.run([](SqlConnection &c) {
                QStringList ids;
                for (const SqlRow &row : c.query(QStringLiteral("SELECT id FROM companies WHERE is_demo = 1")))
                    ids.append(row.text(QStringLiteral("id")));
                return ids;
            }));
            companies.removeIf([&demo](const CompanyProfile &company) { return demo.contains(company.id); });
        }
        if (companies.isEmpty())
            return std::nullopt;
        return companies.at(int(m_random.bounded(int(companies.size()))));
    }

    QString newPhone() { return QStringLiteral("+7 9%1").arg(m_random.bounded(1000000), 6, 10, QLatin1Char('0')); }

    void makeCompany(int i)
    {
        Member &member = m_members[i];
        const bool active = m_random.bounded(2) == 0;
        QString name;
        std::optional<QString> inn;
        switch (m_random.bounded(6)) {
        case 0:
            name = QStringLiteral(" ромашка ");
            break;
        case 1:
            // The organisation's tax number, written apart.
            name = QStringLiteral("ООО «Ромашка-Сервис»");
            inn = QStringLiteral("77-07 083 893");
            break;
        case 2:
            // Matched by the tax number alone.
            name = QStringLiteral("Ромашка Трейд");
            inn = kInn;
            break;
        case 3:
            // The organisation's name, but a tax number of nine digits: another company.
            name = QStringLiteral("Ромашка");
            inn = QStringLiteral("770708389");
            break;
        case 4:
            // A typo of eleven digits: another company too.
            name = QStringLiteral("Ромашка");
            inn = QStringLiteral("77070838931");
            break;
        default:
            name = QStringLiteral("ИП Иванов %1-%2").arg(i).arg(++member.made);
            break;
        }
        const bool withPhone = m_random.bounded(2) == 0;
        const QString phone = withPhone ? newPhone() : QString();
        log(i, QStringLiteral("makes \"%1\"%2%3%4")
                   .arg(name, inn ? QStringLiteral(" with the tax number ") + *inn : QString(),
                        withPhone ? QStringLiteral(" and the phone ") + phone : QString(),
                        active ? QStringLiteral(", active") : QString()));
        CompanyDevice &device = this->device(i);
        device.use();
        CompanyProfileChanges changes;
        changes.inn = inn;
        changes.makeActive = active;
        if (withPhone)
            changes.phone = phone;
        const QString id = test::await(device.companies().save(std::nullopt, name, changes));
        companyWork(i, id);
        if (inn && digitsOf(*inn) != kInn)
            m_otherCompanies.append({i, id});
        if (withPhone)
            m_edits.append({i, id, phone});
    }

    void signOut(int i)
    {
        if (!m_members[i].signedIn)
            return;
        log(i, QStringLiteral("signs out"));
        device(i).signOut();
        m_members[i].signedIn = false;
    }

    // Signed out, the organisation's company may be removed from the device.
    void removeCompany(int i)
    {
        if (m_members[i].signedIn)
            return;
        CompanyDevice &device = this->device(i);
        device.use();
        if (!test::await(device.companies().byId(orgRow())))
            return;
        log(i, QStringLiteral("removes the organisation's company while signed out"));
        device.removeCompany(orgRow());
        companyWork(i, orgRow());
    }

    // The phone of a company, or the name of a company that is not the organisation's
    // changed to the organisation's: it becomes a copy of the row.
    void editCompany(int i, bool rename)
    {
        const std::optional<CompanyProfile> picked = pickCompany(i);
        if (!picked || (rename && (picked->id == orgRow() || picked->id == otherRow())))
            return;
        const CompanyProfile &company = *picked;
        const QString phone = rename ? company.phone.value_or(QString()) : newPhone();
        const QString name = rename ? QStringLiteral("Ромашка") : company.name;
        log(i, rename ? QStringLiteral("renames \"%1\" to \"%2\"").arg(company.name, name)
                      : QStringLiteral("edits the phone of \"%1\" to %2").arg(company.name, phone));
        CompanyDevice &device = this->device(i);
        device.use();
        CompanyProfileChanges changes;
        changes.inn = company.inn;
        changes.address = company.address;
        changes.phone = phone;
        changes.email = company.email;
        changes.website = company.website;
        changes.brandPrimaryColor = company.brandPrimaryColor;
        changes.brandAccentColor = company.brandAccentColor;
        test::await(device.companies().save(company.id, name, changes));
        companyWork(i, company.id);
        if (!rename)
            m_edits.append({i, company.id, phone});
    }

    void makeActive(int i)
    {
        const std::optional<CompanyProfile> picked = pickCompany(i, true);
        if (!picked)
            return;
        const CompanyProfile &company = *picked;
        log(i, QStringLiteral("makes \"%1\" active").arg(company.name));
        device(i).makeActive(company.id);
    }

    // A new document: never another device's draft, never a number the device holds.
    void makeDocument(int i)
    {
        makeDocument(i, allDocumentTypes().at(int(m_random.bounded(int(allDocumentTypes().size())))));
    }

    void makeDocument(int i, DocumentType type)
    {
        log(i, QStringLiteral("makes a %1%2")
                   .arg(documentTypeStorage(type), m_members[i].signedIn ? QString() : QStringLiteral(", signed out")));
        CompanyDevice &device = this->device(i);
        device.use();
        const QHash<QString, QString> before = documentNumbers(device);
        const QString id = device.newDocument(type);
        Member &member = m_members[i];
        checkNewDocument(i, id, !before.contains(id));
        if (before.contains(id)) {
            if (!member.documentsMadeHere.contains(id))
                violation(QStringLiteral("the new document %1 is another device's draft").arg(id));
            return;
        }
        member.documentsMadeHere.insert(id);
        m_madeBy.insert(id, i);
        sharedWork(i, {QStringLiteral("documents"), QStringLiteral("work_order_cost_lines")});
        const QString number = documentNumbers(device).value(id);
        const QStringList held = before.values();
        if (held.contains(number))
            violation(QStringLiteral("the new document took the number %1 the device held").arg(number));
        if (member.numbersGiven.contains(number))
            violation(QStringLiteral("the device gave the number %1 a second time").arg(number));
        member.numbersGiven.insert(number);
    }

    // A new document is of the company in use and of the organisation the device works
    // for, and one made now names the user's own employee of that company where there is
    // one (a draft handed out again keeps whom it named when it was made).
    void checkNewDocument(int i, const QString &id, bool madeNow)
    {
        CompanyDevice &device = this->device(i);
        device.use();
        const std::optional<CompanyProfile> inUse = test::await(device.companies().active());
        const std::optional<SqlRow> document = test::await(device.app.db.run([id](SqlConnection &c) {
            return c.queryOne(QStringLiteral("SELECT company_id, employee_id FROM documents WHERE id = ?"), {id});
        }));
        const QString company = document->text(QStringLiteral("company_id"));
        if (inUse && company != inUse->id)
            violation(QStringLiteral("the new document %1 is of the company %2, not of %3 in use").arg(id, company, inUse->id));
        const Member &member = m_members[i];
        if (member.signedIn) {
            const std::optional<QString> org = test::await(device.app.db.run(
                [id](SqlConnection &c) { return rowOrganisationIn(c, QStringLiteral("documents"), id); }));
            if (!mayJoinOrganisation(org, member.org))
                violation(QStringLiteral("the new document %1 is of the organisation %2").arg(id, org.value_or(QString())));
        }
        const QStringList own = test::await(device.app.db.run([company](SqlConnection &c) {
            QStringList ids;
            for (const SqlRow &row : c.query(QStringLiteral(
                     "SELECT e.id FROM employees e JOIN app_settings s ON s.key = 'sync_user_id' AND s.value = "
                     "e.account_user_id WHERE e.company_id = ? AND e.is_active = 1 AND e.deleted_at IS NULL"),
                                             {company}))
                ids.append(row.text(QStringLiteral("id")));
            return ids;
        }));
        if (madeNow && !own.isEmpty() && !own.contains(document->text(QStringLiteral("employee_id"))))
            violation(QStringLiteral("the new document %1 names the employee %2, not the user's own %3")
                          .arg(id, document->text(QStringLiteral("employee_id")), own.join(QLatin1Char(' '))));
    }

    // The direct exchange between two devices that work for the same organisation. Each
    // then may send what the other had edited.
    std::optional<int> exchange(int i)
    {
        const Member &a = m_members[i];
        QList<int> partners;
        for (int other = 0; other < kDevices; ++other) {
            if (other != i && a.signedIn && m_members[other].signedIn && m_members[other].org == a.org)
                partners.append(other);
        }
        if (partners.isEmpty())
            return std::nullopt;
        const int other = partners.at(int(m_random.bounded(int(partners.size()))));
        log(i, QStringLiteral("opens access and device %1 exchanges with it on the local network").arg(other));
        exchangeBetween(i, other);
        return other;
    }

    void exchangeBetween(int i, int other)
    {
        const PeerLinkState exchanged = test::exchangeOnLan(device(i), device(other));
        if (exchanged.error)
            violation(QStringLiteral("the exchange failed: ") + *exchanged.error);
        const Member &a = m_members[i];
        const Member &b = m_members[other];
        const QSet<QString> waits = a.workWaitsIn + b.workWaitsIn;
        const QSet<QString> touched = a.touched + b.touched;
        for (Member *member : {&m_members[i], &m_members[other]}) {
            member->workWaitsIn = waits;
            member->touched = touched;
        }
    }

    // Two colleagues each give the same company of the organisation, one the server has,
    // its name on their own devices, then each synchronises: both make it a copy of the
    // organisation's row, and both runs fold it, deleting it on the server.
    std::optional<int> renameOnTwoDevices(int i)
    {
        if (!m_members[i].signedIn)
            return std::nullopt;
        CompanyDevice &device = this->device(i);
        device.use();
        const QStringList known = test::await(device.app.db.run([](SqlConnection &c) {
            QStringList ids;
            for (const SqlRow &row : c.query(QStringLiteral("SELECT id FROM companies WHERE deleted_at IS NULL AND "
                                                            "is_demo = 0 AND server_rev IS NOT NULL")))
                ids.append(row.text(QStringLiteral("id")));
            return ids;
        }));
        QList<std::pair<int, QString>> candidates;
        for (const QString &company : known) {
            if (company == orgRow() || company == otherRow())
                continue;
            for (int other = 0; other < kDevices; ++other) {
                if (other == i || !m_members[other].signedIn || m_members[other].org != m_members[i].org)
                    continue;
                this->device(other).use();
                if (test::await(this->device(other).companies().byId(company)))
                    candidates.append({other, company});
            }
        }
        if (candidates.isEmpty())
            return std::nullopt;
        const auto [other, company] = candidates.at(int(m_random.bounded(int(candidates.size()))));
        for (const int d : {i, other}) {
            log(d, QStringLiteral("renames the company %1 to \"Ромашка\"").arg(company));
            this->device(d).use();
            test::await(this->device(d).companies().save(company, QStringLiteral("Ромашка"), CompanyProfileChanges{}));
            companyWork(d, company);
        }
        sync(i);
        sync(other);
        return other;
    }

    // A copy of the organisation's company made and opened in the company form; a run
    // meanwhile folds it into the organisation's row; then a phone is typed into the form
    // and it is saved.
    void formOpenAcrossRun(int i)
    {
        Member &member = m_members[i];
        if (member.form || !member.signedIn)
            return;
        log(i, QStringLiteral("makes \" ромашка \""));
        CompanyDevice &device = this->device(i);
        device.use();
        const QString copy =
            test::await(device.companies().save(std::nullopt, QStringLiteral(" ромашка "), CompanyProfileChanges{}));
        companyWork(i, copy);
        log(i, QStringLiteral("opens it in the company form"));
        CompanyFormService &form = device.app.providers.companies.companyFormServiceProvider.read();
        member.form = OpenForm{copy, test::await(form.load(copy))};
        sync(i);
        saveForm(i);
    }

    // The company form opened on a company and left open.
    void openForm(int i)
    {
        if (m_members[i].form)
            return;
        const std::optional<CompanyProfile> picked = pickCompany(i);
        if (!picked)
            return;
        const CompanyProfile &company = *picked;
        log(i, QStringLiteral("opens \"%1\" in the company form").arg(company.name));
        CompanyDevice &device = this->device(i);
        device.use();
        CompanyFormService &form = device.app.providers.companies.companyFormServiceProvider.read();
        m_members[i].form = OpenForm{company.id, test::await(form.load(company.id))};
    }

    // The form left open gets a phone typed into it and is saved, whatever happened to its
    // company meanwhile.
    void saveForm(int i)
    {
        std::optional<OpenForm> open = std::exchange(m_members[i].form, std::nullopt);
        if (!open)
            return;
        const QString phone = newPhone();
        log(i, QStringLiteral("types %1 into the open company form and saves it").arg(phone));
        CompanyDevice &device = this->device(i);
        device.use();
        CompanyFormService &form = device.app.providers.companies.companyFormServiceProvider.read();
        CompanySaveRequest request;
        request.companyId = open->company;
        request.primaryEmployeeId = open->content.primaryEmployeeId;
        request.savedTexts = open->content.texts;
        request.texts = open->content.texts;
        request.texts.insert(QStringLiteral("phone"), phone);
        const CompanySaveResult saved = test::await(form.save(request));
        companyWork(i, saved.companyId);
        m_edits.append({i, open->company, phone});
    }

    // A document number typed by hand into one of the device's own documents.
    void typeNumber(int i)
    {
        CompanyDevice &device = this->device(i);
        device.use();
        const QStringList own = m_members[i].documentsMadeHere.values();
        if (own.isEmpty())
            return;
        const QString id = own.at(int(m_random.bounded(int(own.size()))));
        const std::optional<DocumentRecord> document = test::await(device.app.repositories.documents().byId(id));
        if (!document)
            return;
        const QString typed = formatDocumentNumber({documentTypeStorage(document->documentType),
                                                    QDate::currentDate().year(), qint64(m_random.bounded(1, 30))});
        log(i, QStringLiteral("types the number %1 into a document").arg(typed));
        ColumnMap changes;
        changes.set(QStringLiteral("document_number"), typed);
        test::await(device.app.repositories.documents().autosave(id, changes));
        sharedWork(i, {QStringLiteral("documents")});
    }

    void toggleDemoData(int i)
    {
        CompanyDevice &device = this->device(i);
        device.use();
        DemoDataService &demo = device.app.repositories.demoData();
        if (test::await(demo.exists())) {
            log(i, QStringLiteral("removes the demo data"));
            test::await(demo.deleteDemoData());
            const qint64 left = test::await(device.app.db.run([](SqlConnection &c) {
                qint64 rows = 0;
                for (const QString &table : syncedTables())
                    rows += c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 r WHERE %2")
                                         .arg(table, demoRowSql(table, QStringLiteral("r"))))
                                .toLongLong();
                return rows;
            }));
            if (left != 0)
                violation(QStringLiteral("%1 demo rows are left after the removal").arg(left));
            m_members[i].demoDefects.clear();
        } else {
            log(i, QStringLiteral("creates the demo data"));
            test::await(demo.createDemoData());
        }
    }

    // Shared work of the tables waits on the device until a run sends it.
    void sharedWork(int i, const QStringList &tables)
    {
        for (const QString &table : tables)
            m_members[i].workWaitsIn.insert(table);
    }

    // The live documents of the device but its demo documents.
    QSet<QString> liveDocuments(int i)
    {
        CompanyDevice &device = this->device(i);
        device.use();
        return test::await(device.app.db.run([](SqlConnection &c) {
            QSet<QString> ids;
            for (const SqlRow &row :
                 c.query(QStringLiteral("SELECT id FROM documents WHERE deleted_at IS NULL AND is_demo = 0")))
                ids.insert(row.text(QStringLiteral("id")));
            return ids;
        }));
    }

    // A colleague and a live document both devices hold, at random; `sameOrganisation`
    // asks for colleagues signed in to one organisation.
    std::optional<std::pair<int, QString>> sharedDocument(int i, bool sameOrganisation)
    {
        QList<std::pair<int, QString>> candidates;
        const QSet<QString> mine = liveDocuments(i);
        for (int other = 0; other < kDevices; ++other) {
            if (other == i)
                continue;
            if (sameOrganisation && (!m_members[i].signedIn || !m_members[other].signedIn ||
                                     m_members[other].org != m_members[i].org))
                continue;
            QList<QString> common = (mine & liveDocuments(other)).values();
            std::sort(common.begin(), common.end());
            for (const QString &document : std::as_const(common))
                candidates.append({other, document});
        }
        if (candidates.isEmpty())
            return sharedNewDocument(i, sameOrganisation);
        return candidates.at(int(m_random.bounded(int(candidates.size()))));
    }

    // A document made here that a colleague of the same organisation receives: both run.
    std::optional<std::pair<int, QString>> sharedNewDocument(int i, bool sameOrganisation)
    {
        Q_UNUSED(sameOrganisation)
        QList<int> colleagues;
        for (int other = 0; other < kDevices; ++other) {
            if (other != i && m_members[i].signedIn && m_members[other].signedIn &&
                m_members[other].org == m_members[i].org)
                colleagues.append(other);
        }
        if (colleagues.isEmpty())
            return std::nullopt;
        const int other = colleagues.at(int(m_random.bounded(int(colleagues.size()))));
        makeDocument(i, m_random.bounded(2) == 0 ? DocumentType::DefectReport : DocumentType::WorkOrder);
        sync(i);
        sync(other);
        QList<QString> common = (liveDocuments(i) & liveDocuments(other)).values();
        if (common.isEmpty())
            return std::nullopt;
        std::sort(common.begin(), common.end());
        return std::pair{other, common.at(int(m_random.bounded(int(common.size()))))};
    }

    // A built-in defect category renamed in the directory form.
    void renameCategory(int i)
    {
        const QString id = QStringLiteral("seed_defect_category_%1").arg(m_random.bounded(12));
        const QString name = QStringLiteral("Категория %1-%2").arg(i).arg(++m_renames);
        log(i, QStringLiteral("renames the defect category %1 to \"%2\"").arg(id, name));
        CompanyDevice &device = this->device(i);
        device.use();
        test::await(device.app.repositories.directories().saveChanges(QStringLiteral("defect_categories"), id,
                                                                      ColumnMap{{QStringLiteral("name"), name}}));
        sharedWork(i, {QStringLiteral("defect_categories")});
    }

    // One colleague deletes a document while another adds a defect to it and writes its
    // conclusion, neither having seen the other's step.
    std::optional<int> deleteWhileEdited(int i)
    {
        const std::optional<std::pair<int, QString>> shared = sharedDocument(i, true);
        if (!shared)
            return std::nullopt;
        const auto [other, document] = *shared;
        if (!liveDefectOf(i, document)) {
            // A defect both have seen first, so that a deletion that loses has rows to keep.
            log(other, QStringLiteral("adds a defect to the document %1, and both run").arg(document));
            CompanyDevice &device = this->device(other);
            device.use();
            DefectFields defect;
            defect.description = QStringLiteral("Трещина %1").arg(++m_conclusions);
            test::await(device.app.repositories.defects().save(document, std::nullopt, defect));
            sharedWork(other, {QStringLiteral("documents"), QStringLiteral("defects")});
            sync(other);
            sync(i);
        }
        const auto remove = [this, i, document = document] {
            log(i, QStringLiteral("deletes the document %1").arg(document));
            this->device(i).use();
            test::await(this->device(i).app.repositories.documents().deleteDocument(document));
            sharedWork(i, {QStringLiteral("documents")});
        };
        // A new defect, a new one and the conclusion, or the defect both have seen reworded.
        const int kind = int(m_random.bounded(3));
        const bool withConclusion = kind == 1;
        const std::optional<QString> seen = kind == 2 ? liveDefectOf(other, document) : std::nullopt;
        const auto edit = [this, other = other, document = document, withConclusion, seen] {
            const QString text = QStringLiteral("Заключение %1").arg(++m_conclusions);
            log(other, seen             ? QStringLiteral("rewords the defect %2 of the document %1").arg(document, *seen)
                       : withConclusion ? QStringLiteral("adds a defect to the document %1 and writes \"%2\"").arg(document, text)
                                        : QStringLiteral("adds the defect \"%2\" to the document %1").arg(document, text));
            CompanyDevice &device = this->device(other);
            device.use();
            DefectFields defect;
            defect.description = text;
            test::await(device.app.repositories.defects().save(document, seen, defect));
            if (withConclusion)
                test::await(device.app.repositories.documents().autosave(
                    document, ColumnMap{{QStringLiteral("conclusion"), text}}));
            sharedWork(other, {QStringLiteral("documents"), QStringLiteral("defects")});
        };
        if (m_random.bounded(2) == 0) {
            remove();
            edit();
        } else {
            edit();
            remove();
        }
        // Half the time the two meet on the local network before either runs.
        if (m_random.bounded(2) == 0) {
            log(i, QStringLiteral("opens access and device %1 exchanges with it on the local network").arg(other));
            exchangeBetween(i, other);
        }
        return other;
    }

    std::optional<QString> liveDefectOf(int i, const QString &document)
    {
        CompanyDevice &device = this->device(i);
        device.use();
        const QVariant id = test::await(device.app.db.run([document](SqlConnection &c) {
            return c.scalar(QStringLiteral("SELECT id FROM defects WHERE document_id = ? AND deleted_at IS NULL ORDER BY id"),
                            {document});
        }));
        return id.isValid() ? std::optional(id.toString()) : std::nullopt;
    }

    // One document opened on two devices (its preview makes the default signature slots).
    std::optional<int> openOnTwoDevices(int i)
    {
        const std::optional<std::pair<int, QString>> shared = sharedDocument(i, false);
        if (!shared)
            return std::nullopt;
        const auto [other, document] = *shared;
        for (const int d : {i, other}) {
            log(d, QStringLiteral("opens the document %1 in its preview").arg(document));
            CompanyDevice &device = this->device(d);
            device.use();
            DocumentSnapshotReader reader(device.app.db);
            test::await(reader.read(document, SignatureSlots::Complete));
        }
        return other;
    }

    // The demo client's phone edited and a defect added to the demo report.
    void editDemoRows(int i)
    {
        CompanyDevice &device = this->device(i);
        device.use();
        if (!test::await(device.app.repositories.demoData().exists()))
            return;
        const std::optional<SqlRow> demo = test::await(device.app.db.run([](SqlConnection &c) {
            return c.queryOne(QStringLiteral("SELECT (SELECT id FROM clients WHERE is_demo = 1 LIMIT 1) AS client, "
                                             "(SELECT id FROM documents WHERE is_demo = 1 AND document_type = "
                                             "'defect_report' LIMIT 1) AS report"));
        }));
        if (demo->isNull(QStringLiteral("client")) || demo->isNull(QStringLiteral("report")))
            return;
        log(i, QStringLiteral("edits the demo client and adds a defect to the demo report"));
        test::await(device.app.repositories.directories().saveChanges(
            QStringLiteral("clients"), demo->text(QStringLiteral("client")),
            ColumnMap{{QStringLiteral("phone"), newPhone()}}));
        DefectFields defect;
        defect.description = QStringLiteral("Скол на демо-ковше");
        m_members[i].demoDefects.insert(test::await(
            device.app.repositories.defects().save(demo->text(QStringLiteral("report")), std::nullopt, defect)));
    }

    // Settings' "Создать резервную копию"; the archive is kept aside, as a user copies it.
    void backUp(int i)
    {
        Member &member = m_members[i];
        log(i, QStringLiteral("makes a backup"));
        CompanyDevice &device = this->device(i);
        device.use();
        const QString made =
            test::await(device.app.providers.dataMaintenance.backupServiceProvider.read().createBackup()).path;
        const QString kept = m_archives.filePath(QStringLiteral("backup-%1-%2.zip").arg(i).arg(member.backups.size()));
        if (!QFile::copy(made, kept))
            violation(QStringLiteral("the backup %1 could not be kept").arg(made));
        member.backups.append({kept, member.signedIn ? member.org : QString(), member.owned});
    }

    // Settings' "Восстановить из резервной копии" with one of the device's backups.
    void restore(int i)
    {
        Member &member = m_members[i];
        if (member.backups.isEmpty()) {
            // A backup, work after it, then the way back to it.
            backUp(i);
            makeDocument(i, DocumentType::WorkOrder);
            sync(i);
        }
        const Member::Backup backup = member.backups.at(int(m_random.bounded(int(member.backups.size()))));
        const QString &archive = backup.archive;
        const QString &org = backup.org;
        log(i, QStringLiteral("restores a backup made %1")
                   .arg(org.isEmpty() ? QStringLiteral("signed out")
                                      : org == m_otherOrg ? QStringLiteral("for the second organisation")
                                                          : QStringLiteral("for the first organisation")));
        CompanyDevice &device = this->device(i);
        device.use();
        test::await(device.app.providers.dataMaintenance.restoreServiceProvider.read().restore(archive));
        test::waitForDetachedTasks();
        // The screens are built afresh on the restored data; the session stays the device's,
        // but over data of no account yet (a backup made before the first sign-in), which
        // might have been any account's.
        member.form.reset();
        if (!backup.owned) {
            member.signedIn = false;
            member.owned = false;
        }
        if (device.signedIn() != member.signedIn)
            violation(QStringLiteral("the restore changed whether the device is signed in"));
        else if (member.signedIn && test::await(device.store().orgId()).value_or(QString()) != member.org)
            violation(QStringLiteral("the restore changed the organisation the device works for"));
        // What the device had not sent when it went back to the backup is the user's choice to
        // drop: its companies and typed phones that are not here any more are no one's loss.
        m_otherCompanies.removeIf([this, i](const std::pair<int, QString> &company) {
            return company.first == i && !test::await(this->device(i).companies().byId(company.second));
        });
        for (Edit &edit : m_edits) {
            if (edit.device != i)
                continue;
            const std::optional<CompanyProfile> company = test::await(this->device(i).companies().byId(edit.company));
            edit.undone = edit.undone || !company || company->phone.value_or(QString()) != edit.phone;
        }
        // Whatever the backup held unsent may go out again, and the device's own work sent
        // since the backup is, to the restored data, another's that they have not seen.
        for (const QString &table : syncedTables())
            member.workWaitsIn.insert(table);
        for (const QString &company : test::await(device.app.db.run([](SqlConnection &c) {
                 QStringList ids;
                 for (const SqlRow &row : c.query(QStringLiteral("SELECT id FROM companies")))
                     ids.append(row.text(QStringLiteral("id")));
                 return ids;
             })))
            member.touched.insert(company);
        if (member.signedIn) {
            const QList<QString> tables = syncedTables();
            m_workSentBy.append({-1, member.org, QSet<QString>(tables.cbegin(), tables.cend())});
        }
    }

    // A workbook of one client imported: a new one, or one with the tax number of a client
    // the device holds, in one of the three duplicate modes.
    void importClient(int i)
    {
        CompanyDevice &device = this->device(i);
        device.use();
        const QStringList held = test::await(device.app.db.run([](SqlConnection &c) {
            QStringList inns;
            for (const SqlRow &row : c.query(QStringLiteral("SELECT inn FROM clients WHERE deleted_at IS NULL AND "
                                                            "inn IS NOT NULL AND inn <> '' ORDER BY id")))
                inns.append(row.text(QStringLiteral("inn")));
            return inns;
        }));
        const bool known = !held.isEmpty() && m_random.bounded(2) == 0;
        const QString inn = known ? held.at(int(m_random.bounded(int(held.size()))))
                                  : QStringLiteral("50%1").arg(m_random.bounded(100000000), 8, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("Клиент %1-%2").arg(i).arg(++m_imports);
        const DuplicateMode mode = allDuplicateModes().at(int(m_random.bounded(int(allDuplicateModes().size()))));
        log(i, QStringLiteral("imports the client \"%1\" with the tax number %2 (%3)")
                   .arg(name, inn, duplicateModeStorage(mode)));
        const QString workbook = m_archives.filePath(QStringLiteral("clients-%1.xlsx").arg(m_imports));
        writeXlsxWorkbook(workbook, {XlsxSheet{excelDataTypeStorage(ExcelDataType::Clients),
                                               {{QStringLiteral("name"), QStringLiteral("inn"), QStringLiteral("phone")},
                                                {name, inn, newPhone()}}}});
        const ExcelImportPreview preview =
            test::await(device.app.repositories.excelImport().preview(workbook, ExcelDataType::Clients, mode));
        test::await(device.app.repositories.importApply().apply(preview));
        sharedWork(i, {QStringLiteral("clients")});
    }

    // A client chosen in the picker of one of the device's documents.
    void pickClient(int i)
    {
        QList<QString> documents = liveDocuments(i).values();
        if (documents.isEmpty())
            return;
        std::sort(documents.begin(), documents.end());
        const QString document = documents.at(int(m_random.bounded(int(documents.size()))));
        CompanyDevice &device = this->device(i);
        device.use();
        const QList<DirectoryRowTitle> offered = test::await(device.app.repositories.directories().listTitles(
            QStringLiteral("clients"), DirectoryScope::namedBy(QStringLiteral("documents"), document)));
        if (offered.isEmpty())
            return;
        const DirectoryRowTitle &client = offered.at(int(m_random.bounded(int(offered.size()))));
        log(i, QStringLiteral("chooses the client \"%1\" for the document %2").arg(client.title, document));
        test::await(device.app.repositories.documents().autosave(
            document, ColumnMap{{QStringLiteral("client_id"), client.id}}));
        sharedWork(i, {QStringLiteral("documents")});
    }

    // A copy of the organisation's company with a phone of its own, and a run during which
    // the disk fills at one of its writes: the run fails, and the next one goes on.
    void faultedRun(int i)
    {
        Member &member = m_members[i];
        if (!member.signedIn)
            return;
        static const QStringList writes{QStringLiteral("INSERT INTO app_settings"), QStringLiteral("INSERT INTO error_logs"),
                                        QStringLiteral("UPDATE companies"), QStringLiteral("INSERT INTO sync_outbox"),
                                        QStringLiteral("DELETE FROM companies"), QStringLiteral("UPDATE documents")};
        const QString write = writes.at(int(m_random.bounded(int(writes.size()))));
        const int skip = int(m_random.bounded(3));
        const QString phone = newPhone();
        log(i, QStringLiteral("makes \" ромашка \" with the phone %1 and synchronises while the disk fills at "
                              "\"%2\" (after %3 such)")
                   .arg(phone, write)
                   .arg(skip));
        CompanyDevice &device = this->device(i);
        device.use();
        CompanyProfileChanges changes;
        changes.phone = phone;
        const QString copy = test::await(device.companies().save(std::nullopt, QStringLiteral(" ромашка "), changes));
        companyWork(i, copy);
        m_edits.append({i, copy, phone});
        device.app.statements->failMatching(write, skip, SQLITE_FULL);
        sync(i);
        device.app.statements->countOnly();
    }

    // A primary employee for a company of the device, as the company form writes one.
    void addPrimaryEmployee(int i)
    {
        const std::optional<CompanyProfile> picked = pickCompany(i);
        if (!picked)
            return;
        const CompanyProfile &company = *picked;
        const QString name = QStringLiteral("Сотрудник %1-%2").arg(i).arg(++m_employees);
        log(i, QStringLiteral("makes %1 the primary employee of \"%2\"").arg(name, company.name));
        CompanyDevice &device = this->device(i);
        device.use();
        test::await(device.app.repositories.directories().savePrimaryEmployee(company.id, {name, {}, {}, {}},
                                                                               std::nullopt));
        companyWork(i, company.id);
        // The administrator's own company may become the row itself, its people with it;
        // an engineer's folds into the row and never chooses who fills its documents.
        if (company.id == orgRow() || m_members[i].admin)
            m_primariesSetOnTheRow.insert(name);
    }

    // Every device's flagged companies, each id followed to the row it became.
    QStringList flaggedEverywhere()
    {
        QStringList flagged;
        for (int i = 0; i < kDevices; ++i) {
            CompanyDevice &device = this->device(i);
            device.use();
            QStringList ids = flaggedCompanies(device);
            for (QString &id : ids)
                id = test::await(device.app.db.run([id](SqlConnection &c) { return currentCompanyIdIn(c, id); }));
            flagged.append(ids.join(QLatin1Char(',')));
        }
        return flagged;
    }

    // Only a device's own steps choose its active company; the exchange is no such step.
    void checkFlagsKept(const QStringList &before, int acted, std::optional<int> alsoActed,
                        std::optional<int> exchangedWith)
    {
        const QStringList after = flaggedEverywhere();
        for (int i = 0; i < kDevices; ++i) {
            const bool own = (i == acted || i == alsoActed) && !exchangedWith;
            if (!own && after.at(i) != before.at(i))
                violation(QStringLiteral("device %1's active company changed from %2 to %3")
                              .arg(i)
                              .arg(before.at(i), after.at(i)));
        }
    }

    QRandomGenerator m_random;
    test::TestSyncServer m_server;
    std::array<std::unique_ptr<CompanyDevice>, kDevices> m_devices{
        std::make_unique<CompanyDevice>(m_server.baseUrl()), std::make_unique<CompanyDevice>(m_server.baseUrl()),
        std::make_unique<CompanyDevice>(m_server.baseUrl()), std::make_unique<CompanyDevice>(m_server.baseUrl())};
    std::array<Member, kDevices> m_members;
    QString m_adminToken;
    QString m_org;
    QString m_otherOrg;
    QString m_otherToken;
    QStringList m_steps;
    QStringList m_unexplained;
    QStringList m_violations;
    // The runs that sent shared work, in order: the device, the organisation it sent it to
    // and the tables of the rows it sent.
    struct WorkSent {
        int device = 0;
        QString org;
        QSet<QString> tables;
    };
    QList<WorkSent> m_workSentBy;
    struct Edit {
        int device = 0;
        QString company;
        QString phone;
        // Undone by a restore of an older backup on its device: the user's own choice.
        bool undone = false;
    };
    QList<Edit> m_edits;
    int m_employees = 0;
    int m_renames = 0;
    int m_conclusions = 0;
    int m_imports = 0;
    // Backups kept aside and workbooks written.
    QTemporaryDir m_archives;
    // The device each document was made on.
    QHash<QString, int> m_madeBy;
    QList<std::pair<int, QString>> m_otherCompanies;
    QSet<QString> m_primariesSetOnTheRow;
};

// What tells two sets of companies apart, company by company; empty when they agree.
QString difference(const QHash<QString, test::CompanyValues> &here, const QHash<QString, test::CompanyValues> &there)
{
    QStringList lines;
    QSet<QString> ids(here.keyBegin(), here.keyEnd());
    ids.unite(QSet<QString>(there.keyBegin(), there.keyEnd()));
    const auto text = [](const std::optional<test::CompanyValues> &values) {
        if (!values)
            return QStringLiteral("none");
        QStringList fields;
        for (auto it = values->cbegin(); it != values->cend(); ++it)
            fields.append(it.key() + QLatin1Char('=') + it.value());
        return fields.join(QLatin1Char(' '));
    };
    for (const QString &id : std::as_const(ids)) {
        const auto mine = here.contains(id) ? std::optional(here.value(id)) : std::nullopt;
        const auto theirs = there.contains(id) ? std::optional(there.value(id)) : std::nullopt;
        if (mine != theirs)
            lines.append(QStringLiteral("%1: here %2; on the server %3").arg(id, text(mine), text(theirs)));
    }
    return lines.join(QLatin1Char('\n'));
}

// The companies of `onServer` that are the same company as the row `row`, but the row.
QStringList sameCompanyAs(const QString &row, const QHash<QString, test::CompanyValues> &companies)
{
    QStringList same;
    const test::CompanyValues values = companies.value(row);
    for (auto it = companies.cbegin(); it != companies.cend(); ++it) {
        if (it.key() != row &&
            sameCompany(it.value().value(QStringLiteral("inn")), it.value().value(QStringLiteral("name")),
                        values.value(QStringLiteral("inn")), values.value(QStringLiteral("name"))))
            same.append(it.key());
    }
    return same;
}

} // namespace

class TestCompanyRowRandom : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void teamStepsLeaveOneAgreedCompanyRow_data();
    void teamStepsLeaveOneAgreedCompanyRow();
};

void TestCompanyRowRandom::teamStepsLeaveOneAgreedCompanyRow_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<int>("stepCount");
    // Beside the first eight, seeds whose walks reach rarer meetings, each of them failing
    // when one rule is broken on purpose: 60, a row made signed out that must not reach the
    // second organisation; 61, a row made from the profile meeting a user's edit, and an
    // exchange between devices with different active companies; 156, a run whose disk fills
    // at a fold's note; 375, a deletion met by a reworded defect, a restore after work went
    // out and one of another organisation's backup; 763, two removals of one company row.
    for (const quint64 seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 60u, 61u, 156u, 375u, 763u})
        QTest::addRow("seed %llu", seed) << seed << kDefaultSteps;
    bool given = false;
    const quint64 seed = qEnvironmentVariable("KELMOR_COMPANY_SEED").toULongLong(&given);
    if (given) {
        bool counted = false;
        const int steps = qEnvironmentVariableIntValue("KELMOR_COMPANY_STEPS", &counted);
        QTest::addRow("seed %llu from the environment", seed) << seed << (counted ? steps : kDefaultSteps);
    }
}

void TestCompanyRowRandom::teamStepsLeaveOneAgreedCompanyRow()
{
    QFETCH(quint64, seed);
    QFETCH(int, stepCount);
    Team team(seed);
    const auto tellSteps = qScopeGuard([&team, seed] {
        if (QTest::currentTestFailed() || qEnvironmentVariableIsSet("KELMOR_COMPANY_STEPS_SHOWN"))
            qWarning().noquote() << "seed" << seed << "steps:\n  " + team.steps().join(QStringLiteral("\n  "));
    });

    for (int step = 0; step < stepCount; ++step)
        team.randomStep();
    QVERIFY2(team.violations().isEmpty(), qPrintable(team.violations().join(QStringLiteral("\n"))));

    // The administrator's devices work for the second organisation once more, then every
    // device signs in to the first and synchronises twice; the second round has nothing
    // left to settle.
    for (const int admin : {kPhone, kLaptop})
        team.workFor(admin, team.otherOrg());
    for (int round = 0; round < 2; ++round) {
        for (const int admin : {kPhone, kLaptop})
            team.sync(admin);
    }
    for (int i = 0; i < kDevices; ++i)
        team.workFor(i, team.org());
    for (int i = 0; i < kDevices; ++i)
        team.sync(i);
    for (int i = 0; i < kDevices; ++i) {
        team.sync(i);
        QCOMPARE(team.conflictsOfLastRun(i), 0);
    }
    QVERIFY2(team.unexplainedConflicts().isEmpty(), qPrintable(team.unexplainedConflicts().join(QStringLiteral("; "))));
    for (const auto &[i, company] : team.otherCompanies()) {
        team.device(i).use();
        QVERIFY2(team.currentIdOf(i, company) == company &&
                     test::await(team.device(i).companies().byId(company)).has_value(),
                 qPrintable(QStringLiteral("device %1's company %2, of another tax number, went").arg(i).arg(company)));
    }

    const ServerRows first = serverRows(team.baseUrl(), team.adminToken());
    const ServerRows second = serverRows(team.baseUrl(), team.otherToken());
    const QString row = team.orgRow();
    QVERIFY(first.companies.contains(row));
    // The row keeps the organisation's name and tax number, and is the only one of its
    // company; the published profile keeps its name too.
    QCOMPARE(first.companies.value(row).value(QStringLiteral("name")), QStringLiteral("Ромашка"));
    QCOMPARE(first.companies.value(row).value(QStringLiteral("inn")), kInn);
    QCOMPARE(sameCompanyAs(row, first.companies), QStringList());
    for (const CompanySummary &company :
         test::await(SyncApiClient(team.baseUrl(), team.adminToken()).accountInfo()).companies) {
        if (company.orgId == team.org())
            QCOMPARE(company.name, QStringLiteral("Ромашка"));
    }
    // No server holds a document of another organisation's company.
    for (const ServerRows *rows : {&first, &second}) {
        for (auto it = rows->documentCompanies.cbegin(); it != rows->documentCompanies.cend(); ++it)
            QVERIFY2(it.value().isEmpty() || rows->allCompanies.contains(it.value()),
                     qPrintable(QStringLiteral("document %1 under the company %2").arg(it.key(), it.value())));
    }
    QVERIFY(!first.allCompanies.contains(team.otherRow()));
    QVERIFY(!second.allCompanies.contains(row));

    QHash<QString, test::CompanyValues> onServer = first.companies;
    onServer.insert(second.companies);
    const QStringList lost = team.silentlyLostEdits(onServer);
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral("; "))));

    std::optional<QString> primary;
    for (int i = 0; i < kDevices; ++i) {
        CompanyDevice &device = team.device(i);
        device.use();
        const QString inFirst = difference(companiesOf(device, team.org()), first.companies);
        if (!inFirst.isEmpty() && qEnvironmentVariableIsSet("KELMOR_COMPANY_DEBUG")) {
            for (const SqlRow &row : test::await(device.app.db.run([](SqlConnection &c) {
                     return c.query(QStringLiteral("SELECT id, name, org_id, deleted_at, dirty, server_rev FROM companies"));
                 })))
                qWarning() << row.values();
            for (const SqlRow &row : test::await(device.app.db.run([](SqlConnection &c) {
                     return c.query(QStringLiteral("SELECT key, value FROM app_settings WHERE key LIKE 'company_moved%'"));
                 })))
                qWarning() << row.values();
        }
        QVERIFY2(inFirst.isEmpty(), qPrintable(QStringLiteral("device %1:\n").arg(i) + inFirst));
        const QString inSecond =
            difference(companiesOf(device, team.otherOrg()), team.member(i).admin ? second.companies : QHash<QString, test::CompanyValues>());
        QVERIFY2(inSecond.isEmpty(), qPrintable(QStringLiteral("device %1:\n").arg(i) + inSecond));
        QCOMPARE(device.boundRow(), std::optional<QString>(row));
        QCOMPARE(device.documentsWithoutTheirCompany(), QStringList());
        QCOMPARE(device.waiting(), 0);
        // Whoever fills the organisation's documents, an edit of the row chose them.
        const std::optional<DirectoryEntity> employee =
            test::await(device.app.repositories.directories().primaryEmployee(row));
        const QString name = employee ? employee->values.value(QStringLiteral("full_name")).toString() : QString();
        QVERIFY2(name.isEmpty() || team.primariesSetOnTheRow().contains(name), qPrintable(name));
        if (i == 0)
            primary = name;
        QCOMPARE(name, *primary);
    }
    const QStringList faults = team.sharedRowFaults();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    // With every device holding the organisation's documents, each makes one of each kind.
    team.everyDeviceMakesEachDocument();
    QVERIFY2(team.violations().isEmpty(), qPrintable(team.violations().join(QStringLiteral("\n"))));
}

QTEST_MAIN(TestCompanyRowRandom)
#include "test_company_row_random.moc"
