// What a fold of a company into the organisation's row sets aside is written with the
// fold: each statement of a binding or a run on the development server fails in turn (a
// full disk, an I/O error), and after each either nothing of the fold happened or all of
// it did: the row with the copy's values, the note that names the value it did not take
// and the journal's entry.

#include "features/sync/application/organisation_company.h"
#include "support/company_devices.h"
#include "support/test_sync_server.h"

#include <QTest>

#include <sqlite3.h>

using namespace kelmor;
using test::CompanyDevice;

namespace {

const QString kAdminPhone = QStringLiteral("+7 111 111-11-11");
const QString kCopyPhone = QStringLiteral("+7 222 222-22-22");
const QString kCopyAddress = QStringLiteral("Казань, ул. Баумана, 1");
// Far more statements than a binding or a run takes until its fold commits.
constexpr int kMostStatements = 2000;

// What of the fold of `copy` into `row` the device holds.
struct FoldSeen {
    bool copyStands = false; // live, with the phone it was typed with
    bool copyGone = false;
    bool rowMerged = false; // the row took the copy's address
    bool noted = false;     // the note names the phone the row did not take
    bool journalled = false;

    bool nothing() const { return copyStands && !rowMerged && !noted && !journalled; }
    bool everything() const { return copyGone && rowMerged && noted && journalled; }
    QString text() const
    {
        return QStringLiteral("copy stands %1, gone %2, row merged %3, noted %4, journalled %5")
            .arg(copyStands)
            .arg(copyGone)
            .arg(rowMerged)
            .arg(noted)
            .arg(journalled);
    }
};

FoldSeen foldSeen(CompanyDevice &device, const QString &copy, const QString &row)
{
    device.app.statements->countOnly();
    FoldSeen seen = test::await(device.app.db.run([copy, row](SqlConnection &c) {
        FoldSeen s;
        const QVariant phone =
            c.scalar(QStringLiteral("SELECT phone FROM companies WHERE id = ? AND deleted_at IS NULL"), {copy});
        s.copyStands = phone.toString() == kCopyPhone;
        s.copyGone = !phone.isValid();
        s.rowMerged =
            c.scalar(QStringLiteral("SELECT address FROM companies WHERE id = ? AND deleted_at IS NULL"), {row})
                .toString() == kCopyAddress;
        s.journalled = c.scalar(QStringLiteral("SELECT COUNT(*) FROM error_logs WHERE category = 'sync' AND "
                                               "action = 'company_fold' AND instr(technical_message, ?) > 0"),
                                {kCopyPhone})
                           .toLongLong() == 1;
        return s;
    }));
    for (const JoinedCompany &joined : test::await(device.store().companiesJoined()))
        seen.noted = seen.noted || joined.setAside.contains(SetAsideValue{QStringLiteral("phone"), kCopyPhone});
    return seen;
}

} // namespace

class TestCompanyFoldFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void foldIsWholeOrAbsent_data();
    void foldIsWholeOrAbsent();
};

void TestCompanyFoldFaults::foldIsWholeOrAbsent_data()
{
    QTest::addColumn<bool>("atTheBinding");
    // The engineer's own company of the same tax number joins the row as the engineer joins.
    QTest::newRow("the binding") << true;
    // A copy made on the administrator's device folds before the run's push.
    QTest::newRow("a run") << false;
}

void TestCompanyFoldFaults::foldIsWholeOrAbsent()
{
    QFETCH(bool, atTheBinding);
    test::CompanyOnServer onServer;
    auto &[server, admin, engineer, adminToken] = onServer;
    const QString row = companyIdForServerCompany(
        test::await(SyncApiClient(server.baseUrl(), adminToken).accountInfo()).companies.first().orgId);
    admin.signIn(server.baseUrl(), test::kCompanyAdmin);
    admin.getReady();
    admin.editPhone(row, kAdminPhone);
    admin.sync();

    CompanyDevice &device = atTheBinding ? engineer : admin;
    device.use();
    CompanyProfileChanges changes;
    changes.inn = atTheBinding ? std::optional<QString>(test::kCompanyInn) : std::nullopt;
    changes.phone = kCopyPhone;
    changes.address = kCopyAddress;
    changes.makeActive = atTheBinding;
    const QString copy = test::await(device.companies().save(std::nullopt, QStringLiteral("ромашка"), changes));
    if (atTheBinding)
        test::joinByInvitation(engineer, server, test::kCompanyEngineer, adminToken);
    QVERIFY(foldSeen(device, copy, row).nothing());

    const int codes[] = {SQLITE_FULL, SQLITE_IOERR_WRITE};
    for (int nth = 1;; ++nth) {
        QVERIFY2(nth < kMostStatements, "the fold never ended");
        test::waitForDetachedTasks();
        device.app.statements->failNth(nth, codes[nth % 2]);
        try {
            if (atTheBinding)
                device.getReady();
            else
                device.sync();
        } catch (const std::exception &) {
            // A binding that fails says so; what it left is checked below.
        }
        const bool fired = device.app.statements->fired();
        const FoldSeen seen = foldSeen(device, copy, row);
        const QByteArray where = QStringLiteral("statement %1: ").arg(nth).toUtf8();
        QVERIFY2(seen.nothing() || seen.everything(), where + seen.text().toUtf8());
        if (seen.everything())
            break;
        QVERIFY2(fired, where + "the fold did not happen without a failure");
    }
}

QTEST_MAIN(TestCompanyFoldFaults)
#include "test_company_fold_faults.moc"
