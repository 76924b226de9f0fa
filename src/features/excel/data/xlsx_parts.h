#pragma once

#include <QByteArray>
#include <QStringList>

namespace kelmor::xlsx_parts {

// The XML texts of a written workbook. Each part starts with the XML declaration and a
// line break, stands one element a line indented by two spaces a level, and ends with
// its closing root tag and a line break.

QByteArray contentTypes(int sheetCount);
QByteArray packageRels();
QByteArray workbook(const QStringList &sheetNames);
QByteArray workbookRels(int sheetCount);
QByteArray styles();

// A worksheet is written in three pieces so that its rows can be streamed: the head up
// to the opening of `sheetData`, one `rowXml` line per row, and the tail. A sheet
// without rows is `emptyWorksheet`.
QByteArray worksheetHead();
// One `row` line: `row` is the 1-based row number; every cell, also an empty one, is an
// inline string with its reference ("A1", "B1", ...).
QByteArray rowXml(int row, const QStringList &cells);
QByteArray worksheetTail();
QByteArray emptyWorksheet();

} // namespace kelmor::xlsx_parts
