/*
 * Compares two ways to reach the same SQLite table: creating it and then adding columns with ALTER
 * TABLE, or letting NewTableStatements write those columns into the creation statement before it
 * is run. One test builds both in separate files and compares what SQLite stored; the others check
 * repeated additions and refused input on the statements alone. A table has to be registered with
 * addTable before addColumns can name it.
 */
#include "core/database/new_table_statements.h"
#include "core/database/schema_steps.h"
#include "core/database/sql_connection.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kelmor;
using namespace kelmor::schema_steps;

// Columns written into a creation statement must give the same table, down to the
// stored text, as the same columns added to an existing table one ALTER TABLE at a time.
class TestNewTableStatements : public QObject
{
    Q_OBJECT

private slots:
    void sameTableAsAlterTable_data();
    void sameTableAsAlterTable();
    void columnAlreadyInTheStatementIsNotAddedTwice();
    void refusesWhatIsNotATableOrNotCreated();
};

void TestNewTableStatements::sameTableAsAlterTable_data()
{
    QTest::addColumn<QString>("create");
    QTest::addColumn<QStringList>("added");

    // SQLite adds a NOT NULL column to an existing table only with a default that is not null,
    // hence the DEFAULT 0.
    const QStringList two{QStringLiteral("org_id TEXT"), QStringLiteral("rev INTEGER NOT NULL DEFAULT 0")};
    QTest::newRow("columns only") << QStringLiteral("CREATE TABLE t (\n  id TEXT PRIMARY KEY,\n  name TEXT\n)") << two;
    QTest::newRow("foreign key")
        << QStringLiteral("CREATE TABLE t (\n  id TEXT PRIMARY KEY,\n  p TEXT,\n  FOREIGN KEY (p) REFERENCES t(id) ON "
                          "DELETE CASCADE\n)")
        << two;
    QTest::newRow("composite key and check")
        << QStringLiteral("CREATE TABLE t (a TEXT, b INTEGER CHECK (b IN (1, 2)), PRIMARY KEY (a, b), CHECK (a <> ''))")
        << two;
    // The bracket in 'x, (y' is never closed, so a scan that counts brackets or splits at commas
    // without skipping quoted text would lose its place.
    QTest::newRow("comma and brackets in a default")
        << QStringLiteral("CREATE TABLE t (a TEXT DEFAULT 'x, (y', b TEXT DEFAULT (lower('A,B')))") << two;
    QTest::newRow("if not exists, lower case")
        << QStringLiteral("create table if not exists t(a text, constraint u unique (a))")
        << QStringList{QStringLiteral("  c TEXT  ")};
    // unique_code and check_sum start with constraint keywords but are columns; only the last
    // entry is a table constraint.
    QTest::newRow("column named like a constraint")
        << QStringLiteral("CREATE TABLE t (unique_code TEXT, check_sum TEXT, UNIQUE (unique_code))") << two;
}

void TestNewTableStatements::sameTableAsAlterTable()
{
    QFETCH(QString, create);
    QFETCH(QStringList, added);

    QTemporaryDir dir;
    auto altered = SqlConnection::open(dir.filePath(QStringLiteral("altered.sqlite")));
    altered->exec(create);
    addColumns(*altered, QStringLiteral("t"), added);

    NewTableStatements tables;
    tables.addTable(create);
    QVERIFY(tables.hasTable(QStringLiteral("t")));
    tables.addColumns(QStringLiteral("t"), added);
    auto created = SqlConnection::open(dir.filePath(QStringLiteral("created.sqlite")));
    for (const QString &statement : tables.statements())
        created->exec(statement);

    // SQLite keeps the creation text and ALTER TABLE edits it, so equal texts also mean equal
    // spacing and the same place for the new columns.
    const QString storedSql = QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 't'");
    QCOMPARE(created->scalar(storedSql).toString(), altered->scalar(storedSql).toString());
    QCOMPARE(columnNames(*created, QStringLiteral("t")), columnNames(*altered, QStringLiteral("t")));
}

void TestNewTableStatements::columnAlreadyInTheStatementIsNotAddedTwice()
{
    NewTableStatements tables;
    tables.addTable(QStringLiteral("CREATE TABLE t (id TEXT, rev INTEGER)"));
    tables.addTable(QStringLiteral("CREATE TABLE IF NOT EXISTS t (other TEXT)"));
    tables.addColumns(QStringLiteral("t"), {QStringLiteral("rev INTEGER"), QStringLiteral("org_id TEXT")});
    // org_id is in the statement by now, so adding it again changes nothing, just as rev and the
    // second CREATE of t did not.
    tables.addColumns(QStringLiteral("t"), {QStringLiteral("org_id TEXT")});
    QCOMPARE(tables.statements(), QStringList{QStringLiteral("CREATE TABLE t (id TEXT, rev INTEGER, org_id TEXT)")});
}

void TestNewTableStatements::refusesWhatIsNotATableOrNotCreated()
{
    NewTableStatements tables;
    QVERIFY_THROWS_EXCEPTION(std::logic_error, tables.addTable(QStringLiteral("CREATE INDEX i ON t(a)")));
    // The closing bracket is missing, so there is no end of the column list to write before.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, tables.addTable(QStringLiteral("CREATE TABLE t (a TEXT")));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, tables.addColumns(QStringLiteral("t"), {QStringLiteral("a TEXT")}));
    // The refused statements have left no table t behind.
    QVERIFY(!tables.hasTable(QStringLiteral("t")));
}

QTEST_GUILESS_MAIN(TestNewTableStatements)
#include "test_new_table_statements.moc"
