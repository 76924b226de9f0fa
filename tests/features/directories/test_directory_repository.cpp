/*
 * Checks the directory repository against a real database in a temporary folder: what a save, an
 * edit and a delete leave in the row and in the sync outbox, how rows are titled and ordered, and
 * which rows a scope lets through. Each test builds its own Fixture, puts rows in either through
 * the repository or with plain SQL, and reads the result back both ways. Plain SQL makes states
 * that a save would not write and sees columns that the repository hides. Outside the scope test
 * no organisation is set, so the device scope shows rows whatever their organisation.
 */
#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "features/directories/data/directory_repository.h"
#include "features/directories/domain/directory_argument_error.h"
#include "support/await_task.h"
#include "support/stepping_clock.h"
#include "support/temp_data_root.h"

#include <QTest>

#include <functional>
#include <tuple>
#include <utility>

using namespace kelmor;

namespace {

// The members are constructed in this order and destroyed in reverse: the repository is built on
// the database, and the temporary folder outlives both.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    DirectoryRepository repo{db};

    // The tests read SQL NULL as an invalid QVariant, and a query that finds no row gives the
    // same. A check that a column is NULL therefore needs another check that the row exists.
    QVariant scalar(const QString &sql, const SqlParams &params = {})
    {
        return test::await(db.run([sql, params](SqlConnection &c) { return c.scalar(sql, params); }));
    }
    // Writes past the repository: the revision, the dirty mark and the outbox stay as the
    // statement leaves them. Tests use it to set a starting point that they can later tell from a
    // recorded change.
    void exec(const QString &sql, const SqlParams &params = {})
    {
        test::await(db.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
    }
    qint64 outboxCount() { return scalar("SELECT COUNT(*) FROM sync_outbox").toLongLong(); }
    // Gives an empty string when the row has nothing queued, so comparing with "upsert" or
    // "delete" also proves that an entry exists.
    QString outboxOperation(const QString &table, const QString &id)
    {
        return scalar("SELECT operation FROM sync_outbox WHERE entity_table = ? AND entity_id = ?", {table, id})
            .toString();
    }
    // A default QVariant is stored as NULL, which the tests keep apart from an empty text. The
    // fixed time makes rows inserted this way equal in updated_at, so that their order depends on
    // the tie rule.
    void insertClient(const QString &id, const QVariant &type, const QVariant &inn, const QVariant &person,
                      const QVariant &position, const QVariant &name = QStringLiteral("Client"))
    {
        exec("INSERT INTO clients (id, client_type, name, inn, contact_person, contact_position, created_at, "
             "updated_at) VALUES (?, ?, ?, ?, ?, ?, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')",
             {id, type, name, inn, person, position});
    }
    // One time serves for both columns. The row starts at revision 0 with nothing queued, so a
    // later revision of 1 shows exactly one recorded change.
    void insertEmployee(const QString &id, const QString &companyId, int primary, int active,
                        const QString &updatedAt = QStringLiteral("2025-01-01T00:00:00.000"))
    {
        exec("INSERT INTO employees (id, company_id, full_name, is_primary, is_active, created_at, updated_at) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {id, companyId, QStringLiteral("Employee ") + id, primary, active, updatedAt, updatedAt});
    }
};

// QFAIL and QCOMPARE return from the function they stand in, here this helper, so the calling test
// goes on to its next call. An exception of another type is not caught and reaches QTest.
template <typename Fn>
void expectUnsupported(Fn call, const QString &table)
{
    try {
        // The call passed in includes its await, so the error is caught whether it is thrown at
        // once or when the task is awaited.
        call();
        QFAIL("expected InvalidArgumentError");
    } catch (const InvalidArgumentError &error) {
        QCOMPARE(error.argument(), QStringLiteral("table"));
        QCOMPARE(error.message(), QStringLiteral("Unsupported directory"));
        // The error must carry the name just as it was given, not trimmed or put in lower case.
        QCOMPARE(error.value(), table);
    }
}

} // namespace

class TestDirectoryRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls init() before each test and before each data row. Under this clock successive
    // saves get later times, which the checks of order and of updated_at against created_at rely
    // on.
    void init() { test::startSteppingClock(); }
    // The override outlives the test's objects, so it is taken back here even after a failed
    // check.
    void cleanup() { clearClockOverride(); }

    void definitionsCoverTheNineTables();
    void unknownTableFailsBeforeSql_data();
    void unknownTableFailsBeforeSql();
    void parentColumnMustBeAField();
    void clientTypeIsNormalisedOnRead_data();
    void clientTypeIsNormalisedOnRead();
    void titleAndSubtitle();
    void saveWritesExactlyTheFields();
    void editKeepsCreationTimeAndNullsMissingFields();
    void primaryFlagIsParsed_data();
    void primaryFlagIsParsed();
    void savingPrimaryDemotesTheOthersOfTheCompany();
    void primaryWithoutCompanyDemotesNobody();
    void editingBuiltinRepairObjectTypeClearsItsKey();
    void newDefectTemplateIsActive();
    void deleteIsSoftAndRecorded();
    void listOrderAndParentFilter();
    void titlesAreThoseOfTheList();
    void primaryEmployeeSkipsInactiveAndDeleted();
    void scopeShowsOneOrganisationsRows_data();
    void scopeShowsOneOrganisationsRows();
};

void TestDirectoryRepository::definitionsCoverTheNineTables()
{
    QStringList tables;
    for (const DirectoryDefinition &d : directoryDefinitions())
        tables.append(d.table);
    // Compares lists and not sets, so the order of the definitions is fixed as well as their
    // names.
    QCOMPARE(tables, (QStringList{"companies", "clients", "equipment", "employees", "responsibles", "defect_categories",
                                  "repair_object_types", "defect_templates", "parts"}));
    // Every field and the title and subtitle columns exist in the schema: a save of each
    // table with every field filled must succeed and read back.
    Fixture f;
    for (const DirectoryDefinition &d : directoryDefinitions()) {
        ColumnMap values;
        // Each text field gets a value made from its own key, so a column written in another's
        // place would show: "name" becomes "name-v". The primary flag is a number, and 0 keeps the
        // save from touching other employees.
        for (const DirectoryField &field : d.fields)
            values.set(field.key, field.key == QLatin1String("is_primary") ? QVariant(0) : QVariant(field.key + "-v"));
        const QString id = test::await(f.repo.save(d.table, values));
        const auto entity = test::await(f.repo.byId(d.table, id, DirectoryScope::device()));
        QVERIFY2(entity.has_value(), qPrintable(d.table));
        // The expected title is derived from the definition itself. If titleField is "name", the
        // title read back must be "name-v", which ties the definition, the save and the read
        // together.
        QCOMPARE(entity->title, d.titleField + "-v");
        if (d.subtitleField)
            QCOMPARE(entity->subtitle, std::optional<QString>(*d.subtitleField + "-v"));
        else
            QVERIFY(!entity->subtitle);
    }
}

void TestDirectoryRepository::unknownTableFailsBeforeSql_data()
{
    QTest::addColumn<QString>("table");
    // This table exists in the schema but is not a directory, so being a real table is not enough
    // to be accepted.
    QTest::newRow("unknown") << QStringLiteral("documents");
    QTest::newRow("injection") << QStringLiteral("clients; DROP TABLE clients; --");
    // The match is case-sensitive, although SQLite itself would take "Clients" and "clients" for
    // the same table.
    QTest::newRow("case") << QStringLiteral("Clients");
    QTest::newRow("empty") << QStringLiteral("");
}

void TestDirectoryRepository::unknownTableFailsBeforeSql()
{
    QFETCH(QString, table);
    Fixture f;
    // One live row, so that the count at the end can show damage, and an id that byId() and
    // deleteRow() would find if they fell back to this table.
    f.insertClient("c1", QVariant(), QVariant(), QVariant(), QVariant());
    const qint64 outboxBefore = f.outboxCount();

    expectUnsupported([&] { test::await(f.repo.list(table, DirectoryScope::device())); }, table);
    expectUnsupported([&] { test::await(f.repo.listTitles(table, DirectoryScope::device())); }, table);
    expectUnsupported([&] { test::await(f.repo.listForParent(table, "client_id", "c1", DirectoryScope::device())); },
                      table);
    expectUnsupported([&] { test::await(f.repo.byId(table, "c1", DirectoryScope::device())); }, table);
    // The writing calls are refused like the reading ones, before they queue anything; the
    // unchanged outbox count below confirms it.
    expectUnsupported([&] { test::await(f.repo.save(table, ColumnMap{{"name", "x"}})); }, table);
    expectUnsupported([&] { test::await(f.repo.deleteRow(table, "c1")); }, table);

    QCOMPARE(f.outboxCount(), outboxBefore);
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM clients WHERE deleted_at IS NULL").toLongLong(), 1);
}

void TestDirectoryRepository::parentColumnMustBeAField()
{
    Fixture f;
    try {
        // A column name cannot be bound as an SQL parameter, so it has to be one of the
        // definition's field keys. Pasted into a WHERE clause, this text would be true for every
        // row. It also ends in a real field key, so a check that merely looks for a known name
        // inside the text would let it through.
        test::await(f.repo.listForParent("responsibles", "1 = 1 OR client_id", "x", DirectoryScope::device()));
        QFAIL("expected InvalidArgumentError");
    } catch (const InvalidArgumentError &error) {
        QCOMPARE(error.argument(), QStringLiteral("parentColumn"));
    }
}

// The rule the rows spell out: a stored "private_person" or "organization" is kept. Anything else
// is worked out from the tax number, the contact person and the contact position; one non-empty
// value makes an organization, none makes a private person.
void TestDirectoryRepository::clientTypeIsNormalisedOnRead_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("inn");
    QTest::addColumn<QVariant>("person");
    QTest::addColumn<QVariant>("position");
    QTest::addColumn<QString>("expected");
    const QVariant null;
    // The stored type wins over the evidence: with a tax number present, the derivation would have
    // said "organization".
    QTest::newRow("stored private kept") << QVariant("private_person") << QVariant("7700") << null << null
                                         << "private_person";
    QTest::newRow("stored organization kept") << QVariant("organization") << null << null << null << "organization";
    QTest::newRow("inn makes organization") << null << QVariant("7707083893") << null << null << "organization";
    QTest::newRow("nothing makes private") << null << null << null << null << "private_person";
    // Empty texts count like NULL, both as the stored type and as evidence.
    QTest::newRow("empty texts make private")
        << QVariant("") << QVariant("") << QVariant("") << QVariant("") << "private_person";
    QTest::newRow("only contact person") << null << null << QVariant("Ivanov") << null << "organization";
    QTest::newRow("only contact position") << null << null << null << QVariant("Boss") << "organization";
    // Two edges in one row: "other" is not a known type, so the type is derived, and a single
    // space counts as text because the values are not trimmed.
    QTest::newRow("blank person is not empty") << QVariant("other") << null << QVariant(" ") << null << "organization";
}

void TestDirectoryRepository::clientTypeIsNormalisedOnRead()
{
    QFETCH(QVariant, stored);
    QFETCH(QVariant, inn);
    QFETCH(QVariant, person);
    QFETCH(QVariant, position);
    QFETCH(QString, expected);
    Fixture f;
    f.insertClient("c1", stored, inn, person, position);
    // byId() and list() are both checked, since a screen may get the row either way and must see
    // the same type.
    const auto entity = test::await(f.repo.byId("clients", "c1", DirectoryScope::device()));
    QVERIFY(entity);
    QCOMPARE(entity->values.value("client_type").toString(), expected);
    const auto listed = test::await(f.repo.list("clients", DirectoryScope::device()));
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().values.value("client_type").toString(), expected);
    // The stored row is left as it was.
    QCOMPARE(f.scalar("SELECT client_type FROM clients WHERE id = 'c1'"), stored);
}

void TestDirectoryRepository::titleAndSubtitle()
{
    Fixture f;
    // Trimming decides just whether a title is blank. Three spaces give the placeholder, while "
    // Acme  " is shown with its spaces.
    f.insertClient("blank", QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("   "));
    f.insertClient("padded", QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("  Acme  "));
    QCOMPARE(test::await(f.repo.byId("clients", "blank", DirectoryScope::device()))->title,
             QStringLiteral("Без названия"));
    const auto padded = test::await(f.repo.byId("clients", "padded", DirectoryScope::device()));
    QCOMPARE(padded->title, QStringLiteral("  Acme  "));
    QVERIFY(!padded->subtitle); // contact_person is NULL
    // The stored text has no time zone and is read as local time, which is also what this
    // QDateTime constructor gives.
    QCOMPARE(padded->updatedAt, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
}

void TestDirectoryRepository::saveWritesExactlyTheFields()
{
    Fixture f;
    // The last three keys are real columns but not fields of the directory. They are left out
    // without an error, so a caller cannot mark a row as demo, delete it or set its revision
    // through a save.
    const QString id = test::await(f.repo.save(
        "clients",
        ColumnMap{{"name", "Acme"}, {"inn", "7707083893"}, {"is_demo", 1}, {"deleted_at", "2025"}, {"rev", 99}}));
    QCOMPARE(f.scalar("SELECT name FROM clients WHERE id = ?", {id}).toString(), QStringLiteral("Acme"));
    QCOMPARE(f.scalar("SELECT is_demo FROM clients WHERE id = ?", {id}).toLongLong(), 0);
    QVERIFY(!f.scalar("SELECT deleted_at FROM clients WHERE id = ?", {id}).isValid());
    // The recorder, not the caller, sets the revision and the dirty mark.
    QCOMPARE(f.scalar("SELECT rev FROM clients WHERE id = ?", {id}).toLongLong(), 1);
    QCOMPARE(f.scalar("SELECT dirty FROM clients WHERE id = ?", {id}).toLongLong(), 1);
    QCOMPARE(f.outboxOperation("clients", id), QStringLiteral("upsert"));
    const QString created = f.scalar("SELECT created_at FROM clients WHERE id = ?", {id}).toString();
    // Both columns of a new row take one reading of the clock. With the stepping clock, two
    // readings would give two different times.
    QCOMPARE(created, f.scalar("SELECT updated_at FROM clients WHERE id = ?", {id}).toString());
    QVERIFY(!created.isEmpty());
}

void TestDirectoryRepository::editKeepsCreationTimeAndNullsMissingFields()
{
    Fixture f;
    const QString id =
        test::await(f.repo.save("equipment", ColumnMap{{"model", "PC200"}, {"brand", "Komatsu"}, {"vin", "V1"}}));
    const QString created = f.scalar("SELECT created_at FROM equipment WHERE id = ?", {id}).toString();
    // Passing an id makes this an edit, and the same id comes back. The map stands for the whole
    // row: a field it leaves out is set to NULL, so a caller must pass all the values it wants to
    // keep.
    QCOMPARE(test::await(f.repo.save("equipment", ColumnMap{{"model", "PC210"}}, id)), id);
    QCOMPARE(f.scalar("SELECT model FROM equipment WHERE id = ?", {id}).toString(), QStringLiteral("PC210"));
    QVERIFY(!f.scalar("SELECT brand FROM equipment WHERE id = ?", {id}).isValid());
    QVERIFY(!f.scalar("SELECT vin FROM equipment WHERE id = ?", {id}).isValid());
    QCOMPARE(f.scalar("SELECT created_at FROM equipment WHERE id = ?", {id}).toString(), created);
    // The times are compared as text, which works because the fixed-width form, year first, sorts
    // in order of time.
    QVERIFY(f.scalar("SELECT updated_at FROM equipment WHERE id = ?", {id}).toString() > created);
    QCOMPARE(f.scalar("SELECT rev FROM equipment WHERE id = ?", {id}).toLongLong(), 2);
    // Two saves raise the revision to 2 but leave one outbox entry: the row is queued once, not
    // once per change.
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = ?", {id}).toLongLong(), 1);
}

// What counts as primary: text is trimmed and compared without regard to case, and "true" or "1"
// means yes; a number other than zero means yes. Other text, such as "yes", means no, as does a
// missing value.
void TestDirectoryRepository::primaryFlagIsParsed_data()
{
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<qint64>("stored");
    QTest::newRow("TRUE and blank") << QVariant("TRUE ") << qint64(1);
    QTest::newRow("text 1") << QVariant(" 1") << qint64(1);
    QTest::newRow("bool true") << QVariant(true) << qint64(1);
    QTest::newRow("number 2") << QVariant(2) << qint64(1);
    QTest::newRow("yes") << QVariant("yes") << qint64(0);
    QTest::newRow("text 0") << QVariant("0") << qint64(0);
    QTest::newRow("bool false") << QVariant(false) << qint64(0);
    QTest::newRow("absent") << QVariant() << qint64(0);
}

void TestDirectoryRepository::primaryFlagIsParsed()
{
    QFETCH(QVariant, given);
    QFETCH(qint64, stored);
    Fixture f;
    f.insertEmployee("other", "co1", 1, 1);
    ColumnMap values{{"full_name", "Petrov"}, {"company_id", "co1"}};
    // In the "absent" row the key is left out of the map altogether, instead of being passed with
    // an invalid value.
    if (given.isValid())
        values.set("is_primary", given);
    const QString id = test::await(f.repo.save("employees", values));
    QCOMPARE(f.scalar("SELECT is_primary FROM employees WHERE id = ?", {id}).toLongLong(), stored);
    // Only a primary save demotes the other primary employee.
    QCOMPARE(f.scalar("SELECT is_primary FROM employees WHERE id = 'other'").toLongLong(), stored == 1 ? 0 : 1);
}

// The rows differ in one point each. "a" and "b" are live primaries of co1, active and inactive,
// and both must give way. One belongs to another company and one is deleted, so those two must
// stay as they are.
void TestDirectoryRepository::savingPrimaryDemotesTheOthersOfTheCompany()
{
    Fixture f;
    f.insertEmployee("a", "co1", 1, 1);
    f.insertEmployee("b", "co1", 1, 0);
    f.insertEmployee("other-company", "co2", 1, 1);
    f.insertEmployee("deleted", "co1", 1, 1);
    f.exec("UPDATE employees SET deleted_at = '2025-01-02T00:00:00.000' WHERE id = 'deleted'");

    const QString id = test::await(
        f.repo.save("employees", ColumnMap{{"full_name", "Sidorov"}, {"company_id", "co1"}, {"is_primary", "TRUE "}}));

    QCOMPARE(f.scalar("SELECT is_primary FROM employees WHERE id = ?", {id}).toLongLong(), 1);
    for (const QString demoted : {"a", "b"}) {
        QCOMPARE(f.scalar("SELECT is_primary FROM employees WHERE id = ?", {demoted}).toLongLong(), 0);
        // The demotion is recorded like a user's edit: the revision goes from 0 to 1, the time
        // moves on and an upsert is queued. Without that, other devices would go on showing two
        // primary employees.
        QCOMPARE(f.scalar("SELECT rev FROM employees WHERE id = ?", {demoted}).toLongLong(), 1);
        QVERIFY(f.scalar("SELECT updated_at FROM employees WHERE id = ?", {demoted}).toString() >
                QStringLiteral("2025-01-01T00:00:00.000"));
        QCOMPARE(f.outboxOperation("employees", demoted), QStringLiteral("upsert"));
    }
    for (const QString untouched : {"other-company", "deleted"}) {
        QCOMPARE(f.scalar("SELECT is_primary FROM employees WHERE id = ?", {untouched}).toLongLong(), 1);
        // Revision 0 is how the row was inserted, so it was not written at all. The flag alone
        // could not tell that from a write of the same value.
        QCOMPARE(f.scalar("SELECT rev FROM employees WHERE id = ?", {untouched}).toLongLong(), 0);
    }
    // After the save, the new employee is the one primary left among the live rows of co1.
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM employees WHERE company_id = 'co1' AND is_primary = 1 "
                      "AND deleted_at IS NULL")
                 .toLongLong(),
             1);
}

void TestDirectoryRepository::primaryWithoutCompanyDemotesNobody()
{
    Fixture f;
    // An empty company id, next to the blank one saved below. If blank ids counted as a company,
    // employees who have nothing in common would demote one another.
    f.insertEmployee("a", "", 1, 1);
    const QString id =
        test::await(f.repo.save("employees", ColumnMap{{"full_name", "X"}, {"company_id", "  "}, {"is_primary", 1}}));
    QCOMPARE(f.scalar("SELECT is_primary FROM employees WHERE id = ?", {id}).toLongLong(), 1);
    QCOMPARE(f.scalar("SELECT is_primary FROM employees WHERE id = 'a'").toLongLong(), 1);
}

void TestDirectoryRepository::editingBuiltinRepairObjectTypeClearsItsKey()
{
    Fixture f;
    // The type comes with the new database, not from this test. Its id is looked up by the key, as
    // the key is what the edit is about to clear.
    const QVariant seededId = f.scalar("SELECT id FROM repair_object_types WHERE builtin_key = 'gearbox'");
    QVERIFY(seededId.isValid());
    // Once renamed, the row is the user's own and gives up its built-in key. The last check makes
    // sure that the edit has cleared the key of this row and not those of the other built-in
    // types.
    test::await(f.repo.save("repair_object_types", ColumnMap{{"name", "Мой редуктор"}}, seededId.toString()));
    QVERIFY(!f.scalar("SELECT builtin_key FROM repair_object_types WHERE id = ?", {seededId}).isValid());
    QCOMPARE(f.scalar("SELECT name FROM repair_object_types WHERE id = ?", {seededId}).toString(),
             QStringLiteral("Мой редуктор"));
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM repair_object_types WHERE builtin_key = 'hydraulic_pump'").toLongLong(), 1);
}

void TestDirectoryRepository::newDefectTemplateIsActive()
{
    Fixture f;
    const QString id = test::await(f.repo.save("defect_templates", ColumnMap{{"defect_name", "Crack"}}));
    // Switched off by plain SQL, to have a state that differs from the one a new template gets.
    // The edit that follows would reveal a save that sets the flag every time.
    f.exec("UPDATE defect_templates SET is_active = 0 WHERE id = ?", {id});
    test::await(f.repo.save("defect_templates", ColumnMap{{"defect_name", "Crack 2"}}, id));
    // Only a new template is made active; an edit leaves the flag alone.
    QCOMPARE(f.scalar("SELECT is_active FROM defect_templates WHERE id = ?", {id}).toLongLong(), 0);
    const QString fresh = test::await(f.repo.save("defect_templates", ColumnMap{{"defect_name", "Leak"}}));
    QCOMPARE(f.scalar("SELECT is_active FROM defect_templates WHERE id = ?", {fresh}).toLongLong(), 1);
}

void TestDirectoryRepository::deleteIsSoftAndRecorded()
{
    Fixture f;
    const QString clientId = test::await(f.repo.save("clients", ColumnMap{{"name", "Acme"}}));
    const QString equipmentId =
        test::await(f.repo.save("equipment", ColumnMap{{"model", "PC200"}, {"client_id", clientId}}));
    test::await(f.repo.deleteRow("clients", clientId));
    // The device scope hides no organisation here, so the row is missing because of its deleted_at
    // and not because of the scope.
    QVERIFY(test::await(f.repo.list("clients", DirectoryScope::device())).isEmpty());
    QVERIFY(!test::await(f.repo.byId("clients", clientId, DirectoryScope::device())));
    QVERIFY(f.scalar("SELECT deleted_at FROM clients WHERE id = ?", {clientId}).isValid());
    // The save above queued an upsert for this same row. What is waiting must now be the deletion,
    // or the server would be told to keep the client.
    QCOMPARE(f.outboxOperation("clients", clientId), QStringLiteral("delete"));
    // Rows pointing at the deleted one stay.
    QCOMPARE(test::await(f.repo.byId("equipment", equipmentId, DirectoryScope::device()))
                 ->values.value("client_id")
                 .toString(),
             clientId);
}

void TestDirectoryRepository::listOrderAndParentFilter()
{
    Fixture f;
    // Saved one after another under the stepping clock, so the times rise from first to third and
    // the list, latest change first, runs the other way.
    const QString first = test::await(f.repo.save("responsibles", ColumnMap{{"full_name", "A"}, {"client_id", "c1"}}));
    const QString second = test::await(f.repo.save("responsibles", ColumnMap{{"full_name", "B"}, {"client_id", "c2"}}));
    const QString third = test::await(f.repo.save("responsibles", ColumnMap{{"full_name", "C"}, {"client_id", "c1"}}));
    QStringList ids;
    for (const auto &e : test::await(f.repo.list("responsibles", DirectoryScope::device())))
        ids.append(e.id);
    QCOMPARE(ids, (QStringList{third, second, first}));
    // Re-saving the first makes it the most recent one.
    test::await(f.repo.save("responsibles", ColumnMap{{"full_name", "A2"}, {"client_id", "c1"}}, first));
    ids.clear();
    // The filter keeps the order of the full list. Of the two rows of c1, the one just saved again
    // comes before the third.
    for (const auto &e : test::await(f.repo.listForParent("responsibles", "client_id", "c1", DirectoryScope::device())))
        ids.append(e.id);
    QCOMPARE(ids, (QStringList{first, third}));
    // Saved within one millisecond: the later written first.
    f.exec("UPDATE responsibles SET updated_at = '2025-01-01T00:00:00.000'");
    ids.clear();
    for (const auto &e : test::await(f.repo.list("responsibles", DirectoryScope::device())))
        ids.append(e.id);
    // With equal times the order of insertion decides, latest first. The first row was saved again
    // after the third and still comes last, so an edit does not move a row within a tie.
    QCOMPARE(ids, (QStringList{third, second, first}));
}

void TestDirectoryRepository::titlesAreThoseOfTheList()
{
    Fixture f;
    f.insertClient("blank", QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("   "));
    f.insertClient("padded", QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("  Acme  "));
    f.insertClient("gone", QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("Deleted"));
    f.exec("UPDATE clients SET deleted_at = '2025-01-02T00:00:00.000' WHERE id = 'gone'");
    // Same updated_at: the order falls back to the order of writing.
    test::await(f.repo.save("clients", ColumnMap{{"name", "Newest"}}));

    // Titles are read by a method of their own, so they are held against the full list row by row:
    // same rows, same order, same text, and the deleted client in neither.
    const QList<DirectoryRowTitle> titles = test::await(f.repo.listTitles("clients", DirectoryScope::device()));
    const QList<DirectoryEntity> rows = test::await(f.repo.list("clients", DirectoryScope::device()));
    // The sizes are compared before the loop, which uses one index for both lists.
    QCOMPARE(titles.size(), rows.size());
    QCOMPARE(titles.size(), 3);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(titles.at(i).id, rows.at(i).id);
        QCOMPARE(titles.at(i).title, rows.at(i).title);
    }
    QCOMPARE(titles.at(0).title, QStringLiteral("Newest"));
    // "padded" and "blank" share their updated_at, and "padded" was inserted later, so it comes
    // first.
    QCOMPARE(titles.at(1).title, QStringLiteral("  Acme  "));
    QCOMPARE(titles.at(2).title, QStringLiteral("Без названия")); // the blank
}

void TestDirectoryRepository::primaryEmployeeSkipsInactiveAndDeleted()
{
    Fixture f;
    // The one employee who qualifies is also the oldest. The later ones each fail one condition:
    // inactive, deleted, not primary, or of another company. Dropping one of these conditions from
    // the query would let a newer row win.
    f.insertEmployee("old", "co1", 1, 1, "2025-01-01T00:00:00.000");
    f.insertEmployee("newer-inactive", "co1", 1, 0, "2025-02-01T00:00:00.000");
    f.insertEmployee("newer-deleted", "co1", 1, 1, "2025-02-02T00:00:00.000");
    f.insertEmployee("not-primary", "co1", 0, 1, "2025-02-03T00:00:00.000");
    f.insertEmployee("elsewhere", "co2", 1, 1, "2025-02-04T00:00:00.000");
    f.exec("UPDATE employees SET deleted_at = '2025-03-01T00:00:00.000' WHERE id = 'newer-deleted'");
    const auto primary = test::await(f.repo.primaryEmployee("co1"));
    QVERIFY(primary);
    QCOMPARE(primary->id, QStringLiteral("old"));
    QCOMPARE(primary->title, QStringLiteral("Employee old"));
    // A company without a primary employee gives an empty result and not an error.
    QVERIFY(!test::await(f.repo.primaryEmployee("co3")));
}

// Two kinds of scope. The device's lists show its organisation's rows, nobody's and the demo rows.
// A document's pickers go by the document's organisation, or the device's if it has none, and add
// demo rows just for a demo document.
void TestDirectoryRepository::scopeShowsOneOrganisationsRows_data()
{
    QTest::addColumn<QString>("working"); // the device's organisation, "" for none
    QTest::addColumn<QString>("namedBy"); // the document whose pickers read, "" for the device's lists
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("shown");
    const QString device;
    QTest::newRow("the device's clients")
        << "org-a" << device << "clients" << QStringList{"cl-a", "cl-none", "cl-demo"};
    // These employees are inserted without an organisation of their own. "emp-b" is hidden because
    // its company "co-b" is of "org-b", and "emp-none" is shown because "co-none" is nobody's.
    QTest::newRow("employees belong where their company does")
        << "org-a" << device << "employees" << QStringList{"emp-a", "emp-none"};
    // A device without an organisation has nothing to filter by, so even "cl-a" and "cl-b" stand
    // side by side.
    QTest::newRow("working for none, every row")
        << "" << device << "clients" << QStringList{"cl-a", "cl-b", "cl-none", "cl-demo"};
    // The device works for "org-a", yet "cl-a" is not offered: the document's organisation
    // replaces the device's and is not added to it.
    QTest::newRow("a document of the other organisation") << "org-a"
                                                          << "doc-b"
                                                          << "clients" << QStringList{"cl-b", "cl-none"};
    QTest::newRow("a document of nobody's yet takes the device's") << "org-a"
                                                                   << "doc-none"
                                                                   << "clients" << QStringList{"cl-a", "cl-none"};
    // Unlike the device's own lists, a document with no organisation to go by does not open up
    // everything. Just the clients of nobody's are offered.
    QTest::newRow("a document of nobody's on a device of none") << ""
                                                                << "doc-none"
                                                                << "clients" << QStringList{"cl-none"};
    QTest::newRow("a demo document") << "org-a"
                                     << "doc-demo"
                                     << "clients" << QStringList{"cl-a", "cl-none", "cl-demo"};
}

void TestDirectoryRepository::scopeShowsOneOrganisationsRows()
{
    QFETCH(QString, working);
    QFETCH(QString, namedBy);
    QFETCH(QString, table);
    QFETCH(QStringList, shown);
    Fixture f;
    // The setting is what makes the device work for an organisation. For "working for none" the
    // row is left out, instead of being stored with an empty value.
    if (!working.isEmpty())
        f.exec("INSERT INTO app_settings (key, value, updated_at) VALUES ('sync_org_id', ?, '2025-01-01T00:00:00.000')",
               {working});
    // Fills %1 with the two time columns, created_at and updated_at. The question marks stay for
    // the bound values, so a statement must end its list of columns with these two, in that order.
    const auto stamped = [&f](const QString &sql, const SqlParams &params) {
        f.exec(sql.arg("'2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000'"), params);
    };
    for (const auto &[id, org] : {std::pair{"co-a", "org-a"}, {"co-b", "org-b"}, {"co-none", ""}})
        stamped("INSERT INTO companies (id, name, org_id, created_at, updated_at) VALUES (?, ?, ?, %1)", {id, id, org});
    for (const auto &[id, company] : {std::pair{"emp-a", "co-a"}, {"emp-b", "co-b"}, {"emp-none", "co-none"}})
        stamped("INSERT INTO employees (id, company_id, full_name, created_at, updated_at) VALUES (?, ?, ?, %1)",
                {id, company, id});
    // "local-default" is how older files say nobody's.
    for (const auto &[id, org] : {std::pair{"cl-a", "org-a"}, {"cl-b", "org-b"}, {"cl-none", "local-default"}})
        stamped("INSERT INTO clients (id, name, org_id, created_at, updated_at) VALUES (?, ?, ?, %1)", {id, id, org});
    // No organisation is given for the demo client; its is_demo flag is what the scopes go by.
    stamped("INSERT INTO clients (id, name, is_demo, created_at, updated_at) VALUES ('cl-demo', 'demo', 1, %1)", {});
    // A document gets its organisation through its company. "doc-none" and "doc-demo" share
    // "co-none" and differ in the demo flag alone, so the demo client offered to the second comes
    // from that flag.
    for (const auto &[id, company, demo] :
         {std::tuple{"doc-b", "co-b", 0}, {"doc-none", "co-none", 0}, {"doc-demo", "co-none", 1}})
        stamped("INSERT INTO documents (id, document_type, document_number, company_id, status, language, is_demo, "
                "created_at, updated_at) VALUES (?, 'inspection_act', ?, ?, 'draft', 'ru', ?, %1)",
                {id, id, company, demo});

    const DirectoryScope scope =
        namedBy.isEmpty() ? DirectoryScope::device() : DirectoryScope::namedBy(QStringLiteral("documents"), namedBy);
    QStringList ids;
    for (const DirectoryEntity &row : test::await(f.repo.list(table, scope)))
        ids.append(row.id);
    // The rows share one updated_at and their order is another test's subject, so both sides are
    // sorted and just the membership is compared.
    ids.sort();
    shown.sort();
    QCOMPARE(ids, shown);
}

// Nothing here shows a window, so the test runs with a core application and needs no display.
QTEST_GUILESS_MAIN(TestDirectoryRepository)
#include "test_directory_repository.moc"
