/*
 * Checks when DocumentCreationService::create hands back an existing draft instead of making a new
 * document, and what it fills in on the documents it makes. A test builds a Fixture, calls create
 * through the device's service and compares the returned ids: an equal id means the draft was
 * reused. Between two calls the tests change one thing, through a repository or by raw SQL, so
 * that a difference in the outcome can be put down to that change. Stored columns are read
 * straight from the documents table rather than through the repository.
 */
#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/settings/setting_keys.h"
#include "core/settings/settings_table.h"
#include "core/sync/bound_company.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/directories/data/directory_repository.h"
#include "features/documents/application/document_creation_service.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/work_order_repository.h"
#include "features/sync/peer/peer_repository.h"
#include "support/await_task.h"
#include "support/stepping_clock.h"
#include "support/temp_data_root.h"

#include <QTest>

using namespace kelmor;

namespace {

// Sits in a base of its own because C++ builds bases in the order they are listed. Fixture lists
// this one before Device, so the data root exists before the database object is built and is
// destroyed after it. As a plain member of Fixture it would be built after Device, too late.
struct DataRoot {
    test::TempDataRoot root;
};

// One device's database with the services that make its documents.
struct Device {
    // The order of these members matters: each is built from ones above it, and the service at the
    // end takes all four repositories. Destruction runs the other way, so the database goes last.
    // A new repository belongs below db and above service.
    AppDatabase db;
    DocumentRepository documents{db};
    WorkOrderRepository workOrders{db, documents};
    CompanyProfileRepository companies{db};
    DirectoryRepository directories{db};
    DocumentCreationService service{documents, companies, workOrders, directories};

    // Fixture takes the default options. The test that adds a colleague's device passes another
    // database file, so that the two devices hold separate rows.
    explicit Device(AppDatabase::Options options = {}) : db(std::move(options)) {}
};

// This device, in a data root of its own.
struct Fixture : DataRoot, Device {

    // Returns a QVariant rather than text so that the tests can tell an unset column, which they
    // expect as an invalid QVariant, from an empty one.
    QVariant column(const QString &id, const QString &column)
    {
        // The column name is put into the SQL text because a placeholder can stand for a value but
        // not for an identifier. Pass only names written in the tests; the id is still bound as a
        // parameter.
        const QString sql = QStringLiteral("SELECT %1 FROM documents WHERE id = ?").arg(column);
        return test::await(db.run([sql, id](SqlConnection &c) { return c.scalar(sql, {id}); }));
    }
    // Some tests pass an UPDATE without a WHERE, which changes every row of the table. They rely
    // on having made a single company or draft by that point, so adding another beforehand would
    // change what they check.
    void exec(const QString &sql, const SqlParams &params = {})
    {
        test::await(db.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
    }
    // An active company with a primary employee; returns the company id.
    QString activeCompanyWithEmployee()
    {
        // The company has to be saved first, since the employee row carries its id. Passing
        // nullopt as the id asks for a new row, and the id it got comes back from save.
        const QString companyId = test::await(companies.save(std::nullopt, "Service Ltd", {.makeActive = true}));
        test::await(directories.save("employees", ColumnMap{{"company_id", companyId},
                                                            {"full_name", "Ivan Petrov"},
                                                            {"position", "Mechanic"},
                                                            {"phone", "+7 900 000 00 00"},
                                                            {"email", "ivan@example.com"},
                                                            {"is_primary", true}}));
        return companyId;
    }
};

// The columns taken from the primary employee. Tests walk the whole list to show that none of them
// is set, so a column newly prefilled belongs here too.
const QStringList kEmployeeColumns{"employee_id", "employee_name", "employee_position", "employee_phone",
                                   "employee_email"};
// The service mechanic's columns, which a work order gets from the same employee and an inspection
// act leaves unset. The list has no email, unlike the employee's.
const QStringList kMechanicColumns{"work_order_service_mechanic_id", "work_order_service_mechanic_name",
                                   "work_order_service_mechanic_position", "work_order_service_mechanic_phone"};

} // namespace

// QTest runs each private slot as a test. A slot ending in _data supplies rows to the slot of the
// same name without the suffix, which then runs once for each row, with a new Fixture each time.
class TestDocumentCreationService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test and again before each data row. Creation and edit times
    // are compared in these tests, and on a real clock an edit could fall in the same millisecond
    // as the creation.
    void init() { test::startSteppingClock(); }
    // Runs after a failed test as well, so the clock override does not carry over into the next
    // one.
    void cleanup() { clearClockOverride(); }

    void untouchedDraftIsReused();
    void workOrderFamilyIsNeverReused_data();
    void workOrderFamilyIsNeverReused();
    void demoDraftIsNeverReused();
    void draftIsReusedOnlyWhereANewOneWouldGo_data();
    void draftIsReusedOnlyWhereANewOneWouldGo();
    void draftReceivedByTheLocalExchangeIsNeverReused_data();
    void draftReceivedByTheLocalExchangeIsNeverReused();
    void withoutCompanyNothingIsPrefilled();
    void primaryEmployeeOfActiveCompanyIsPrefilled();
    void derivedDocumentCopiesTheParties();
    void missingSourceSetsNoParent();
};

void TestDocumentCreationService::untouchedDraftIsReused()
{
    Fixture f;
    const QString first = test::await(f.service.create(DocumentType::DefectReport));
    // Nothing happened between the two calls, so the second must return the id of the first and
    // not add a second empty draft.
    QCOMPARE(test::await(f.service.create(DocumentType::DefectReport)), first);
    // Another type is not handed the draft.
    QVERIFY(test::await(f.service.create(DocumentType::InspectionAct)) != first);
    // Once edited it is no longer reusable.
    test::await(f.documents.autosave(first, ColumnMap{{"conclusion", "ok"}}));
    // One saved field is enough to make the draft the user's work: handing it out again as a new
    // document would show the old conclusion in it.
    QVERIFY(test::await(f.service.create(DocumentType::DefectReport)) != first);
}

void TestDocumentCreationService::workOrderFamilyIsNeverReused_data()
{
    QTest::addColumn<DocumentType>("type");
    QTest::newRow("work order") << DocumentType::WorkOrder;
    QTest::newRow("work completion act") << DocumentType::WorkCompletionAct;
}

void TestDocumentCreationService::workOrderFamilyIsNeverReused()
{
    QFETCH(DocumentType, type);
    Fixture f;
    const QString first = test::await(f.service.create(type));
    // The cost lines' touch may fall in the millisecond of the creation: the document then
    // looks untouched, and is still no draft to reuse.
    test::await(f.db.run([first](SqlConnection &c) {
        // With equal times, the times can no longer tell this document from an untouched draft, so
        // the refusal to reuse it has to rest on its type.
        c.execute(QStringLiteral("UPDATE documents SET updated_at = created_at WHERE id = ?"), {first});
    }));
    const QString second = test::await(f.service.create(type));
    QVERIFY(first != second);
    // Counted after both calls: had the second call added its lines to the first document, this
    // one would have 8 and the other none.
    QCOMPARE(test::await(f.workOrders.costLines(first)).size(), 4);
    QCOMPARE(test::await(f.workOrders.costLines(second)).size(), 4);
}

void TestDocumentCreationService::demoDraftIsNeverReused()
{
    Fixture f;
    const QString demo = test::await(f.service.create(DocumentType::DefectReport));
    // Sets the flag and leaves the times as they were, so the document differs from a reusable
    // draft by the flag alone.
    f.exec("UPDATE documents SET is_demo = 1 WHERE id = ?", {demo});
    const QString created = test::await(f.service.create(DocumentType::DefectReport));
    QVERIFY(created != demo);
    // The mark must not spread to the new document, or that one would be passed over as well and
    // each further call would add another draft.
    QCOMPARE(f.column(created, "is_demo").toLongLong(), 0);
    // The user's own untouched draft is still reused afterwards.
    QCOMPARE(test::await(f.service.create(DocumentType::DefectReport)), created);
}

void TestDocumentCreationService::draftIsReusedOnlyWhereANewOneWouldGo_data()
{
    QTest::addColumn<QString>("change"); // what happens between the draft and the next new document
    QTest::addColumn<bool>("reused");
    // An empty change matches none of the branches in the test, so the two create calls follow
    // each other directly. This is the baseline for the other rows.
    QTest::newRow("nothing") << "" << true;
    // The draft names the first company while a new document would name the second, so handing out
    // the draft would put the document under the wrong company.
    QTest::newRow("another company made active") << "another company" << false;
    // Here the draft has no company at all, and a new one would have the company just made. A
    // draft without a company is not a match for whichever company comes later.
    QTest::newRow("a company made while there was none") << "first company" << false;
    // A company that became another row (a fold, a re-key) is that row.
    QTest::newRow("its company became the row in use") << "company moved" << true;
    QTest::newRow("the device works for another organisation") << "other organisation" << false;
    // Signed out, the device works for none: a new draft of the company would wait for the
    // company's organisation just as the draft does.
    QTest::newRow("signed out, of the company's organisation") << "signed out" << true;
}

// Runs in three steps: set up the company and organisation and make a draft, apply the change
// named by the row, then create again. A misspelt change would match no branch and act like
// "nothing", so the strings here must stay equal to those in the data rows.
void TestDocumentCreationService::draftIsReusedOnlyWhereANewOneWouldGo()
{
    QFETCH(QString, change);
    QFETCH(bool, reused);
    Fixture f;
    const auto setting = [&f](const char *key, const QString &value) {
        test::await(f.db.run([key, value](SqlConnection &c) { writeSettingIn(c, QString::fromLatin1(key), value); }));
    };
    // The company the draft is expected to name. It stays empty for the "first company" row, the
    // one case where the draft is made with no company present.
    std::optional<QString> company;
    if (change != QLatin1String("first company"))
        company = f.activeCompanyWithEmployee();
    if (change == QLatin1String("signed out") || change == QLatin1String("other organisation")) {
        // Must be in place before the draft is made: device and company then belong to the same
        // organisation, and the branches below take it from there.
        setting(setting_keys::kSyncOrgId, QStringLiteral("org-a"));
        f.exec("UPDATE companies SET org_id = 'org-a'");
    }
    const QString draft = test::await(f.service.create(DocumentType::DefectReport));
    // Confirms the starting point before anything is changed. Without a company the expected value
    // is an invalid QVariant, meaning the column is unset.
    QCOMPARE(f.column(draft, "company_id"), company ? QVariant(*company) : QVariant());

    // The company a new draft should name after the change. Branches that make another company
    // active replace it; the organisation cases leave it as it was.
    std::optional<QString> inUse = company;
    if (change == QLatin1String("another company") || change == QLatin1String("first company")) {
        inUse = test::await(f.companies.save(std::nullopt, "Other Ltd", {.makeActive = true}));
    } else if (change == QLatin1String("company moved")) {
        // The draft still names the company that went, as a row of another organisation
        // keeps it.
        inUse = test::await(f.companies.save(std::nullopt, "Row Ltd", {.makeActive = true}));
        // Plain copies, so that the lambda captures two strings by value instead of reaching into
        // the optionals.
        const QString from = *company;
        const QString to = *inUse;
        // As a fold leaves it: the company that went is deleted here, and names its row.
        test::await(f.db.run([from, to](SqlConnection &c) {
            recordCompanyMoveIn(c, from, to);
            c.execute(QStringLiteral("UPDATE companies SET deleted_at = updated_at WHERE id = ?"), {from});
        }));
    } else if (change == QLatin1String("other organisation")) {
        // Sent while the device worked for the company's organisation, which stamped it.
        f.exec("UPDATE documents SET org_id = 'org-a'");
        // The company is still the active one and still named by the draft, so the company cannot
        // explain the refusal. What differs is the organisation: the draft carries org-a and the
        // device now works for org-b.
        f.exec("UPDATE companies SET org_id = NULL");
        setting(setting_keys::kSyncOrgId, QStringLiteral("org-b"));
    } else if (change == QLatin1String("signed out")) {
        // The draft and its company both keep org-a, and the device's own organisation setting is
        // removed altogether rather than set to another value.
        f.exec("UPDATE documents SET org_id = 'org-a'");
        test::await(
            f.db.run([](SqlConnection &c) { deleteSettingIn(c, QString::fromLatin1(setting_keys::kSyncOrgId)); }));
    }

    const QString next = test::await(f.service.create(DocumentType::DefectReport));
    QCOMPARE(next == draft, reused);
    if (!reused) {
        // The new draft is of the company in use, and the one handed out from now on.
        QCOMPARE(f.column(next, "company_id"), inUse ? QVariant(*inUse) : QVariant());
        // The refused draft is still in the table, so this also shows that it does not hide the
        // new one from the search.
        QCOMPARE(test::await(f.service.create(DocumentType::DefectReport)), next);
    }
}

void TestDocumentCreationService::draftReceivedByTheLocalExchangeIsNeverReused_data()
{
    QTest::addColumn<QString>("colleague"); // the user signed in on the colleague's device; empty: none
    // Made signed out, the draft names no author: it is still the colleague's.
    QTest::newRow("made signed out") << QString();
    QTest::newRow("made signed in") << QStringLiteral("colleague");
}

void TestDocumentCreationService::draftReceivedByTheLocalExchangeIsNeverReused()
{
    QFETCH(QString, colleague);
    Fixture f;
    // The colleague's database is a second file in the same data root. Being declared after f,
    // this device is destroyed before the root is.
    Device theirs(AppDatabase::Options{f.root.filePath(QStringLiteral("colleague.sqlite")), {}});
    if (!colleague.isEmpty()) {
        // Has to be written before the draft is made, because the user id is taken over as the
        // draft's author at creation. In the signed-out row the setting is left unwritten.
        test::await(theirs.db.run([colleague](SqlConnection &c) {
            writeSettingIn(c, QString::fromLatin1(setting_keys::kSyncUserId), colleague);
        }));
    }
    const QString draft = test::await(theirs.service.create(DocumentType::DefectReport));

    // Every row of the colleague's device, as the exchange carries it here.
    PeerRepository from(theirs.db);
    PeerRepository here(f.db);
    QList<PeerKey> keys;
    // The manifest gives the keys of the rows, rowsFor fetches the rows for those keys, and
    // applyRows writes them here. Taking all keys brings over whatever the draft depends on along
    // with the draft itself.
    const PeerManifest manifest = test::await(from.manifest());
    for (auto it = manifest.rows.cbegin(); it != manifest.rows.cend(); ++it)
        keys.append(PeerKey::parse(it.key()));
    test::await(here.applyRows(test::await(from.rowsFor(keys))));
    // Checks that the draft arrived looking untouched. If the exchange had changed its times, the
    // refusal below would prove nothing about where the draft came from.
    QCOMPARE(f.column(draft, "updated_at"), f.column(draft, "created_at"));
    // In the signed-out row the author is unset, so the author column cannot be what tells a
    // colleague's draft from one's own there.
    QCOMPARE(f.column(draft, "created_by_user_id"), colleague.isEmpty() ? QVariant() : QVariant(colleague));

    const QString mine = test::await(f.service.create(DocumentType::DefectReport));
    QVERIFY(mine != draft);
    // This device's own draft is still reused while the received one lies beside it.
    QCOMPARE(test::await(f.service.create(DocumentType::DefectReport)), mine);
}

void TestDocumentCreationService::withoutCompanyNothingIsPrefilled()
{
    Fixture f;
    // A work order is used because it is the type that would get both the employee and the
    // mechanic columns.
    const QString id = test::await(f.service.create(DocumentType::WorkOrder));
    QVERIFY(!f.column(id, "company_id").isValid());
    for (const QString &column : kEmployeeColumns + kMechanicColumns)
        QVERIFY2(!f.column(id, column).isValid(), qPrintable(column));
    QVERIFY(!f.column(id, "parent_document_id").isValid());
}

void TestDocumentCreationService::primaryEmployeeOfActiveCompanyIsPrefilled()
{
    Fixture f;
    const QString companyId = f.activeCompanyWithEmployee();
    // Reads the id back through the repository, since activeCompanyWithEmployee returns only the
    // company's. The result is dereferenced unchecked, which relies on that helper having saved a
    // primary employee.
    const QString employeeId = test::await(f.directories.primaryEmployee(companyId))->id;

    const QString workOrder = test::await(f.service.create(DocumentType::WorkOrder));
    QCOMPARE(f.column(workOrder, "company_id").toString(), companyId);
    QCOMPARE(f.column(workOrder, "employee_id").toString(), employeeId);
    QCOMPARE(f.column(workOrder, "employee_name").toString(), QStringLiteral("Ivan Petrov"));
    QCOMPARE(f.column(workOrder, "employee_position").toString(), QStringLiteral("Mechanic"));
    QCOMPARE(f.column(workOrder, "employee_phone").toString(), QStringLiteral("+7 900 000 00 00"));
    QCOMPARE(f.column(workOrder, "employee_email").toString(), QStringLiteral("ivan@example.com"));
    // The same employee fills a second set of columns on a work order, id included, so both sets
    // must name the same row.
    QCOMPARE(f.column(workOrder, "work_order_service_mechanic_id").toString(), employeeId);
    QCOMPARE(f.column(workOrder, "work_order_service_mechanic_name").toString(), QStringLiteral("Ivan Petrov"));
    QCOMPARE(f.column(workOrder, "work_order_service_mechanic_position").toString(), QStringLiteral("Mechanic"));
    QCOMPARE(f.column(workOrder, "work_order_service_mechanic_phone").toString(), QStringLiteral("+7 900 000 00 00"));

    const QString act = test::await(f.service.create(DocumentType::InspectionAct));
    QCOMPARE(f.column(act, "employee_name").toString(), QStringLiteral("Ivan Petrov"));
    // Ensures that the mechanic columns depend on the type: the act has the same company and
    // employee and still leaves them unset.
    for (const QString &column : kMechanicColumns)
        QVERIFY2(!f.column(act, column).isValid(), qPrintable(column));
}

void TestDocumentCreationService::derivedDocumentCopiesTheParties()
{
    Fixture f;
    const QString activeCompany = f.activeCompanyWithEmployee();
    const QString source = test::await(f.service.create(DocumentType::DefectReport));
    // The test saves no rows under these ids, so finding them in the derived document shows that
    // they are copied as they stand. The repair object, the conclusion and the other employee name
    // are set as values that must not come across.
    test::await(f.documents.autosave(source, ColumnMap{{"company_id", "source-company"},
                                                       {"client_id", "client-1"},
                                                       {"equipment_id", "equipment-1"},
                                                       {"responsible_id", "responsible-1"},
                                                       {"responsible_person_name", "Sidorov"},
                                                       {"responsible_person_position", "Chief"},
                                                       {"responsible_person_phone", "123"},
                                                       {"responsible_person_comment", "note"},
                                                       {"repair_object_type", "gearbox"},
                                                       {"repair_object_name", "Box"},
                                                       {"conclusion", "Broken"},
                                                       {"employee_name", "Someone else"}}));
    const QString derived = test::await(f.service.create(DocumentType::WorkOrder, source));
    QVERIFY(derived != source);
    QCOMPARE(f.column(derived, "parent_document_id").toString(), source);
    QCOMPARE(f.column(derived, "client_id").toString(), QStringLiteral("client-1"));
    QCOMPARE(f.column(derived, "equipment_id").toString(), QStringLiteral("equipment-1"));
    QCOMPARE(f.column(derived, "responsible_id").toString(), QStringLiteral("responsible-1"));
    QCOMPARE(f.column(derived, "responsible_person_name").toString(), QStringLiteral("Sidorov"));
    QCOMPARE(f.column(derived, "responsible_person_position").toString(), QStringLiteral("Chief"));
    QCOMPARE(f.column(derived, "responsible_person_comment").toString(), QStringLiteral("note"));
    // The source never had an email, and the copy must keep it unset rather than turn it into an
    // empty text.
    QVERIFY(!f.column(derived, "responsible_person_email").isValid());
    // The company comes from the source, the employee from the active company.
    QCOMPARE(f.column(derived, "company_id").toString(), QStringLiteral("source-company"));
    QCOMPARE(f.column(derived, "employee_name").toString(), QStringLiteral("Ivan Petrov"));
    QVERIFY(!activeCompany.isEmpty());
    // What was found on the repair object belongs to the source report; the new document shares
    // its parties but starts without its findings.
    for (const char *column : {"repair_object_type", "repair_object_name", "conclusion"})
        QVERIFY2(!f.column(derived, column).isValid(), column);
    QCOMPARE(test::await(f.workOrders.costLines(derived)).size(), 4);

    // A derived defect report is new even while an untouched defect report draft exists.
    const QString draft = test::await(f.service.create(DocumentType::DefectReport));
    // Passing a source must win over reuse: returning the untouched draft would lose both the link
    // to the parent and the copied parties.
    const QString derivedReport = test::await(f.service.create(DocumentType::DefectReport, source));
    QVERIFY(derivedReport != draft);
    QCOMPARE(f.column(derivedReport, "parent_document_id").toString(), source);
}

void TestDocumentCreationService::missingSourceSetsNoParent()
{
    Fixture f;
    const QString companyId = f.activeCompanyWithEmployee();
    const QString source = test::await(f.service.create(DocumentType::DefectReport));
    // Gives the source a client, so that the check for an unset client_id below can fail if
    // anything is still read from the deleted document.
    test::await(f.documents.autosave(source, ColumnMap{{"client_id", "client-1"}}));
    test::await(f.documents.deleteDocument(source));
    const QString derived = test::await(f.service.create(DocumentType::InspectionAct, source));
    QVERIFY(!f.column(derived, "parent_document_id").isValid());
    QVERIFY(!f.column(derived, "client_id").isValid());
    // With nothing to copy from, the company comes from the active company, as it does for a
    // document created without a source.
    QCOMPARE(f.column(derived, "company_id").toString(), companyId);
}

// Supplies a main with a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in a .cpp and its generated code needs to
// see that definition.
QTEST_GUILESS_MAIN(TestDocumentCreationService)
#include "test_document_creation_service.moc"
