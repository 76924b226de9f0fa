#include "features/excel/data/xlsx_parts.h"

#include "features/excel/data/xlsx_cell_text.h"

namespace kelmor::xlsx_parts {
namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kPackageRelsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr char kOfficeRelsNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QByteArray relationship(const QByteArray &id, const char *type, const QByteArray &target)
{
    return "  <Relationship Id=\"" + id + "\" Type=\"" + kOfficeRelsNs + "/" + type + "\" Target=\"" + target +
           "\"/>\n";
}

} // namespace

QByteArray contentTypes(int sheetCount)
{
    QByteArray xml = kDeclaration;
    xml += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
           "  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
           "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
           "  <Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>\n"
           "  <Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>\n";
    for (int i = 1; i <= sheetCount; ++i) {
        xml += "  <Override PartName=\"/xl/worksheets/sheet" + QByteArray::number(i) +
               ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>\n";
    }
    xml += "</Types>\n";
    return xml;
}

QByteArray packageRels()
{
    QByteArray xml = kDeclaration;
    xml += QByteArray("<Relationships xmlns=\"") + kPackageRelsNs + "\">\n";
    xml += relationship("rId1", "officeDocument", "xl/workbook.xml");
    xml += "</Relationships>\n";
    return xml;
}

QByteArray workbook(const QStringList &sheetNames)
{
    QByteArray xml = kDeclaration;
    xml += QByteArray("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kOfficeRelsNs + "\">\n";
    xml += "  <sheets>\n";
    for (qsizetype i = 0; i < sheetNames.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        xml += "    <sheet name=\"" + xlsxEscape(sheetNames[i]).toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" + n +
               "\"/>\n";
    }
    xml += "  </sheets>\n";
    xml += "</workbook>\n";
    return xml;
}

QByteArray workbookRels(int sheetCount)
{
    QByteArray xml = kDeclaration;
    xml += QByteArray("<Relationships xmlns=\"") + kPackageRelsNs + "\">\n";
    for (int i = 1; i <= sheetCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        xml += relationship("rId" + n, "worksheet", "worksheets/sheet" + n + ".xml");
    }
    xml += relationship("rId" + QByteArray::number(sheetCount + 1), "styles", "styles.xml");
    xml += "</Relationships>\n";
    return xml;
}

QByteArray styles()
{
    QByteArray xml = kDeclaration;
    xml += QByteArray("<styleSheet xmlns=\"") + kMainNs + "\">\n";
    xml += "  <fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Arial\"/></font></fonts>\n"
           "  <fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>\n"
           "  <borders count=\"1\"><border/></borders>\n"
           "  <cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>\n"
           "  <cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>\n";
    xml += "</styleSheet>\n";
    return xml;
}

QByteArray worksheetHead()
{
    QByteArray xml = kDeclaration;
    xml += QByteArray("<worksheet xmlns=\"") + kMainNs + "\">\n";
    xml += "  <sheetData>\n";
    return xml;
}

QByteArray rowXml(int row, const QStringList &cells)
{
    const QByteArray r = QByteArray::number(row);
    if (cells.isEmpty())
        return "    <row r=\"" + r + "\"/>\n";
    QString line = QStringLiteral("    <row r=\"%1\">").arg(row);
    for (qsizetype c = 0; c < cells.size(); ++c) {
        line += QStringLiteral("<c r=\"%1%2\" t=\"inlineStr\"><is><t>").arg(xlsxColumnLetters(int(c) + 1)).arg(row);
        line += xlsxCellXml(cells[c]);
        line += QStringLiteral("</t></is></c>");
    }
    line += QStringLiteral("</row>\n");
    return line.toUtf8();
}

QByteArray worksheetTail()
{
    return "  </sheetData>\n</worksheet>\n";
}

QByteArray emptyWorksheet()
{
    QByteArray xml = kDeclaration;
    xml += QByteArray("<worksheet xmlns=\"") + kMainNs + "\">\n";
    xml += "  <sheetData/>\n";
    xml += "</worksheet>\n";
    return xml;
}

} // namespace kelmor::xlsx_parts
