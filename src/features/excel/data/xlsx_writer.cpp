/*
 * Turns a list of sheets into an XLSX package. Sheet names are checked first, then the fixed parts
 * go into the ZIP, then one worksheet part per sheet, and a final commit finishes the file. Rows
 * are appended one at a time as they are produced.
 */
#include "features/excel/data/xlsx_writer.h"

#include "core/storage/zip_writer.h"
#include "features/excel/data/xlsx_errors.h"
#include "features/excel/data/xlsx_parts.h"

#include <QSet>

#include <stdexcept>

namespace kelmor {
namespace {

void writeWorksheet(ZipWriter &zip, const QString &name, const XlsxSheet &sheet)
{
    zip.beginEntry(name);
    // A sheet with a row source takes the long path even if that source yields nothing.
    if (sheet.rows.isEmpty() && !sheet.moreRows) {
        zip.append(xlsx_parts::emptyWorksheet());
        return;
    }
    zip.append(xlsx_parts::worksheetHead());
    // Numbering runs on across both loops: after 3 listed rows, the first row from `moreRows` is
    // number 4.
    int number = 0;
    for (const QStringList &row : sheet.rows)
        zip.append(xlsx_parts::rowXml(++number, row));
    if (sheet.moreRows) {
        // One list is passed to every call, so a source finds the previous row's cells in it and
        // must replace them.
        for (QStringList row; sheet.moreRows(row);)
            zip.append(xlsx_parts::rowXml(++number, row));
    }
    zip.append(xlsx_parts::worksheetTail());
}

} // namespace

void writeXlsxWorkbook(const QString &path, const XlsxSheets &sheets)
{
    // Checked before the ZIP is opened, so a duplicate leaves nothing on disk. The comparison is
    // case-sensitive.
    QStringList names;
    QSet<QString> seen;
    for (const XlsxSheet &sheet : sheets) {
        if (seen.contains(sheet.name))
            throw std::invalid_argument("Duplicate sheet name");
        seen.insert(sheet.name);
        names.append(sheet.name);
    }
    const int count = int(sheets.size());

    try {
        ZipWriter zip(path);
        zip.writeEntry(QStringLiteral("[Content_Types].xml"), xlsx_parts::contentTypes(count));
        zip.writeEntry(QStringLiteral("_rels/.rels"), xlsx_parts::packageRels());
        zip.writeEntry(QStringLiteral("xl/workbook.xml"), xlsx_parts::workbook(names));
        zip.writeEntry(QStringLiteral("xl/_rels/workbook.xml.rels"), xlsx_parts::workbookRels(count));
        zip.writeEntry(QStringLiteral("xl/styles.xml"), xlsx_parts::styles());
        // Parts are numbered from 1 in list order, the order `names` was built in.
        for (int i = 0; i < count; ++i)
            writeWorksheet(zip, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), sheets[i]);
        zip.commit();
    } catch (const ZipWriteError &error) {
        throw XlsxFileError(error.message(), path);
    }
}

} // namespace kelmor
