#pragma once

#include "features/excel/domain/sheet_row.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kelmor {

// Hands out the rows of a sheet one at a time while it is written, so that a long sheet
// is never held whole: fills `row` with the next row and answers true, or answers false
// when none is left. Called on the writing thread.
using XlsxRowSource = std::function<bool(QStringList &row)>;

// One sheet to write: its name and its rows of text cells (rows may differ in length).
struct XlsxSheet {
    QString name;
    QList<QStringList> rows;
    // When set, the rows it hands out follow `rows`.
    XlsxRowSource moreRows;
};

// The sheets of a workbook to write, in order: the first becomes sheet 1. Names are
// distinct.
using XlsxSheets = QList<XlsxSheet>;

// The rows read from one sheet.
struct XlsxRows {
    // The first row's cell texts as stored, one per column position ("" where no cell
    // stood); empty when the sheet has no rows.
    QStringList header;
    // The keys of every row: the distinct non-empty trimmed header texts, in the order
    // in which they first appear in the header.
    QStringList columns;
    // The data rows that hold at least one non-empty value, in sheet order; each holds
    // the non-empty trimmed cell texts by their index in `columns`.
    QList<SheetRow> rows;

    // The value of `column` in row `row`; "" when the sheet has no such column.
    QString value(qsizetype row, const QString &column) const;
};

// The unpacked bytes that one row of the widest import takes at most: a cell for each
// column of the importable kind with the most columns (clients: thirteen), each some 64
// bytes of markup (a shared string's cell with its item in the table, or an inline string
// with its reference) around 96 bytes of text (48 Cyrillic letters). An ordinary clients
// row takes about half of that.
qint64 xlsxWidestImportRowBytes();

// What the reader accepts before it refuses a workbook as too large to be real. The
// sizes count unpacked bytes of the parts the reader parses; rows and cells count the
// `row` and `c` elements of the sheet (empty ones too) and the shared strings, so that
// a small file of many tiny rows is refused before its rows are held; depth counts the
// elements open at once in one part (a workbook needs about ten), so that a part of
// nothing but opening tags does not grow the parser's stack.
//
// The reader's time grows with the bytes it parses and the text it hands out, not with
// the bytes of the file, so both are also held to what the file's size accounts for:
// `maxUnpackedPerFileByte` times its bytes, and never less than `unpackedAlwaysAllowed`.
// Workbooks unpack to some 5 to 30 times their size; a small file that unpacks to far
// more (a table of millions of tiny shared strings) is refused before it takes more than
// about a second of processor time per MB. The text that cells take from the shared
// strings counts against the same allowance, in characters, since a short cell can name
// a long shared string again and again.
//
// The byte limits follow from the row limit: every row as wide as the widest import
// needs (xlsxWidestImportRowBytes), so that a workbook of ordinary rows within the row
// limit is never refused for its bytes. One part may take all of them (a sheet of inline strings holds
// its text itself). The reader streams, so they cost processor time, not memory: the
// memory is what the rows handed out hold.
struct XlsxReadLimits {
    qint64 maxRows = 200'000;
    qint64 maxFileBytes = 64ll << 20;
    int maxEntries = 4096;
    qint64 maxPartBytes = maxRows * xlsxWidestImportRowBytes();
    qint64 maxTotalBytes = maxPartBytes;
    qint64 maxCells = 4'000'000;
    int maxDepth = 256;
    qint64 maxUnpackedPerFileByte = 100;
    qint64 unpackedAlwaysAllowed = 8ll << 20;
};

} // namespace kelmor
