/*
 * Edits CREATE TABLE texts in memory, so that later columns become part of the statement that
 * creates the table. `parseColumnList` splits a statement at its top-level commas, and the insert
 * position and the column names are both worked out from that split. `NewTableStatements` keeps
 * each table's text and column names in step. A table must be added before its columns are.
 */
#include "core/database/new_table_statements.h"

#include <QRegularExpression>

#include <optional>

#include <stdexcept>

namespace kelmor::schema_steps {
namespace {

// The match ends just past the opening parenthesis, where the column list starts; capture 1 is the
// table name, a bare word without quotes.
const QRegularExpression &createTablePrefix()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The closing \b keeps a column such as `unique_id` or `checked` from passing for a constraint.
bool isTableConstraint(const QString &element)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(CONSTRAINT|PRIMARY\\s+KEY|UNIQUE|CHECK|FOREIGN\\s+KEY)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(element).hasMatch();
}

QString firstWord(const QString &text)
{
    // Compiled once: a new database file reads some two thousand column texts.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return text.trimmed().section(whitespace, 0, 0);
}

// The column list of a CREATE TABLE statement: each element's text and the offset of
// the comma before it (-1 for the first), and the offset of the closing parenthesis.
struct ColumnList {
    struct Element {
        QString text;
        qsizetype commaBefore = -1;
    };
    QList<Element> elements;
    qsizetype close = -1;
};

// Depth starts at 1, inside the list's own parenthesis. In "a TEXT, b NUMERIC(8,2)" the comma
// before b splits, while the one in (8,2) is met at depth 2 and does not.
std::optional<ColumnList> parseColumnList(const QString &statement)
{
    const QRegularExpressionMatch match = createTablePrefix().match(statement);
    if (!match.hasMatch())
        return std::nullopt;
    ColumnList list;
    qsizetype start = match.capturedEnd();
    qsizetype commaBefore = -1;
    int depth = 1;
    QChar quote;
    for (qsizetype i = start; i < statement.size(); ++i) {
        const QChar c = statement.at(i);
        // Commas and parentheses in quoted text don't count. A doubled quote closes and at once
        // reopens the text, so it needs no case of its own.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth == 0) {
                list.elements.append({statement.mid(start, i - start), commaBefore});
                list.close = i;
                return list;
            }
        } else if (c == u',' && depth == 1) {
            list.elements.append({statement.mid(start, i - start), commaBefore});
            commaBefore = i;
            start = i + 1;
        }
    }
    return std::nullopt;
}

} // namespace

// In "CREATE TABLE t (id TEXT, UNIQUE(id))" this gives 23, the comma before UNIQUE, so ", n TEXT"
// written there lands between the two. A list that opens with a constraint gives -1.
qsizetype columnInsertOffset(const QString &statement)
{
    const std::optional<ColumnList> list = parseColumnList(statement);
    if (!list)
        return -1;
    for (const ColumnList::Element &element : list->elements) {
        if (isTableConstraint(element.text))
            return element.commaBefore;
    }
    return list->close;
}

QStringList columnNamesOf(const QString &statement)
{
    QStringList names;
    const std::optional<ColumnList> list = parseColumnList(statement);
    if (!list)
        return names;
    for (const ColumnList::Element &element : list->elements) {
        // Columns come before table constraints, so the first constraint ends the names.
        if (isTableConstraint(element.text))
            break;
        names.append(firstWord(element.text));
    }
    return names;
}

void NewTableStatements::addTable(const QString &statement)
{
    const QRegularExpressionMatch match = createTablePrefix().match(statement);
    if (!match.hasMatch() || columnInsertOffset(statement) < 0)
        throw std::logic_error("not a CREATE TABLE statement with a column list");
    const QString name = match.captured(1);
    if (find(name))
        return; // IF NOT EXISTS: the first statement for a table stands
    m_tables.append({name, statement, columnNamesOf(statement)});
}

bool NewTableStatements::hasTable(const QString &table)
{
    return find(table) != nullptr;
}

// Columns the table already has are skipped by exact, case-sensitive name, also when one
// definition list repeats them.
void NewTableStatements::addColumns(const QString &table, const QStringList &definitions)
{
    Table *entry = find(table);
    if (!entry)
        throw std::logic_error("column added to a table that is not created");
    for (const QString &definition : definitions) {
        const QString trimmed = definition.trimmed();
        const QString column = firstWord(trimmed);
        if (entry->columns.contains(column))
            continue;
        // The offset is worked out anew for each column, as every insertion moves it; the columns
        // thus keep their given order.
        entry->statement.insert(columnInsertOffset(entry->statement), QStringLiteral(", ") + trimmed);
        entry->columns.append(column);
    }
}

QStringList NewTableStatements::statements() const
{
    QStringList result;
    for (const Table &table : m_tables)
        result.append(table.statement);
    return result;
}

// The pointer goes into `m_tables`, so it must not be kept across an append.
NewTableStatements::Table *NewTableStatements::find(const QString &table)
{
    for (Table &entry : m_tables) {
        if (entry.name == table)
            return &entry;
    }
    return nullptr;
}

} // namespace kelmor::schema_steps
