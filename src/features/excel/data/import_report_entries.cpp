/*
 * Condenses the rows an import leaves out into report entries. All grouping happens once, in the
 * constructor, which finds a candidate entry by hash and confirms it by comparing the rows. An
 * entry keeps just the place of its first row, a count and its row-number runs, so the cells are
 * built on request from the preview held here.
 */
#include "features/excel/data/import_report_entries.h"

#include <QHash>
#include <QHashFunctions>

namespace kelmor {

// Called for the second and later rows of an entry, in sheet order; the first row is already in
// the initial count of 1 and its run is made up here. With first row 3, adding 4 and then 7 gives
// the runs 3-4 and 7-7. A row that would open a run past the limit only sets the flag, and later
// rows are still counted.
void ImportReportEntries::Entry::add(int rowNumber, int firstRowNumber)
{
    ++rows;
    if (runs.empty())
        runs.emplace_back(firstRowNumber, firstRowNumber);
    if (unlisted)
        return;
    if (runs.back().second + 1 == rowNumber)
        runs.back().second = rowNumber;
    else if (int(runs.size()) < kListedRuns)
        runs.emplace_back(rowNumber, rowNumber);
    else
        unlisted = true;
}

ImportReportEntries::ImportReportEntries(ExcelImportPreview preview) : m_preview(std::move(preview))
{
    // Read through a const view: the rows are shared with the caller's preview, and a
    // non-const walk would copy all of them.
    const QList<ExcelImportRow> &rows = std::as_const(m_preview.rows);
    const size_t seed = qGlobalQHashSeed();
    // The hash of what the report writes of a row -> the entry of the first row written
    // so. A row whose hash an unlike row took first gets an entry of its own.
    QHash<size_t, qsizetype> entryOf;
    for (qsizetype place = 0; place < rows.size(); ++place) {
        const ExcelImportRow &row = rows.at(place);
        if (!isReported(row))
            continue;
        const size_t hash = writtenHash(row, seed);
        // A matching hash alone does not merge rows. When the comparison fails, the table keeps
        // pointing at the earlier entry, so later repeats of the unlike row get entries of their
        // own too.
        if (const auto found = entryOf.constFind(hash); found != entryOf.cend()) {
            Entry &entry = m_entries[size_t(found.value())];
            const ExcelImportRow &first = rows.at(entry.firstPlace);
            if (writtenAlike(first, row)) {
                entry.add(row.rowNumber, first.rowNumber);
                continue;
            }
        } else {
            entryOf.insert(hash, qsizetype(m_entries.size()));
        }
        m_entries.push_back(Entry{place});
    }
}

bool ImportReportEntries::isReported(const ExcelImportRow &row)
{
    return row.status == ImportRowStatus::Error || row.status == ImportRowStatus::WillSkip;
}

QStringList ImportReportEntries::header() const
{
    QStringList header{QStringLiteral("row_number"), QStringLiteral("status"), QStringLiteral("reason")};
    for (const ExcelColumnDefinition &column : std::as_const(m_preview.columns))
        header.append(column.name);
    return header;
}

QStringList ImportReportEntries::cells(qsizetype index) const
{
    const Entry &entry = m_entries.at(size_t(index));
    const ExcelImportRow &row = std::as_const(m_preview.rows).at(entry.firstPlace);
    QString reason = row.messages.join(QStringLiteral("; "));
    // The count includes the first row: messages "a" and "b" on three rows give "a; b; 3 identical
    // rows".
    if (entry.rows > 1) {
        if (!reason.isEmpty())
            reason += QStringLiteral("; ");
        reason += QStringLiteral("%1 identical rows").arg(entry.rows);
    }
    QStringList cells{rowNumbers(entry), importRowStatusName(row.status), reason};
    cells.reserve(3 + m_preview.columns.size());
    for (const ExcelColumnDefinition &column : std::as_const(m_preview.columns))
        cells.append(row.values.value(column.name));
    return cells;
}

bool ImportReportEntries::writtenAlike(const ExcelImportRow &a, const ExcelImportRow &b) const
{
    if (a.status != b.status || a.messages != b.messages)
        return false;
    for (const ExcelColumnDefinition &column : std::as_const(m_preview.columns)) {
        if (a.values.view(column.name) != b.values.view(column.name))
            return false;
    }
    return true;
}

// Each hash seeds the next, so the order of messages and columns matters. It must cover nothing
// that writtenAlike ignores, such as the row number, or rows written alike would no longer meet in
// one entry.
size_t ImportReportEntries::writtenHash(const ExcelImportRow &row, size_t seed) const
{
    size_t hash = qHashMulti(seed, int(row.status));
    for (const QString &message : row.messages)
        hash = qHashMulti(hash, message);
    for (const ExcelColumnDefinition &column : std::as_const(m_preview.columns))
        hash = qHashMulti(hash, row.values.view(column.name));
    return hash;
}

QString ImportReportEntries::rowNumbers(const Entry &entry) const
{
    // An entry of one row never had its runs filled, so its number comes from the row itself.
    if (entry.runs.empty())
        return QString::number(std::as_const(m_preview.rows).at(entry.firstPlace).rowNumber);
    QStringList listed;
    for (const auto &[first, last] : entry.runs)
        listed.append(first == last ? QString::number(first) : QStringLiteral("%1-%2").arg(first).arg(last));
    if (entry.unlisted)
        listed.append(QStringLiteral("…"));
    return listed.join(QStringLiteral(", "));
}

} // namespace kelmor
