#pragma once

#include "features/excel/data/xlsx_workbook.h"
#include "support/run_program.h"
#include "support/work_cost.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace kelmor::test {

// Entries of a ZIP archive by name; written in name order.
using ZipEntries = QMap<QString, QByteArray>;

// Writes `entries` as a Deflate ZIP archive.
void writeZip(const QString &path, const ZipEntries &entries);
// The unpacked bytes of one entry; empty when the archive has none of that name.
QByteArray zipEntry(const QString &path, const QString &name);

// The parts of a minimal workbook laid out as spreadsheet programs write it: the sheets
// named in `sheets` (name -> inner XML of its `sheetData`), related as rId1, rId2, ... to
// "worksheets/sheet1.xml", ...; with `sharedStrings` (the inner XML of `sst`) when given.
ZipEntries handWorkbook(const QList<QPair<QString, QByteArray>> &sheets, const QByteArray &sharedStrings = {});
QByteArray worksheetXml(const QByteArray &sheetData);
// Writes `entries` as writeZip does, with the pieces that `next` hands out, until it
// hands out an empty one, put into the entry `entry` before the first `before` in it and
// streamed into the archive, so that a part of hundreds of megabytes is never held whole.
void writeZipStreamed(const QString &path, const ZipEntries &entries, const QString &entry, const QByteArray &before,
                      const std::function<QByteArray()> &next);
// Writes `entries` as writeZip does, with `count` copies of `unit` put into the entry
// `entry` before the first `before` in it, streamed into the archive so that a part of
// millions of small elements is never held whole.
void writeZipRepeating(const QString &path, const ZipEntries &entries, const QString &entry, const QByteArray &before,
                       const QByteArray &unit, qint64 count);
// Writes a workbook of one sheet "clients" whose data is `head` followed by `count`
// copies of `row` (XML of `row` elements), streamed as by writeZipRepeating.
void writeRepeatedRowsWorkbook(const QString &path, const QByteArray &head, const QByteArray &row, qint64 count);

// A committed fixture workbook of tests/features/excel/fixtures.
QString fixturePath(const QString &name);

// Every cell of every sheet as an independent reader sees it.
struct ExternalSheet {
    QString name;
    QList<QStringList> rows;
};
struct ExternalRead {
    // Empty on success, else what the reader reported.
    QString error;
    QList<ExternalSheet> sheets;
};
// Reads `path` with "openpyxl" or "libreoffice" through tools/read_workbook.py run by
// /usr/bin/python3.
ExternalRead readWithTool(const QString &tool, const QString &path);

// The data rows read, each as one text per column of `read.columns` ("" where none).
QList<QStringList> denseRows(const XlsxRows &read);

// Has LibreOffice open `path` and save it as its own XLSX at `out`; returns what went
// wrong, or an empty text.
QString resaveWithLibreOffice(const QString &path, const QString &out);

// Rows without trailing empty cells, and without trailing empty rows.
QList<QStringList> withoutTrailingBlanks(QList<QStringList> rows);

} // namespace kelmor::test
