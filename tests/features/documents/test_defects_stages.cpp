/*
 * Runs the defect and inspection stage repositories on a temporary data root and checks how they
 * keep a document's rows in order: new rows go last, positions run from 1 without gaps, and a
 * deleted row stays deleted. Every test declares the data root first, then the database, then the
 * repositories built on it, so C++ destroys them the other way round and no repository outlives
 * its database. Results are read back through the repository and, where revisions, deleted rows or
 * the outbox matter, by plain SQL. Time comes from a stepping clock, because several tests need a
 * later write to carry a strictly later timestamp.
 */
#include "core/database/record_deleted_error.h"
#include "features/documents/data/defect_repository.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/inspection_stage_repository.h"
#include "photo_test_support.h"
#include "support/temp_data_root.h"

#include <QTest>

using namespace kelmor;
using namespace kelmor::phototest;

namespace {

// Passing no id makes save create a row, and the new id comes back. Awaiting here finishes one
// insert before the next starts, so rows added by successive calls are numbered in call order.
QString addDefect(DefectRepository &defects, const QString &documentId, const QString &description)
{
    DefectFields fields;
    fields.description = description;
    return test::await(defects.save(documentId, std::nullopt, fields));
}

// Keeps the order of the list, so one comparison with the expected texts checks both which rows
// are there and where they stand.
QStringList descriptions(const QList<Defect> &defects)
{
    QStringList list;
    for (const Defect &d : defects)
        list.append(d.description);
    return list;
}

// Positions count from 1: the row at index 0 must have number 1 and sortOrder 1. A gap or a
// duplicate breaks the match at that index. An empty list passes without a check. A failing
// QCOMPARE returns from this helper alone, so the calling test runs on but is still recorded as
// failed.
void verifyPositions(const QList<Defect> &defects)
{
    for (qsizetype i = 0; i < defects.size(); ++i) {
        QCOMPARE(defects.at(i).number, i + 1);
        QCOMPARE(defects.at(i).sortOrder, i + 1);
    }
}

} // namespace

class TestDefectsStages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function, and again before each row of a data-driven
    // one, so the clock override is set anew every time.
    void init() { test::startSteppingClock(); }
    // Runs after a failed test as well, so the clock override does not leak into the next one.
    void cleanup() { clearClockOverride(); }

    void newDefectsAppendAndEditsKeepTheirPlace();
    void movingUpSwapsAndRenumbersEveryRow();
    void movingOffTheListWritesNothing_data();
    void movingOffTheListWritesNothing();
    void deletingRenumbersTheRest();
    void rowsOfEqualOrderAreListedByNumber();
    void savingUnderADeletedIdKeepsItDeleted();
    void concurrentSavesGetDistinctNumbers();
    void stagesFollowTheSameRules();
};

void TestDefectsStages::newDefectsAppendAndEditsKeepTheirPlace()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    DefectRepository defects(db, documents);
    const QString doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt));
    QVERIFY(test::await(defects.list(doc)).isEmpty());

    const QString first = addDefect(defects, doc, "crack");
    const QString second = addDefect(defects, doc, "rust");
    // A copy taken before the edit. It keeps the old timestamps that the checks below compare
    // with.
    const Defect before = *test::await(defects.byId(first));
    QCOMPARE(before.number, 1);
    QCOMPARE(before.sortOrder, 1);
    QCOMPARE(test::await(defects.byId(second))->number, 2);

    const QString touchedBefore = documentUpdatedAt(db, doc);
    DefectFields edit;
    edit.description = "deep crack";
    edit.objectGroup = "frame";
    edit.severity = "high";
    // With an existing id, save edits that row and returns the same id rather than a new one.
    QCOMPARE(test::await(defects.save(doc, first, edit)), first);
    const Defect after = *test::await(defects.byId(first));
    QCOMPARE(after.description, QStringLiteral("deep crack"));
    QCOMPARE(after.objectGroup, std::optional<QString>("frame"));
    QCOMPARE(after.number, 1);
    QCOMPARE(after.sortOrder, 1);
    QCOMPARE(after.createdAt, before.createdAt);
    QVERIFY(after.updatedAt > before.updatedAt);
    QVERIFY(documentUpdatedAt(db, doc) > touchedBefore);
    // The edit counts on from the row's revision: insert 1, edit 2.
    QCOMPARE(scalar(db, "SELECT rev FROM defects WHERE id = ?", {first}).toInt(), 2);
}

void TestDefectsStages::movingUpSwapsAndRenumbersEveryRow()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    DefectRepository defects(db, documents);
    const QString doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt));
    QStringList ids;
    for (const char *name : {"1", "2", "3", "4", "5"})
        ids.append(addDefect(defects, doc, name));
    const QString touchedBefore = documentUpdatedAt(db, doc);

    // Index 2 is row "3"; offset -1 puts it before "2", which gives 1, 3, 2, 4, 5.
    test::await(defects.move(doc, ids.at(2), -1));

    const QList<Defect> list = test::await(defects.list(doc));
    QCOMPARE(descriptions(list), QStringList({"1", "3", "2", "4", "5"}));
    verifyPositions(list);
    // Every row was rewritten and recorded: insert + move.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM defects WHERE rev = 2").toInt(), 5);
    QVERIFY(documentUpdatedAt(db, doc) > touchedBefore);
}

// Index picks one of three rows, 0 to 2, and -1 stands for an id that no row has.
void TestDefectsStages::movingOffTheListWritesNothing_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("offset");
    QTest::newRow("first up") << 0 << -1;
    // Row 2 is the last of three, so the target would be index 3, one past the end.
    QTest::newRow("last down") << 2 << 1;
    QTest::newRow("unknown id") << -1 << 1;
}

void TestDefectsStages::movingOffTheListWritesNothing()
{
    QFETCH(int, index);
    QFETCH(int, offset);
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    DefectRepository defects(db, documents);
    const QString doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt));
    QStringList ids;
    for (const char *name : {"a", "b", "c"})
        ids.append(addDefect(defects, doc, name));
    const QString touchedBefore = documentUpdatedAt(db, doc);
    // The three inserts leave each row at revision 1, so the sum is 3. A rewrite of one row would
    // already raise it, even if the order came out the same.
    const int revsBefore = scalar(db, "SELECT SUM(rev) FROM defects").toInt();

    // The negative index must not reach ids.at, which requires a valid position, so that case
    // passes an unknown id instead.
    test::await(defects.move(doc, index < 0 ? QStringLiteral("nope") : ids.at(index), offset));

    QCOMPARE(scalar(db, "SELECT SUM(rev) FROM defects").toInt(), revsBefore);
    QCOMPARE(documentUpdatedAt(db, doc), touchedBefore);
    QCOMPARE(descriptions(test::await(defects.list(doc))), QStringList({"a", "b", "c"}));
}

void TestDefectsStages::deletingRenumbersTheRest()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    DefectRepository defects(db, documents);
    const QString doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt));
    QStringList ids;
    for (const char *name : {"1", "2", "3", "4"})
        ids.append(addDefect(defects, doc, name));
    const QString touchedBefore = documentUpdatedAt(db, doc);

    // Removes row "2". The rows "3" and "4" then move up to the positions 2 and 3.
    test::await(defects.remove(doc, ids.at(1)));

    const QList<Defect> list = test::await(defects.list(doc));
    QCOMPARE(descriptions(list), QStringList({"1", "3", "4"}));
    verifyPositions(list);
    QVERIFY(!test::await(defects.byId(ids.at(1))));
    // The deleted row is still in the table and is left out of the renumbering: it keeps number 2,
    // which the live row "3" now has too. Code that reads the table directly must therefore look
    // at deleted_at.
    QCOMPARE(scalar(db, "SELECT number FROM defects WHERE id = ?", {ids.at(1)}).toInt(), 2);
    QVERIFY(scalar(db, "SELECT deleted_at FROM defects WHERE id = ?", {ids.at(1)}).isValid());
    QCOMPARE(scalar(db, "SELECT operation FROM sync_outbox WHERE entity_id = ?", {ids.at(1)}).toString(),
             QStringLiteral("delete"));
    QVERIFY(documentUpdatedAt(db, doc) > touchedBefore);

    // Deleting the rest, down to an empty list, still touches the document.
    for (const Defect &d : list)
        test::await(defects.remove(doc, d.id));
    QVERIFY(test::await(defects.list(doc)).isEmpty());
}

void TestDefectsStages::rowsOfEqualOrderAreListedByNumber()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    DefectRepository defects(db, documents);
    const QString doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt));
    const QString a = addDefect(defects, doc, "a");
    const QString b = addDefect(defects, doc, "b");
    // As may arrive from another device: equal orders, numbers the other way round.
    exec(db, "UPDATE defects SET sort_order = 7, number = 9 WHERE id = ?", {a});
    exec(db, "UPDATE defects SET sort_order = 7, number = 8 WHERE id = ?", {b});
    // Both orders are 7, so the numbers decide: 8 comes before 9 and "b" is listed first. The
    // order of insertion would have given "a" first.
    QCOMPARE(descriptions(test::await(defects.list(doc))), QStringList({"b", "a"}));
}

void TestDefectsStages::savingUnderADeletedIdKeepsItDeleted()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    DefectRepository defects(db, documents);
    const QString doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt));
    const QString id = addDefect(defects, doc, "gone");
    test::await(defects.remove(doc, id));
    const QString touchedBefore = documentUpdatedAt(db, doc);

    // Operation and creation time are joined into one text, so a single comparison notices both a
    // changed operation and an entry queued again.
    const QString outboxBefore =
        scalar(db, "SELECT operation || ':' || created_at FROM sync_outbox WHERE entity_id = ?", {id}).toString();

    // The edit is refused aloud: the row stays deleted, nothing is queued or touched.
    DefectFields late;
    late.description = "late edit";
    QVERIFY_THROWS_EXCEPTION(RecordDeletedError, test::await(defects.save(doc, id, late)));
    QVERIFY(!test::await(defects.byId(id)));
    // Read by SQL because byId no longer returns the row, so it could not show whether the late
    // text had been written.
    QCOMPARE(scalar(db, "SELECT description FROM defects WHERE id = ?", {id}).toString(), QStringLiteral("gone"));
    QCOMPARE(scalar(db, "SELECT operation || ':' || created_at FROM sync_outbox WHERE entity_id = ?", {id}).toString(),
             outboxBefore);
    QCOMPARE(documentUpdatedAt(db, doc), touchedBefore);

    // Stages share the rule.
    InspectionStageRepository stages(db, documents);
    const QString stage = test::await(stages.save(doc, std::nullopt, InspectionStageFields{"s", std::nullopt, "ok"}));
    test::await(stages.remove(doc, stage));
    QVERIFY_THROWS_EXCEPTION(RecordDeletedError,
                             test::await(stages.save(doc, stage, InspectionStageFields{"late", std::nullopt, "ok"})));
    QCOMPARE(scalar(db, "SELECT title FROM inspection_stages WHERE id = ?", {stage}).toString(), QStringLiteral("s"));

    // A given id without any row is a new row at the end.
    const QString fresh = test::await(defects.save(doc, QStringLiteral("given-id"), late));
    QCOMPARE(fresh, QStringLiteral("given-id"));
    // The deleted defect had number 1 as well. It no longer counts, so the new row starts the list
    // again at 1.
    QCOMPARE(test::await(defects.byId(fresh))->number, 1);
}

// All six saves are started before the first is awaited, so they can overlap. If two of them took
// the same last number, the list would hold a duplicate and verifyPositions would fail. Which text
// got which number is left open.
void TestDefectsStages::concurrentSavesGetDistinctNumbers()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    DefectRepository defects(db, documents);
    const QString doc = test::await(documents.create(DocumentType::DefectReport, std::nullopt));
    // A task can be moved but not copied, hence std::vector and the std::move into await below.
    std::vector<QCoro::Task<QString>> tasks;
    for (int i = 0; i < 6; ++i) {
        DefectFields fields;
        fields.description = QString::number(i);
        tasks.push_back(defects.save(doc, std::nullopt, fields));
    }
    for (auto &task : tasks)
        test::await(std::move(task));
    verifyPositions(test::await(defects.list(doc)));
}

void TestDefectsStages::stagesFollowTheSameRules()
{
    test::TempDataRoot root;
    AppDatabase db;
    DocumentRepository documents(db);
    InspectionStageRepository stages(db, documents);
    const QString doc = test::await(documents.create(DocumentType::InspectionAct, std::nullopt));
    QStringList ids;
    for (const char *title : {"s1", "s2", "s3"})
        ids.append(test::await(stages.save(doc, std::nullopt, InspectionStageFields{title, std::nullopt, "ok"})));

    // The steps in turn: s1, s2, s3 becomes s2, s1, s3 by the move, then s2, s1 by the removal.
    // The edit of s2 must leave it in first place.
    test::await(stages.move(doc, ids.at(0), 1));
    test::await(stages.remove(doc, ids.at(2)));
    // The third field was "ok" and is now empty. The edit has to clear the stored conclusion, not
    // keep the old one.
    test::await(stages.save(doc, ids.at(1), InspectionStageFields{"s2 edited", "c", std::nullopt}));

    const QList<InspectionStage> list = test::await(stages.list(doc));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).title, QStringLiteral("s2 edited"));
    QCOMPARE(list.at(1).title, QStringLiteral("s1"));
    for (qsizetype i = 0; i < list.size(); ++i) {
        QCOMPARE(list.at(i).number, i + 1);
        QCOMPARE(list.at(i).sortOrder, i + 1);
    }
    QVERIFY(!list.at(0).conclusion);
    // Three inserts, a move, a removal and an edit leave 3 entries, one for each stage rather than
    // one for each write.
    QCOMPARE(outboxCount(db, "inspection_stages"), 3);
}

// No widgets are used, so a QCoreApplication is enough. The moc output is included below because
// the Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestDefectsStages)
#include "test_defects_stages.moc"
