#include "xlsx_test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <stdexcept>

namespace kelmor::test {
namespace {

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

} // namespace

void writeZip(const QString &path, const ZipEntries &entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        throw std::runtime_error("cannot create test archive");
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(it.key())) || file.write(it.value()) != it.value().size())
            throw std::runtime_error("cannot write test archive entry");
        file.close();
    }
    zip.close();
}

QByteArray zipEntry(const QString &path, const QString &name)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name, QuaZip::csSensitive))
        return {};
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray worksheetXml(const QByteArray &sheetData)
{
    return kDeclaration +
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + sheetData +
           "</sheetData></worksheet>";
}

void writeZipStreamed(const QString &path, const ZipEntries &entries, const QString &entry, const QByteArray &before,
                      const std::function<QByteArray()> &next)
{
    ZipEntries others = entries;
    const QByteArray text = others.take(entry);
    const qsizetype at = text.indexOf(before);
    if (at < 0)
        throw std::runtime_error("the streamed part lacks the text to put the pieces before");
    writeZip(path, others);

    QuaZip zip(path);
    if (!zip.open(QuaZip::mdAdd))
        throw std::runtime_error("cannot reopen test archive");
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry)))
        throw std::runtime_error("cannot write test archive entry");
    file.write(text.left(at));
    for (QByteArray bytes = next(); !bytes.isEmpty(); bytes = next()) {
        if (file.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write test archive entry");
    }
    file.write(text.mid(at));
    file.close();
    zip.close();
}

void writeZipRepeating(const QString &path, const ZipEntries &entries, const QString &entry, const QByteArray &before,
                       const QByteArray &unit, qint64 count)
{
    constexpr qint64 kUnitsAChunk = 10'000;
    const QByteArray chunk = unit.repeated(qsizetype(qMin(count, kUnitsAChunk)));
    qint64 left = count;
    writeZipStreamed(path, entries, entry, before, [&] {
        const qint64 units = qMin(left, kUnitsAChunk);
        left -= units;
        return units == kUnitsAChunk ? chunk : unit.repeated(qsizetype(units));
    });
}

void writeRepeatedRowsWorkbook(const QString &path, const QByteArray &head, const QByteArray &row, qint64 count)
{
    writeZipRepeating(path, handWorkbook({{QStringLiteral("clients"), head + "\n"}}),
                      QStringLiteral("xl/worksheets/sheet1.xml"), "</sheetData>", row, count);
}

ZipEntries handWorkbook(const QList<QPair<QString, QByteArray>> &sheets, const QByteArray &sharedStrings)
{
    ZipEntries entries;
    QByteArray sheetList;
    QByteArray relations;
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        sheetList += "<sheet name=\"" + sheets[i].first.toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        relations += "<Relationship Id=\"rId" + n +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                     "Target=\"worksheets/sheet" +
                     n + ".xml\"/>";
        entries.insert(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), worksheetXml(sheets[i].second));
    }
    entries.insert(QStringLiteral("xl/workbook.xml"),
                   kDeclaration +
                       "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>" +
                       sheetList + "</sheets></workbook>");
    entries.insert(QStringLiteral("xl/_rels/workbook.xml.rels"),
                   kDeclaration +
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                       relations + "</Relationships>");
    if (!sharedStrings.isNull()) {
        entries.insert(QStringLiteral("xl/sharedStrings.xml"),
                       kDeclaration + "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                           sharedStrings + "</sst>");
    }
    return entries;
}

QString fixturePath(const QString &name)
{
    return QDir(QStringLiteral(KELMOR_EXCEL_TEST_DIR)).filePath(QStringLiteral("fixtures/") + name);
}

namespace {

QString readerScript()
{
    return QDir(QStringLiteral(KELMOR_EXCEL_TEST_DIR)).filePath(QStringLiteral("tools/read_workbook.py"));
}

} // namespace

QString resaveWithLibreOffice(const QString &path, const QString &out)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3 is missing: run scripts/install-deps.sh");
    QString error;
    runProgram(QStringLiteral("/usr/bin/python3"), {readerScript(), QStringLiteral("libreoffice-xlsx"), path, out},
               &error, 240'000);
    return error;
}

ExternalRead readWithTool(const QString &tool, const QString &path)
{
    ExternalRead read;
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("cells.json"));
    const QString script = readerScript();
    if (!QFile::exists(QStringLiteral("/usr/bin/python3"))) {
        read.error = QStringLiteral("/usr/bin/python3 is missing: run scripts/install-deps.sh");
        return read;
    }
    runProgram(QStringLiteral("/usr/bin/python3"), {script, tool, path, out}, &read.error, 240'000);
    if (!read.error.isEmpty())
        return read;
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = QStringLiteral("the reader wrote no result");
        return read;
    }
    const QJsonArray sheets = QJsonDocument::fromJson(file.readAll()).object().value(u"sheets").toArray();
    for (const QJsonValue &sheet : sheets) {
        ExternalSheet external;
        external.name = sheet[u"name"].toString();
        for (const QJsonValue &row : sheet[u"rows"].toArray()) {
            QStringList cells;
            for (const QJsonValue &cell : row.toArray())
                cells.append(cell.toString());
            external.rows.append(cells);
        }
        read.sheets.append(external);
    }
    return read;
}

QList<QStringList> denseRows(const XlsxRows &read)
{
    QList<QStringList> rows;
    for (const SheetRow &row : read.rows)
        rows.append(row.cells(read.columns.size()));
    return rows;
}

QList<QStringList> withoutTrailingBlanks(QList<QStringList> rows)
{
    for (QStringList &row : rows) {
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
    }
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

} // namespace kelmor::test
