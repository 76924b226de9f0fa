// Three devices of one organisation (an administrator and two engineers) take random steps
// a team takes, on the development server. Whatever the steps, once each has signed in and
// synchronised twice: every device holds exactly the server's live companies with the same
// values and works for the same company row, no document points at a company its device
// lacks, nothing waits, no run reported a conflict that no edit of the user's explains, no
// run sent a company row that nobody edited there (an administrator's device gives the
// organisation its row), and no edit is gone without a word: each typed phone is on the
// server, or a later edit of its company came after it, or its company went, or its
// device's journal tells that it lost to another device's version.
//
// The suite runs a few fixed seeds. Any other: KELMOR_COMPANY_SEED=<seed> (and
// KELMOR_COMPANY_STEPS=<count>) adds a row. A failing seed prints its steps.

#include "features/sync/application/organisation_company.h"
#include "support/company_devices.h"
#include "support/test_sync_server.h"

#include <nlohmann/json.hpp>

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

using namespace kelmor;
using test::CompanyDevice;

namespace {

const QString kInn = QStringLiteral("7707083893");
constexpr int kDefaultSteps = 40;

struct Member {
    QString email;
    bool admin = false;
    bool signedIn = false;
    // An engineer joins by the administrator's invitation the first time only.
    bool joined = false;
    // Company edits or companies made here that have not reached the server: the only
    // thing that may meet another device's version of a row.
    bool companyWorkWaits = false;
    // The companies made, edited or removed here since they last went out: the only
    // company rows this device has reason to send.
    QSet<QString> touched;
    int made = 0;
};

class Team {
public:
    explicit Team(quint64 seed) : m_random(seed)
    {
        m_members[0] = {QStringLiteral("boss@example.ru"), true};
        m_members[1] = {QStringLiteral("eng1@example.ru")};
        m_members[2] = {QStringLiteral("eng2@example.ru")};
        m_adminToken = m_server.createCompanyAccount(m_members[0].email, test::kDevicePassword,
                                                     QStringLiteral("Ромашка"), kInn);
        m_members[0].joined = true;
        for (int i = 1; i < 3; ++i)
            m_server.createAccount(m_members[i].email, test::kDevicePassword);
        const QString orgId =
            test::await(SyncApiClient(m_server.baseUrl(), m_adminToken).accountInfo()).companies.first().orgId;
        m_orgRow = companyIdForServerCompany(orgId);
    }

    const QStringList &steps() const { return m_steps; }
    const QString &orgRow() const { return m_orgRow; }
    QString baseUrl() const { return m_server.baseUrl(); }
    const QString &adminToken() const { return m_adminToken; }
    CompanyDevice &device(int i) { return *m_devices[i]; }

    void randomStep()
    {
        const int i = int(m_random.bounded(3));
        switch (m_random.bounded(9)) {
        case 0:
            makeCompany(i);
            break;
        case 1:
            signIn(i);
            break;
        case 2:
            signOut(i);
            break;
        case 3:
            removeCompany(i);
            break;
        case 4:
            editCompany(i);
            break;
        case 5:
            makeActive(i);
            break;
        case 6:
            makeDocument(i);
            break;
        default:
            sync(i);
            break;
        }
    }

    void signIn(int i)
    {
        Member &member = m_members[i];
        if (member.signedIn)
            return;
        log(i, QStringLiteral("signs in%1").arg(member.joined ? QString() : QStringLiteral(" and joins")));
        CompanyDevice &device = this->device(i);
        device.signIn(m_server.baseUrl(), member.email);
        if (!member.joined) {
            test::await(device.controller().joinByInvite(m_server.createInvite(m_adminToken)));
            member.joined = true;
        }
        device.getReady();
        member.signedIn = true;
    }

    // A run; false when it reported a conflict that no waiting company work explains.
    bool sync(int i)
    {
        Member &member = m_members[i];
        if (!member.signedIn)
            return true;
        CompanyDevice &device = this->device(i);
        const bool workWaited = member.companyWorkWaits;
        const qsizetype requestsBefore = m_server.requests().size();
        device.sync();
        const int conflicts = device.lastSummary().conflicts;
        log(i, QStringLiteral("synchronises (%1 conflicts)").arg(conflicts));
        for (const QString &sent : companiesSent(requestsBefore)) {
            const bool givesTheRow = member.admin && sent == m_orgRow;
            if (!member.touched.contains(sent) && !givesTheRow)
                m_unexplained.append(m_steps.constLast() + QStringLiteral(": sent the company ") + sent +
                                     QStringLiteral(" nobody edited there"));
        }
        if (device.waiting() == 0) {
            member.companyWorkWaits = false;
            member.touched.clear();
        }
        if (conflicts == 0 || workWaited)
            return true;
        m_unexplained.append(m_steps.constLast());
        return false;
    }

    // The runs that reported a conflict no waiting company work explains.
    const QStringList &unexplainedConflicts() const { return m_unexplained; }

    // The edits that went without a word, by the rule above.
    QStringList silentlyLostEdits(const QHash<QString, test::CompanyValues> &onServer)
    {
        QStringList lost;
        for (qsizetype e = 0; e < m_edits.size(); ++e) {
            const Edit &edit = m_edits.at(e);
            if (!onServer.contains(edit.company) ||
                onServer.value(edit.company).value(QStringLiteral("phone")) == edit.phone)
                continue;
            bool superseded = false;
            for (qsizetype later = e + 1; later < m_edits.size(); ++later)
                superseded = superseded || m_edits.at(later).company == edit.company;
            if (superseded)
                continue;
            device(edit.device).use();
            if (device(edit.device).syncJournal().join(QLatin1Char('\n')).contains(edit.phone))
                continue;
            lost.append(QStringLiteral("%1 typed %2 into %3").arg(m_members[edit.device].email, edit.phone, edit.company));
        }
        return lost;
    }

    int conflictsOfLastRun(int i) { return device(i).lastSummary().conflicts; }

private:
    // The ids of the company rows pushed since the `from`-th request.
    QStringList companiesSent(qsizetype from) const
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
                if (event.value("table", std::string()) == "companies")
                    ids.append(QString::fromStdString(event.value("id", std::string())));
            }
        }
        return ids;
    }

    void log(int i, const QString &what) { m_steps.append(QStringLiteral("%1 %2").arg(m_members[i].email, what)); }

    void makeCompany(int i)
    {
        Member &member = m_members[i];
        const bool active = m_random.bounded(2) == 0;
        QString name;
        std::optional<QString> inn;
        switch (m_random.bounded(3)) {
        case 0:
            name = QStringLiteral(" ромашка ");
            break;
        case 1:
            name = QStringLiteral("ООО «Ромашка-Сервис»");
            inn = QStringLiteral("77-07 083 893");
            break;
        default:
            name = QStringLiteral("ИП Иванов %1-%2").arg(i).arg(++member.made);
            break;
        }
        log(i, QStringLiteral("makes \"%1\"%2%3")
                   .arg(name, inn ? QStringLiteral(" with the tax number") : QString(),
                        active ? QStringLiteral(", active") : QString()));
        member.touched.insert(device(i).makeCompany(name, inn, active));
        member.companyWorkWaits = true;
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
        if (!test::await(device.companies().byId(m_orgRow)))
            return;
        log(i, QStringLiteral("removes the organisation's company while signed out"));
        device.removeCompany(m_orgRow);
        m_members[i].touched.insert(m_orgRow);
    }

    void editCompany(int i)
    {
        const QList<CompanyProfile> companies = device(i).liveCompanies();
        if (companies.isEmpty())
            return;
        const CompanyProfile &company = companies.at(int(m_random.bounded(int(companies.size()))));
        const QString phone = QStringLiteral("+7 9%1").arg(m_random.bounded(1000000), 6, 10, QLatin1Char('0'));
        log(i, QStringLiteral("edits the phone of \"%1\" to %2").arg(company.name, phone));
        device(i).editPhone(company.id, phone);
        m_members[i].companyWorkWaits = true;
        m_members[i].touched.insert(company.id);
        m_edits.append({i, company.id, phone});
    }

    void makeActive(int i)
    {
        const QList<CompanyProfile> companies = device(i).liveCompanies();
        if (companies.isEmpty())
            return;
        const CompanyProfile &company = companies.at(int(m_random.bounded(int(companies.size()))));
        log(i, QStringLiteral("makes \"%1\" active").arg(company.name));
        device(i).makeActive(company.id);
    }

    void makeDocument(int i)
    {
        log(i, QStringLiteral("makes a document"));
        device(i).newDocument(m_random.bounded(2) ? DocumentType::DefectReport : DocumentType::WorkOrder);
    }

    QRandomGenerator m_random;
    test::TestSyncServer m_server;
    std::array<std::unique_ptr<CompanyDevice>, 3> m_devices{std::make_unique<CompanyDevice>(m_server.baseUrl()),
                                                          std::make_unique<CompanyDevice>(m_server.baseUrl()),
                                                          std::make_unique<CompanyDevice>(m_server.baseUrl())};
    std::array<Member, 3> m_members;
    QString m_adminToken;
    QString m_orgRow;
    QStringList m_steps;
    QStringList m_unexplained;
    struct Edit {
        int device = 0;
        QString company;
        QString phone;
    };
    QList<Edit> m_edits;
};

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
    // 108: an administrator's row made from the profile, removed while signed out and
    // restored, met a member's version on the server.
    for (const quint64 seed : {1u, 2u, 3u, 4u, 5u, 6u, 108u})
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
        if (QTest::currentTestFailed())
            qWarning().noquote() << "seed" << seed << "steps:\n  " + team.steps().join(QStringLiteral("\n  "));
    });

    for (int step = 0; step < stepCount; ++step)
        team.randomStep();
    // Each signs in and synchronises twice; the second round has nothing left to settle.
    for (int i = 0; i < 3; ++i)
        team.signIn(i);
    for (int i = 0; i < 3; ++i)
        team.sync(i);
    for (int i = 0; i < 3; ++i) {
        team.sync(i);
        QCOMPARE(team.conflictsOfLastRun(i), 0);
    }
    QVERIFY2(team.unexplainedConflicts().isEmpty(), qPrintable(team.unexplainedConflicts().join(QStringLiteral("; "))));

    const QHash<QString, test::CompanyValues> onServer = test::serverCompanyValues(team.baseUrl(), team.adminToken());
    QVERIFY(onServer.contains(team.orgRow()));
    const QStringList lost = team.silentlyLostEdits(onServer);
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral("; "))));
    for (int i = 0; i < 3; ++i) {
        CompanyDevice &device = team.device(i);
        device.use();
        QCOMPARE(device.companyValues(), onServer);
        QCOMPARE(device.boundRow(), std::optional<QString>(team.orgRow()));
        QCOMPARE(device.documentsWithoutTheirCompany(), QStringList());
        QCOMPARE(device.waiting(), 0);
    }
}

QTEST_MAIN(TestCompanyRowRandom)
#include "test_company_row_random.moc"
