/*
 * Checks what happens to local documents when the account, the company or the server's view of
 * ownership changes. The table-driven tests cover pure matching of tax numbers and names. The
 * others fill a fresh Fixture with rows in a chosen sync state, run DeviceOwner or
 * ForeignDocumentCleanup, and then count what is left. Two states matter throughout: a synced row
 * has dirty = 0 and no outbox entry, while unsent work is marked dirty or waits in sync_outbox.
 * Unsent work has to survive every path tested here, and a synced document may go because the
 * server can supply it again.
 */
#include "core/database/app_database.h"
#include "core/sync/change_recorder.h"
#include "features/sync/application/device_owner.h"
#include "features/sync/application/document_data_wipe.h"
#include "features/sync/application/foreign_document_cleanup.h"
#include "features/sync/application/sync_company_matcher.h"
#include "features/sync/application/sync_push_service.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_config_store.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"
#include "support/test_sync_server.h"

#include <QTest>

using namespace kelmor;
using devserver::ScriptedReply;

namespace {

const char *const kTime = "2025-03-01T10:00:00.000";

// Leaving out inn builds a company without a tax number, which is a different case from one whose
// number does not match.
CompanySummary company(const QString &orgId, const QString &name, std::optional<QString> inn = std::nullopt)
{
    CompanySummary summary;
    summary.orgId = orgId;
    summary.name = name;
    summary.inn = std::move(inn);
    return summary;
}

// Members are built in the order written and destroyed in reverse. store is initialised from db
// and credentials, so both must stay above it, and root stays first so that the data directory
// outlives the database. Each test, and each data row of a test, makes its own Fixture, so no rows
// carry over.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    InMemoryCredentialStore credentials;
    SyncConfigStore store{db, credentials};

    void exec(const QString &sql, const SqlParams &params = {})
    {
        // The lambda copies sql and params, so it does not depend on the caller's arguments while
        // the task runs. await holds the test until the statement is done, which keeps setup steps
        // in order.
        test::await(db.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
    }

    qint64 count(const QString &sql)
    {
        // The row is dereferenced unchecked, so the query must always yield one, as SELECT
        // COUNT(*) does even on an empty table. Only the first column is read, as a number.
        return test::await(db.run([sql](SqlConnection &c) { return c.queryOne(sql)->at(0).toLongLong(); }));
    }

    // A document as a pull leaves it: synchronised, nothing unsent.
    void addSyncedDocument(const QString &id)
    {
        // Writes the row directly, not through the change recorder, so nothing is queued in
        // sync_outbox. dirty = 0 together with a filled last_synced_at is what makes the document
        // count as synced.
        exec(QStringLiteral("INSERT INTO documents (id, document_type, document_number, status, language, created_at, "
                            "updated_at, dirty, last_synced_at) VALUES (?, 'defect_report', 'D', 'draft', 'ru', ?, ?, 0, ?)"),
             {id, kTime, kTime, kTime});
    }

    // A document written on this device through the change recorder, with one defect.
    void addLocalDocument(const QString &id)
    {
        // The insert and the recorder call share one transaction, so the document and its queue
        // entry are committed together or not at all. Each call leaves one outbox row, which the
        // tests below count.
        test::await(db.transaction([id](SqlConnection &c) {
            c.execute(QStringLiteral("INSERT INTO documents (id, document_type, document_number, status, language, "
                                     "created_at, updated_at) VALUES (?, 'defect_report', 'D', 'draft', 'ru', ?, ?)"),
                      {id, kTime, kTime});
            ChangeRecorder().markUpsert(c, QStringLiteral("documents"), id);
        }));
    }

    // A photograph with one annotation under a synchronised document.
    void addSyncedPhoto(const QString &documentId, const QString &photoId, int dirty = 0)
    {
        // dirty applies to the photo alone: the document above it and the annotation below it stay
        // at 0. That allows a document that looks synced by its own row but still has unsent work
        // underneath.
        exec(QStringLiteral("INSERT INTO document_photos (id, document_id, created_at, updated_at, dirty, last_synced_at) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
             {photoId, documentId, kTime, kTime, dirty, kTime});
        // The annotation's id is derived from the photo's, so photo p0 gets annotation p0-a, and a
        // test can look up either one by name.
        exec(QStringLiteral("INSERT INTO photo_annotations (id, photo_id, created_at, updated_at, dirty, last_synced_at) "
                            "VALUES (?, ?, ?, ?, 0, ?)"),
             {photoId + QStringLiteral("-a"), photoId, kTime, kTime, kTime});
    }
};

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once for every row of its
// _data partner, so the two names must stay paired.
class TestSyncOwnership : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void innNormalisation_data();
    void innNormalisation();
    void companyMatching_data();
    void companyMatching();
    void sameCompany_data();
    void sameCompany();
    void claimingTheDevice_data();
    void claimingTheDevice();
    void unsentWorkRefusesAnotherAccount();
    void membershipWipeKeepsUnsentWork();
    void purgeRemovesOnlySyncedForeignDocuments();
    void purgeIsOneTransaction();
    void purgeWaitsWhenTheServerCannotAnswer();
    void idsAreCutIntoPieces();
};

void TestSyncOwnership::innNormalisation_data()
{
    // QFETCH must name exactly the type given here, since Qt Test stops on a mismatch instead of
    // converting.
    QTest::addColumn<std::optional<QString>>("input");
    QTest::addColumn<std::optional<QString>>("expected");
    using Opt = std::optional<QString>;
    // Separators are dropped before the length is judged: 12-34 567 89-4 leaves the ten digits
    // 1234567894.
    QTest::newRow("dashes and blanks") << Opt(QStringLiteral("12-34 567 89-4")) << Opt(QStringLiteral("1234567894"));
    // Letters are dropped as well, leaving twelve digits, the other accepted length.
    QTest::newRow("twelve") << Opt(QStringLiteral("ИНН 123456789047")) << Opt(QStringLiteral("123456789047"));
    QTest::newRow("three digits") << Opt(QStringLiteral("123")) << Opt();
    // A length between the two accepted ones gives no number at all; it is not cut down to ten
    // digits.
    QTest::newRow("eleven digits") << Opt(QStringLiteral("12345678901")) << Opt();
    QTest::newRow("none") << Opt() << Opt();
}

void TestSyncOwnership::innNormalisation()
{
    QFETCH(std::optional<QString>, input);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(normalizeServerInn(input), expected);
}

void TestSyncOwnership::companyMatching_data()
{
    QTest::addColumn<QList<CompanySummary>>("companies");
    QTest::addColumn<std::optional<QString>>("inn");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("matched"); // "" for none

    using Opt = std::optional<QString>;
    // Company a carries a number written with a blank and a dash, company b has none and a padded
    // name. The rows below therefore need both sides cleaned before comparing.
    const QList<CompanySummary> two{company("a", "Alpha", QStringLiteral("7707 083-893")),
                                    company("b", "  Beta Service ", std::nullopt)};
    // The name Other fits neither company, so the match can come from the number alone: 7707
    // 083-893 and 7707083893 hold the same digits.
    QTest::newRow("inn differing in blanks and dashes") << two << Opt(QStringLiteral("7707083893")) << "Other" << "a";
    // Matches only if the names are trimmed and compared without regard to case.
    QTest::newRow("name in another case") << two << Opt() << "beta service" << "b";
    // No company holds this number, but b has none that could contradict it, so the name may
    // decide.
    QTest::newRow("a tax number against a company without one") << two << Opt(QStringLiteral("1234567894"))
                                                                  << "Beta Service" << "b";
    // Two different tax numbers are two companies, whatever their names.
    QTest::newRow("same name, another tax number") << two << Opt(QStringLiteral("1234567894")) << "ALPHA" << "";
    QTest::newRow("no match among two") << two << Opt() << "Gamma" << "";
    // The account's only company is no match of a profile that is another company.
    const QList<CompanySummary> one{company("only", "Solo", QStringLiteral("1234567894"))};
    QTest::newRow("no match, one company") << one << Opt(QStringLiteral("123456789047")) << "Gamma" << "";
    QTest::newRow("no companies") << QList<CompanySummary>() << Opt() << "Gamma" << "";
    // The tax number decides before a name that another company also carries.
    const QList<CompanySummary> namesakes{company("x", "Romashka", std::nullopt),
                                          company("y", "Romashka-Service", QStringLiteral("7707083893"))};
    // x carries exactly the profile's name and comes first in the list, yet y must win by its
    // number. A single pass that took the first match of either kind would return x.
    QTest::newRow("tax number before a namesake") << namesakes << Opt(QStringLiteral("7707083893")) << "Romashka"
                                                  << "y";
    // A typo of the tax number is no match, though the name is the same.
    QTest::newRow("eleven digits against ten") << namesakes << Opt(QStringLiteral("77070838931"))
                                               << "Romashka-Service" << "";
}

void TestSyncOwnership::companyMatching()
{
    QFETCH(QList<CompanySummary>, companies);
    QFETCH(std::optional<QString>, inn);
    QFETCH(QString, name);
    QFETCH(QString, matched);
    const auto match = matchServerCompany(companies, inn, name);
    // No match becomes a null QString, which compares equal to the empty string in the data rows.
    QCOMPARE(match ? match->orgId : QString(), matched);
}

void TestSyncOwnership::sameCompany_data()
{
    QTest::addColumn<std::optional<QString>>("innA");
    QTest::addColumn<QString>("nameA");
    QTest::addColumn<std::optional<QString>>("innB");
    QTest::addColumn<QString>("nameB");
    QTest::addColumn<bool>("same");

    using Opt = std::optional<QString>;
    // The names differ, but both numbers reduce to 7707083893, and equal digits are enough.
    QTest::newRow("one tax number, written apart") << Opt(QStringLiteral("77-07 083 893")) << "ООО Ромашка"
                                                   << Opt(QStringLiteral("7707083893")) << "Ромашка-Сервис" << true;
    QTest::newRow("two tax numbers, one name") << Opt(QStringLiteral("7707083893")) << "Ромашка"
                                               << Opt(QStringLiteral("1234567894")) << "Ромашка" << false;
    // With a number on one side only there is nothing to compare, so the names decide, trimmed and
    // without regard to case.
    QTest::newRow("one side without a tax number") << Opt(QStringLiteral("7707083893")) << " ромашка "
                                                   << Opt() << "Ромашка" << true;
    // Digits decide at any length: a short number, or a valid one against its typo, is
    // another company whatever the name.
    QTest::newRow("a short tax number against a valid one") << Opt(QStringLiteral("123")) << "Ромашка"
                                                            << Opt(QStringLiteral("7707083893")) << "РОМАШКА" << false;
    QTest::newRow("two nine-digit numbers, one name") << Opt(QStringLiteral("770708389")) << "Ромашка"
                                                      << Opt(QStringLiteral("770708388")) << "Ромашка" << false;
    QTest::newRow("a valid number and its eleven-digit typo") << Opt(QStringLiteral("7707083893")) << "Ромашка"
                                                              << Opt(QStringLiteral("77070838933")) << "Ромашка"
                                                              << false;
    // Nine digits are not a valid length, yet equal digits still make one company: 770-708 389 and
    // 770708389 agree after the separators go.
    QTest::newRow("one nine-digit number, written apart") << Opt(QStringLiteral("770-708 389")) << "ИП Иванов"
                                                          << Opt(QStringLiteral("770708389")) << "Иванов" << true;
    // Text without digits counts as no number, so this falls back to the names instead of being a
    // mismatch of numbers.
    QTest::newRow("a tax number without digits") << Opt(QStringLiteral("нет")) << "Ромашка"
                                                 << Opt(QStringLiteral("7707083893")) << "РОМАШКА" << true;
    QTest::newRow("other names") << Opt() << "Ромашка" << Opt() << "Лютик" << false;
    // Both names are empty once trimmed. Empty equals empty must not count as the same company, or
    // two unfilled profiles would be merged.
    QTest::newRow("blank names") << Opt() << "  " << Opt() << "" << false;
}

void TestSyncOwnership::sameCompany()
{
    QFETCH(std::optional<QString>, innA);
    QFETCH(QString, nameA);
    QFETCH(std::optional<QString>, innB);
    QFETCH(QString, nameB);
    QFETCH(bool, same);
    QCOMPARE(isSameCompany(innA, nameA, innB, nameB), same);
    // The answer must not depend on the order of the sides, so every row is checked both ways
    // round.
    QCOMPARE(isSameCompany(innB, nameB, innA, nameA), same);
}

void TestSyncOwnership::claimingTheDevice_data()
{
    QTest::addColumn<QString>("previousOwner"); // "" for none
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("removed");

    // With no owner recorded there is nobody else the documents could belong to, so claiming only
    // stores the email.
    QTest::newRow("first sign-in keeps the documents") << "" << "New@Example.ru" << 0;
    QTest::newRow("the owner again") << "eng@example.ru" << "  ENG@example.ru " << 0;
    // The expected 2 counts documents; the photo and annotation removed along with them are not
    // added.
    QTest::newRow("another account") << "eng@example.ru" << "other@example.ru" << 2;
}

void TestSyncOwnership::claimingTheDevice()
{
    QFETCH(QString, previousOwner);
    QFETCH(QString, email);
    QFETCH(int, removed);
    Fixture f;
    // For the first sign-in the setting stays unwritten, which is not the same as storing an empty
    // owner.
    if (!previousOwner.isEmpty())
        test::await(f.store.writeSetting(QString::fromLatin1(DeviceOwner::kOwnerKey), previousOwner));
    f.addSyncedDocument(QStringLiteral("d1"));
    f.addSyncedDocument(QStringLiteral("d2"));
    f.addSyncedPhoto(QStringLiteral("d1"), QStringLiteral("p1"));
    // A client is not part of a document, so it must remain in all three cases, including the one
    // that removes the documents.
    f.exec(QStringLiteral("INSERT INTO clients (id, name, created_at, updated_at) VALUES ('c', 'Client', ?, ?)"), {kTime, kTime});
    // Any value other than 0 will do; it lets the end of the test tell a reset cursor from an
    // untouched one.
    test::await(f.store.setCursor(77));

    DeviceOwner owner(f.db, f.store);
    QCOMPARE(test::await(owner.claimFor(email)), removed);
    QCOMPARE(test::await(owner.owner()), std::optional<QString>(email.trimmed().toLower()));
    const qint64 documentsLeft = removed ? 0 : 2;
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documentsLeft);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM document_photos")), removed ? 0 : 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM photo_annotations")), removed ? 0 : 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM clients")), 1);
    // After a wipe the cursor must return to 0, so that the next pull starts from the beginning.
    // Left at 77, the new account would miss earlier changes.
    QCOMPARE(test::await(f.store.cursor()), removed ? 0 : 77);
}

void TestSyncOwnership::unsentWorkRefusesAnotherAccount()
{
    Fixture f;
    test::await(f.store.writeSetting(QString::fromLatin1(DeviceOwner::kOwnerKey), QStringLiteral("eng@example.ru")));
    // Three recorded documents give three outbox rows, the number the exception reports below.
    for (const char *id : {"a", "b", "c"})
        f.addLocalDocument(QString::fromLatin1(id));
    test::await(f.store.setCursor(5));

    DeviceOwner owner(f.db, f.store);
    try {
        test::await(owner.claimFor(QStringLiteral("other@example.ru")));
        // Reached only if claimFor returns normally; QFAIL then ends the test, so the checks after
        // the try block run only after a refusal.
        QFAIL("claimFor did not refuse");
    } catch (const DeviceHasUnsentWork &error) {
        QCOMPARE(error.count(), 3);
        QCOMPARE(error.owner(), QStringLiteral("eng@example.ru"));
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Device holds 3 unsent rows of another account"));
    }
    // The refusal must come before any change: owner, documents, queue and cursor all keep the
    // values set above.
    QCOMPARE(test::await(owner.owner()), std::optional<QString>(QStringLiteral("eng@example.ru")));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents")), 3);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox")), 3);
    QCOMPARE(test::await(f.store.cursor()), 5);
}

void TestSyncOwnership::membershipWipeKeepsUnsentWork()
{
    Fixture f;
    f.addSyncedDocument(QStringLiteral("clean"));
    f.addSyncedPhoto(QStringLiteral("clean"), QStringLiteral("p-clean"));
    f.addSyncedDocument(QStringLiteral("dirty-child"));
    // The document row itself is clean and only its photo is dirty, so a check of documents.dirty
    // alone would delete unsent work.
    f.addSyncedPhoto(QStringLiteral("dirty-child"), QStringLiteral("p-dirty"), 1);
    f.addLocalDocument(QStringLiteral("never-sent"));
    test::await(f.store.setCursor(9));

    DeviceOwner owner(f.db, f.store);
    const MembershipWipeResult result = test::await(owner.clearSyncedWorkKeepingUnsent());
    // Only the document clean goes. kept counts the two documents retained, dirty-child because of
    // its photo and never-sent because of its own queued change.
    QCOMPARE(result.removed, 1);
    QCOMPARE(result.kept, 2);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE id = 'clean'")), 0);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM document_photos WHERE id = 'p-clean'")), 0);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents")), 2);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM document_photos WHERE id = 'p-dirty'")), 1);
    // The one entry left belongs to never-sent; the dirty photo was inserted without the recorder
    // and so never had one.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox")), 1);
    // The cursor goes back to 0 even though two documents stayed, so a later pull can bring back
    // what was removed.
    QCOMPARE(test::await(f.store.cursor()), 0);
}

void TestSyncOwnership::purgeRemovesOnlySyncedForeignDocuments()
{
    Fixture f;
    test::TestSyncServer server;
    const QString token = server.createCompanyAccount(QStringLiteral("eng@example.ru"), QStringLiteral("password-1"),
                                                      QStringLiteral("Acme"));
    const SyncApiClient client(server.baseUrl(), token);
    // The record that the cleanup is done is kept per user, so the id must be set before the
    // cleanup runs.
    test::await(f.store.setUserId(QStringLiteral("user-1")));

    // One document of the user's company, pushed from here and so on the server.
    f.addLocalDocument(QStringLiteral("owned"));
    SyncPushService push(f.db, client);
    // Pushing puts the document on the server and clears its dirty mark. From then on only the
    // server's list of ids sets it apart from the foreign ones.
    QCOMPARE(test::await(push.pushPending()).pushed, 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE id = 'owned' AND dirty = 0")), 1);

    // 450 ids need three pieces of 200, 200 and 50, so the deletion has to work beyond the first
    // piece. The server knows none of them.
    for (int i = 0; i < 450; ++i)
        f.addSyncedDocument(QStringLiteral("foreign-%1").arg(i));
    f.addSyncedPhoto(QStringLiteral("foreign-0"), QStringLiteral("p0"));
    f.addSyncedDocument(QStringLiteral("foreign-dirty"));
    // Foreign to the server but edited here, so it must stay, as must the next document, whose
    // only unsent part is a photo.
    f.exec(QStringLiteral("UPDATE documents SET dirty = 1 WHERE id = 'foreign-dirty'"));
    f.addSyncedDocument(QStringLiteral("foreign-dirty-photo"));
    f.addSyncedPhoto(QStringLiteral("foreign-dirty-photo"), QStringLiteral("p1"), 1);
    f.addLocalDocument(QStringLiteral("never-synced"));

    ForeignDocumentCleanup cleanup(f.db, f.store);
    QVERIFY(!test::await(cleanup.alreadyDone()));
    // The result counts documents, not the photo and annotation removed with foreign-0.
    QCOMPARE(test::await(cleanup.run(client)), std::optional<int>(450));
    // The total and the list of names together prove that these four remain and nothing else.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents")), 4);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE id IN "
                                    "('owned', 'foreign-dirty', 'foreign-dirty-photo', 'never-synced')")),
             4);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM document_photos WHERE id = 'p0'")), 0);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM photo_annotations WHERE id = 'p0-a'")), 0);
    QVERIFY(test::await(cleanup.alreadyDone()));
    QCOMPARE(test::await(f.store.readFlag(QStringLiteral("foreign_documents_cleaned:user-1"))), std::optional<bool>(true));

    // Never again for this user, not even a question to the server.
    server.clearRequests();
    f.addSyncedDocument(QStringLiteral("later"));
    // nullopt means that no cleanup took place, unlike 0, which would mean that one ran and found
    // nothing. The document later stays, although the server does not know it.
    QCOMPARE(test::await(cleanup.run(client)), std::nullopt);
    QVERIFY(server.requests().isEmpty());
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE id = 'later'")), 1);
}

void TestSyncOwnership::purgeIsOneTransaction()
{
    Fixture f;
    test::TestSyncServer server;
    const SyncApiClient client(server.baseUrl(), server.createCompanyAccount(QStringLiteral("eng@example.ru"),
                                                                              QStringLiteral("password-1"),
                                                                              QStringLiteral("Acme")));
    // Padding to three digits makes text order equal number order, so f449 is last either way and
    // falls into the third piece.
    for (int i = 0; i < 450; ++i)
        f.addSyncedDocument(QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0')));
    // The last piece fails after the first two were deleted.
    f.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON documents WHEN old.id = 'f449' "
                          "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));

    ForeignDocumentCleanup cleanup(f.db, f.store);
    QVERIFY_THROWS_EXCEPTION(std::exception, test::await(cleanup.run(client)));
    // RAISE(ABORT) undoes only the failing statement. The 400 documents deleted before it come
    // back only if all pieces share one transaction that is rolled back.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents")), 450);
    // The done mark must not outlive the rollback, or the cleanup would never be tried again.
    QVERIFY(!test::await(cleanup.alreadyDone()));
    // This test sets no user id, and without one the mark is stored under the name anonymous.
    QCOMPARE(ForeignDocumentCleanup::doneKeyFor(std::nullopt), QStringLiteral("foreign_documents_cleaned:anonymous"));
}

void TestSyncOwnership::purgeWaitsWhenTheServerCannotAnswer()
{
    Fixture f;
    test::TestSyncServer server;
    const SyncApiClient client(server.baseUrl(), server.createCompanyAccount(QStringLiteral("eng@example.ru"),
                                                                              QStringLiteral("password-1"),
                                                                              QStringLiteral("Acme")));
    f.addSyncedDocument(QStringLiteral("f"));
    ScriptedReply failure;
    failure.status = 503;
    server.script("GET", QStringLiteral("/sync/owned-document-ids"), failure);

    ForeignDocumentCleanup cleanup(f.db, f.store);
    // A server failure is reported as nullopt, not thrown. Without the list of owned ids nothing
    // can be called foreign, so nothing is deleted or marked done.
    QCOMPARE(test::await(cleanup.run(client)), std::nullopt);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents")), 1);
    QVERIFY(!test::await(cleanup.alreadyDone()));
    // The second run gets a real answer. The account owns no documents on the server, so f is
    // foreign and is removed.
    QCOMPARE(test::await(cleanup.run(client)), std::optional<int>(1));
}

void TestSyncOwnership::idsAreCutIntoPieces()
{
    QStringList ids;
    for (int i = 0; i < 450; ++i)
        ids.append(QString::number(i));
    const QList<QStringList> pieces = idChunks(ids);
    QCOMPARE(pieces.size(), 3);
    QCOMPARE(pieces.at(0).size(), 200);
    QCOMPARE(pieces.at(1).size(), 200);
    QCOMPARE(pieces.at(2).size(), 50);
    // The last id of the last piece being 449 shows that the order is kept and the short remainder
    // is not lost.
    QCOMPARE(pieces.at(2).last(), QStringLiteral("449"));
    // Annotations refer to photos and photos to documents, so deletion has to start with the
    // deepest table and end with documents.
    QCOMPARE(documentTablesDeepestFirst().first(), QStringLiteral("photo_annotations"));
    QCOMPARE(documentTablesDeepestFirst().last(), QStringLiteral("documents"));
    // A table added to the document family changes this count and also needs its place in the
    // order, before the table it refers to.
    QCOMPARE(documentTablesDeepestFirst().size(), 11);
}

// Runs the tests on a QCoreApplication, which gives an event loop without a display. The moc file
// is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSyncOwnership)
#include "test_sync_ownership.moc"
