#pragma once

#include "features/excel/domain/import_records.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace kelmor {

// The entries of an import's error report: the rows the import leaves out (errors and
// skipped duplicates) in sheet order, the rows that the report would write alike (the
// same status, messages and values of the kind's columns) summarised in one entry at the
// place of the first of them. A workbook of one row repeated a hundred thousand times is
// so reported in one entry, not in one for each repeat.
//
// An entry's cells: the row number (for several rows their numbers, runs of consecutive
// numbers as "3-199001", the first kListedRuns runs and then "…"), the status, the
// reason (the messages, for several rows followed by "N identical rows") and the values
// of the kind's columns.
class ImportReportEntries {
public:
    // At most this many runs of row numbers are listed in an entry.
    static constexpr int kListedRuns = 20;

    // Groups the reported rows of `preview`, which the entries share (its rows are read,
    // never copied).
    explicit ImportReportEntries(ExcelImportPreview preview);

    bool isEmpty() const { return m_entries.empty(); }
    qsizetype size() const { return qsizetype(m_entries.size()); }
    // "row_number", "status", "reason" and the names of the kind's columns.
    QStringList header() const;
    // The cells of the entry at `index`, in the order of the header.
    QStringList cells(qsizetype index) const;

    static bool isReported(const ExcelImportRow &row);

private:
    struct Entry {
        qsizetype firstPlace = 0;
        int rows = 1;
        // The runs of consecutive row numbers, once the entry stands for more than one row.
        std::vector<std::pair<int, int>> runs;
        // More rows than the runs list.
        bool unlisted = false;

        void add(int rowNumber, int firstRowNumber);
    };

    // Whether the report writes the two rows alike, all but their numbers.
    bool writtenAlike(const ExcelImportRow &a, const ExcelImportRow &b) const;
    size_t writtenHash(const ExcelImportRow &row, size_t seed) const;
    QString rowNumbers(const Entry &entry) const;

    ExcelImportPreview m_preview;
    std::vector<Entry> m_entries;
};

} // namespace kelmor
