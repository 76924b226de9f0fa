/*
 * Exercises the saving, seeding, reading and deleting of work order lines against a real database
 * under a temporary data root. Each test builds its own Fixture with one work order, calls the
 * repository through test::await, and then reads back both the returned lines and the bookkeeping
 * columns, such as rev, dirty and the sync_outbox entries, with plain SQL. The stepping clock set
 * before each test makes timestamps comparable, so a later write can be told from an earlier one.
 */
#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/database/record_deleted_error.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/work_order_repository.h"
#include "support/await_task.h"
#include "support/stepping_clock.h"
#include "support/temp_data_root.h"

#include <QTest>


using namespace kelmor;

namespace {

// The lambda captures the statement and parameters by value, so the task does not depend on the
// caller's arguments staying alive.
QVariant scalar(AppDatabase &db, const QString &sql, const SqlParams &params = {})
{
    return test::await(db.run([sql, params](SqlConnection &c) { return c.scalar(sql, params); }));
}

// Writes straight to the tables, past the repositories, to put a row into a state that a test then
// expects a repository call to keep or change.
void exec(AppDatabase &db, const QString &sql, const SqlParams &params = {})
{
    test::await(db.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
}

// A database, both repositories and one work order, for each test.
struct Fixture {
    // The order of these members matters: they are initialised from top to bottom, so the database
    // exists before the repositories that refer to it, and documentId can already call documents.
    // Destruction runs the other way, so the database goes before its data root.
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents{db};
    WorkOrderRepository lines{db, documents};
    QString documentId = test::await(documents.create(DocumentType::WorkOrder, std::nullopt));

    QString documentUpdatedAt()
    {
        return scalar(db, "SELECT updated_at FROM documents WHERE id = ?", {documentId}).toString();
    }
};

// Keeps the order in which the lines were returned, so one comparison checks both the numbers and
// the sorting.
QList<qint64> sortOrders(const QList<WorkOrderCostLine> &lines)
{
    QList<qint64> orders;
    for (const auto &line : lines)
        orders.append(line.sortOrder);
    return orders;
}

} // namespace

class TestWorkOrderRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Several tests require updatedAt to be strictly greater after a write. With the real clock
    // two quick writes could share a timestamp and the comparison would fail.
    void init() { test::startSteppingClock(); }
    void cleanup() { clearClockOverride(); }

    void seedAddsTheStandardLinesOnce();
    void savingAnExistingLineKeepsItsPlace();
    void deletedLinesLeaveTheirSortOrderUnused();
    void savingUnderADeletedLineWritesNothing_data();
    void savingUnderADeletedLineWritesNothing();
    void concurrentSavesGetDistinctSortOrders();
    void eachKindRoundTrips();
    void saveTouchesTheDocument();
};

// Seeding depends on whether the work order has live cost lines: the first call adds four, the
// second finds them and adds nothing, and the third, after all four were deleted, adds four again.
void TestWorkOrderRepository::seedAddsTheStandardLinesOnce()
{
    Fixture f;
    const QString created = f.documentUpdatedAt();
    test::await(f.lines.seedStandardCostLines(f.documentId));
    QList<WorkOrderCostLine> lines = test::await(f.lines.costLines(f.documentId));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(sortOrders(lines), (QList<qint64>{1, 2, 3, 4}));
    QCOMPARE(lines.at(0).name, QStringLiteral("Время в пути"));
    QCOMPARE(lines.at(0).unit, std::optional<QString>("ч"));
    QCOMPARE(lines.at(1).unit, std::optional<QString>("н/ч"));
    QCOMPARE(lines.at(2).name, QStringLiteral("Пробег автомобиля"));
    QCOMPARE(lines.at(3).unit, std::optional<QString>("шт"));
    // The standard lines bring a name and a unit, but their amounts start absent rather than as
    // zero.
    QVERIFY(!lines.at(0).quantity && !lines.at(0).unitPrice && !lines.at(0).totalPrice);
    // The seeding touched the document, so it is no reusable draft.
    QVERIFY(f.documentUpdatedAt() != created);
    QCOMPARE(test::await(f.documents.findReusableDraft(DocumentType::WorkOrder, std::nullopt)),
             std::optional<QString>());

    test::await(f.lines.seedStandardCostLines(f.documentId));
    QCOMPARE(test::await(f.lines.costLines(f.documentId)).size(), 4);

    // With only deleted cost lines left, the seeding starts over at 1.
    for (const auto &line : lines)
        test::await(f.lines.deleteLine(WorkOrderLineKind::CostLine, f.documentId, line.id));
    test::await(f.lines.seedStandardCostLines(f.documentId));
    lines = test::await(f.lines.costLines(f.documentId));
    QCOMPARE(sortOrders(lines), (QList<qint64>{1, 2, 3, 4}));
    // Deletion keeps the row in the table, so the count is 4 deleted plus 4 new, while costLines()
    // returns only the new ones.
    QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM work_order_cost_lines").toInt(), 8);
}

// Saving under an existing id updates the row in place: id, sort order and creation time stay, the
// given fields replace the old ones, and rev rises by exactly one.
void TestWorkOrderRepository::savingAnExistingLineKeepsItsPlace()
{
    Fixture f;
    const QString first =
        test::await(f.lines.saveOperation(f.documentId, QString("worn"), QString("2"), "Replace seal"));
    // A second line is needed to see the place being kept; if the save moved the first line to the
    // end, the order below would be second, first.
    const QString second = test::await(f.lines.saveOperation(f.documentId, std::nullopt, std::nullopt, "Test run"));
    const auto before = std::get<WorkOrderOperation>(*test::await(f.lines.byId(WorkOrderLineKind::Operation, first)));
    const qint64 rev = scalar(f.db, "SELECT rev FROM work_order_operations WHERE id = ?", {first}).toLongLong();
    // Gives server_rev a recognisable value, so a save that replaced the whole row instead of
    // updating it would be noticed by the loss of the 7.
    exec(f.db, "UPDATE work_order_operations SET server_rev = 7 WHERE id = ?", {first});

    const QString saved =
        test::await(f.lines.saveOperation(f.documentId, std::nullopt, QString("3"), "Replace both seals", first));
    QCOMPARE(saved, first);
    const QList<WorkOrderOperation> operations = test::await(f.lines.operations(f.documentId));
    QCOMPARE(operations.size(), 2);
    QCOMPARE(operations.at(0).id, first);
    QCOMPARE(operations.at(1).id, second);
    const WorkOrderOperation after = operations.at(0);
    QCOMPARE(after.sortOrder, before.sortOrder);
    QCOMPARE(after.createdAt, before.createdAt);
    QVERIFY(after.updatedAt > before.updatedAt);
    QCOMPARE(after.operationName, QStringLiteral("Replace both seals"));
    QCOMPARE(after.laborHours, std::optional<QString>("3"));
    QVERIFY(!after.defectReason); // not given, so cleared
    QCOMPARE(scalar(f.db, "SELECT rev FROM work_order_operations WHERE id = ?", {first}).toLongLong(), rev + 1);
    QCOMPARE(scalar(f.db, "SELECT server_rev FROM work_order_operations WHERE id = ?", {first}).toLongLong(), 7);

    // A given id with no line behind it is kept for the new line.
    const QString chosen =
        test::await(f.lines.saveOperation(f.documentId, std::nullopt, std::nullopt, "X", QString("op-x")));
    QCOMPARE(chosen, QStringLiteral("op-x"));
    // Two lines are already there, so the new one gets 3 even though its id came from the caller.
    QCOMPARE(test::await(f.lines.operations(f.documentId)).last().sortOrder, 3);
}

void TestWorkOrderRepository::deletedLinesLeaveTheirSortOrderUnused()
{
    Fixture f;
    QStringList ids;
    for (const QString name : {"a", "b", "c"})
        ids.append(test::await(f.lines.saveCostLine(f.documentId, name, std::nullopt)));
    test::await(f.lines.deleteLine(WorkOrderLineKind::CostLine, f.documentId, ids.at(1)));
    QVERIFY(!test::await(f.lines.byId(WorkOrderLineKind::CostLine, ids.at(1))));
    // A save leaves "upsert" in the outbox, as eachKindRoundTrips() checks, so "delete" here shows
    // that the deletion was queued as well.
    QCOMPARE(scalar(f.db, "SELECT operation FROM sync_outbox WHERE entity_id = ?", {ids.at(1)}).toString(),
             QStringLiteral("delete"));
    const QString fourth = test::await(f.lines.saveCostLine(f.documentId, "d", std::nullopt));
    const QList<WorkOrderCostLine> lines = test::await(f.lines.costLines(f.documentId));
    QCOMPARE(sortOrders(lines), (QList<qint64>{1, 3, 4}));
    QCOMPARE(lines.last().id, fourth);
}

void TestWorkOrderRepository::savingUnderADeletedLineWritesNothing_data()
{
    // The kind travels as an int and is cast back in the test, so the enum needs no metatype
    // declaration here.
    QTest::addColumn<int>("kindValue");
    QTest::newRow("operation") << int(WorkOrderLineKind::Operation);
    QTest::newRow("cost line") << int(WorkOrderLineKind::CostLine);
    QTest::newRow("material") << int(WorkOrderLineKind::Material);
    QTest::newRow("period") << int(WorkOrderLineKind::Period);
}

// Takes a snapshot of the line's row, its outbox entry and the document's timestamp after the
// deletion, tries to save under the same id, and requires all three to be unchanged. The failure
// must therefore leave no partial write behind.
void TestWorkOrderRepository::savingUnderADeletedLineWritesNothing()
{
    QFETCH(int, kindValue);
    const auto kind = WorkOrderLineKind(kindValue);
    Fixture f;
    // Gives the four save methods one signature. Without an id it creates a line; with one it
    // saves under that id. The text goes into whichever field the kind offers for it, the comment
    // in the case of a period.
    const auto saveLine = [&f, kind](const QString &text, std::optional<QString> id) {
        switch (kind) {
        case WorkOrderLineKind::Operation:
            return f.lines.saveOperation(f.documentId, std::nullopt, std::nullopt, text, id);
        case WorkOrderLineKind::CostLine:
            return f.lines.saveCostLine(f.documentId, text, std::nullopt, id);
        case WorkOrderLineKind::Material:
            return f.lines.saveMaterial(f.documentId, text, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt, id);
        // Leaves the switch for the return after it, so the lambda returns a task on every path.
        case WorkOrderLineKind::Period:
            break;
        }
        return f.lines.savePeriod(f.documentId, std::nullopt, std::nullopt, std::nullopt, text, id);
    };
    const QString table = workOrderLineTable(kind);
    const QString id = test::await(saveLine("first", std::nullopt));
    test::await(f.lines.deleteLine(kind, f.documentId, id));
    // Reads all columns, so a change to any of them shows, including those the repository does not
    // return. Dereferencing the result relies on the deleted row still being in the table.
    const QVariantList rowBefore = test::await(f.db.run([table, id](SqlConnection &c) {
        return c.queryOne(QString("SELECT * FROM %1 WHERE id = ?").arg(table), {id})->values();
    }));
    // The creation time is part of the value because a rewritten entry could again say "delete";
    // with the stepping clock its timestamp would give it away.
    const QString outboxBefore =
        scalar(f.db, "SELECT operation || ':' || created_at FROM sync_outbox WHERE entity_id = ?", {id}).toString();
    const QString touchedBefore = f.documentUpdatedAt();

    try {
        test::await(saveLine("late edit", id));
        // Reached only if the save succeeded. QFAIL ends the test function, so the comparisons
        // below run only after the expected exception.
        QFAIL("a save under a deleted line should fail");
    } catch (const RecordDeletedError &error) {
        QCOMPARE(error.id(), id);
    }
    QVERIFY(!test::await(f.lines.byId(kind, id)));
    const QVariantList rowAfter = test::await(f.db.run([table, id](SqlConnection &c) {
        return c.queryOne(QString("SELECT * FROM %1 WHERE id = ?").arg(table), {id})->values();
    }));
    QCOMPARE(rowAfter, rowBefore);
    QCOMPARE(scalar(f.db, "SELECT operation || ':' || created_at FROM sync_outbox WHERE entity_id = ?", {id}).toString(),
             outboxBefore);
    QCOMPARE(f.documentUpdatedAt(), touchedBefore);
}

// QCoro tasks start when they are called, so all ten saves are under way before the first is
// awaited. If finding the next number and inserting the line could interleave between saves, two
// lines would get the same number; expecting exactly 1 to 10 catches repeats as well as gaps.
void TestWorkOrderRepository::concurrentSavesGetDistinctSortOrders()
{
    Fixture f;
    std::vector<QCoro::Task<QString>> tasks;
    for (int i = 0; i < 10; ++i)
        tasks.push_back(f.lines.saveCostLine(f.documentId, QString::number(i), std::nullopt));
    // A task can be moved but not copied, hence the loop by reference and the move into await.
    for (auto &task : tasks)
        test::await(std::move(task));
    const QList<WorkOrderCostLine> lines = test::await(f.lines.costLines(f.documentId));
    QCOMPARE(sortOrders(lines), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// Amounts are stored as the text given: "1 500" must come back with its space, not as a normalised
// number.
void TestWorkOrderRepository::eachKindRoundTrips()
{
    Fixture f;
    const QString material =
        test::await(f.lines.saveMaterial(f.documentId, "Seal kit 40x50", QString("шт"), QString("2"), QString("1 500"),
                                         QString("3 000,00"), QString("part-1")));
    const QString period = test::await(
        f.lines.savePeriod(f.documentId, QString("2025-03-10"), QString("09:00"), QString("12:30"), std::nullopt));
    const QString cost = test::await(f.lines.saveCostLine(f.documentId, "Travel", QString("km"), std::nullopt,
                                                          QString("40"), QString("25"), QString("1 000,00")));

    const WorkOrderMaterial m = test::await(f.lines.materials(f.documentId)).at(0);
    QCOMPARE(m.id, material);
    QCOMPARE(m.articleOrName, QStringLiteral("Seal kit 40x50"));
    QCOMPARE(m.unitPrice, std::optional<QString>("1 500"));
    QCOMPARE(m.partId, std::optional<QString>("part-1"));
    QCOMPARE(m.sortOrder, 1);

    const WorkOrderPeriod p = test::await(f.lines.periods(f.documentId)).at(0);
    QCOMPARE(p.id, period);
    QCOMPARE(p.endTime, std::optional<QString>("12:30"));
    QVERIFY(!p.comment);

    const auto c = test::await(f.lines.byId(WorkOrderLineKind::CostLine, cost));
    // byId() returns an optional variant, so the test checks for a value and for the right
    // alternative before std::get, which would throw on another one.
    QVERIFY(c && std::holds_alternative<WorkOrderCostLine>(*c));
    QCOMPARE(std::get<WorkOrderCostLine>(*c).totalPrice, std::optional<QString>("1 000,00"));
    // Looking an id up under the wrong kind finds nothing.
    QVERIFY(!test::await(f.lines.byId(WorkOrderLineKind::Material, cost)));

    // Each saved line must leave two marks for syncing, an "upsert" entry under its own table and
    // id, and dirty = 1 in its row.
    for (const auto &[table, id] : QList<QPair<QString, QString>>{
             {"work_order_materials", material}, {"work_order_periods", period}, {"work_order_cost_lines", cost}}) {
        QCOMPARE(scalar(f.db, "SELECT operation FROM sync_outbox WHERE entity_table = ? AND entity_id = ?", {table, id})
                     .toString(),
                 QStringLiteral("upsert"));
        QCOMPARE(scalar(f.db, QString("SELECT dirty FROM %1 WHERE id = ?").arg(table), {id}).toInt(), 1);
    }
}

// A line has no PDF state of its own; saving one must move its document from "pdf_generated" to
// "changed_after_pdf_generation" and set the outdated flag. The status is set by SQL, so no PDF
// has to be produced.
void TestWorkOrderRepository::saveTouchesTheDocument()
{
    Fixture f;
    exec(f.db, "UPDATE documents SET status = 'pdf_generated' WHERE id = ?", {f.documentId});
    const QString before = f.documentUpdatedAt();
    const QString id =
        test::await(f.lines.savePeriod(f.documentId, std::nullopt, std::nullopt, std::nullopt, QString("night shift")));
    QVERIFY(f.documentUpdatedAt() > before);
    QCOMPARE(scalar(f.db, "SELECT status FROM documents WHERE id = ?", {f.documentId}).toString(),
             QStringLiteral("changed_after_pdf_generation"));
    QCOMPARE(scalar(f.db, "SELECT is_pdf_outdated FROM documents WHERE id = ?", {f.documentId}).toInt(), 1);

    // The timestamp is read again here because the save above already moved it; comparing with the
    // older value would pass even if the deletion touched nothing.
    const QString beforeDelete = f.documentUpdatedAt();
    test::await(f.lines.deleteLine(WorkOrderLineKind::Period, f.documentId, id));
    QVERIFY(f.documentUpdatedAt() > beforeDelete);
}

QTEST_GUILESS_MAIN(TestWorkOrderRepository)
#include "test_work_order_repository.moc"
