// The workbook writer: what it writes is read back exactly by openpyxl, by LibreOffice
// and by our own reader, and the package holds exactly the expected parts.

#include "features/excel/data/xlsx_cell_text.h"
#include "features/excel/data/xlsx_errors.h"
#include "features/excel/data/xlsx_parts.h"
#include "features/excel/data/xlsx_workbook_service.h"

#include "support/await_task.h"
#include "xlsx_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kelmor;
using kelmor::test::await;

namespace {

const QString kLoneSurrogate = QString(QChar(0xD800));

// Cells that trip careless writers, and what a reader must see of them.
QStringList trickyCells()
{
    return {QStringLiteral("&<>\"' and &amp;"),
            QStringLiteral("  leading and trailing  "),
            QStringLiteral("ООО «Ромашка»"),
            QStringLiteral("line\nbreak\tand tab"),
            QStringLiteral("line1\r\nline2"),
            QStringLiteral("lone\rreturn"),
            QStringLiteral("0012"),
            QStringLiteral("=1+1"),
            QStringLiteral("😀 emoji"),
            QStringLiteral("ctrl") + QChar(0x01) + QChar(0x08) + QChar(0x0B) + QChar(0x0C) + QChar(0x1F) +
                QChar(0xFFFE) + QChar(0xFFFF) + kLoneSurrogate + QStringLiteral("end")};
}

QStringList trickyCellsAsRead()
{
    QStringList cells = trickyCells();
    cells.last() = QStringLiteral("ctrlend");
    return cells;
}

QStringList numbered(const QString &prefix, int count)
{
    QStringList cells;
    for (int i = 1; i <= count; ++i)
        cells.append(prefix + QString::number(i));
    return cells;
}

// Three sheets: data with every tricky cell, a wide row and an empty row; a small second
// sheet; a sheet without rows.
XlsxSheets sampleSheets()
{
    return {XlsxSheet{QStringLiteral("clients"),
                      {numbered(QStringLiteral("h"), 10), trickyCells(), {}, {QStringLiteral("only one")},
                       numbered(QStringLiteral("c"), 30)}},
            XlsxSheet{QStringLiteral("metadata & more"),
                      {{QStringLiteral("type"), QStringLiteral("clients")},
                       {QStringLiteral("version"), QStringLiteral("Kelmor v0.005")}}},
            XlsxSheet{QStringLiteral("empty"), {}}};
}

QList<QList<QStringList>> sampleSheetsAsRead()
{
    const XlsxSheets sheets = sampleSheets();
    QList<QList<QStringList>> read;
    for (const XlsxSheet &sheet : sheets)
        read.append(sheet.rows);
    read[0][1] = trickyCellsAsRead();
    return read;
}

} // namespace

class TestXlsxWriter : public QObject {
    Q_OBJECT

private slots:
    void columnLetters_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("letters");
        QTest::newRow("first") << 1 << "A";
        QTest::newRow("last single") << 26 << "Z";
        QTest::newRow("first double") << 27 << "AA";
        QTest::newRow("AZ") << 52 << "AZ";
        QTest::newRow("BA") << 53 << "BA";
        QTest::newRow("first triple") << 703 << "AAA";
        QTest::newRow("last column of a sheet") << 16384 << "XFD";
    }

    void columnLetters()
    {
        QFETCH(int, column);
        QFETCH(QString, letters);
        QCOMPARE(xlsxColumnLetters(column), letters);
        QCOMPARE(xlsxColumnIndex(letters + QStringLiteral("12")), std::optional<int>(column - 1));
    }

    void escapeKeepsTextAndDropsWhatXmlCannotHold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("markup characters") << "a&b<c>d\"e'f" << "a&amp;b&lt;c&gt;d&quot;e&apos;f";
        QTest::newRow("an entity is escaped once") << "&amp;" << "&amp;amp;";
        QTest::newRow("blanks and line feeds stay") << " a\tb\nc " << " a\tb\nc ";
        // A raw carriage return would reach every reader as a line feed.
        QTest::newRow("a carriage return becomes a reference") << "a\r\nb\rc" << "a&#13;\nb&#13;c";
        QString controls;
        for (char16_t c : {0x00, 0x08, 0x0B, 0x0C, 0x0E, 0x1F, 0xFFFE, 0xFFFF})
            controls += QStringLiteral("x") + QChar(c);
        QTest::newRow("controls and non-characters dropped") << controls << "xxxxxxxx";
        QTest::newRow("lone surrogates dropped")
            << QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b") + QChar(0xDE00) << "ab";
        QTest::newRow("surrogate pairs stay") << QStringLiteral("😀") << QStringLiteral("😀");
    }

    void escapeKeepsTextAndDropsWhatXmlCannotHold()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(xlsxEscape(text), escaped);
    }

    void cellTextEscapesLiteralCharacterCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("xml");
        QTest::newRow("a literal code gets its underscore escaped") << "_x0041_ literal" << "_x005F_x0041_ literal";
        QTest::newRow("lower-case hex digits") << "a_x00e9_" << "a_x005F_x00e9_";
        QTest::newRow("codes sharing an underscore") << "_x005F_x0041_" << "_x005F_x005F_x005F_x0041_";
        QTest::newRow("no code, nothing changes") << "_x41_ _x00G1_ _X0041_ x0041_" << "_x41_ _x00G1_ _X0041_ x0041_";
        QTest::newRow("then escaped for XML") << "<_x000D_>\r" << "&lt;_x005F_x000D_&gt;&#13;";
    }

    void cellTextEscapesLiteralCharacterCodes()
    {
        QFETCH(QString, text);
        QFETCH(QString, xml);
        QCOMPARE(xlsxCellXml(text), xml);
        // The reader's decoding gives the text back.
        QString unescapedXml = xml;
        unescapedXml.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&#13;"), QStringLiteral("\r"));
        QCOMPARE(xlsxDecodeCellText(unescapedXml), text);
    }

    void openpyxlReadsEveryCell()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sample.xlsx"));
        await(XlsxWorkbookService().writeWorkbook(path, sampleSheets()));
        compareExternal(QStringLiteral("openpyxl"), path);
    }

    void libreOfficeReadsEveryCell()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sample.xlsx"));
        await(XlsxWorkbookService().writeWorkbook(path, sampleSheets()));
        compareExternal(QStringLiteral("libreoffice"), path);
    }

    void ownReaderReadsWhatWasWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sample.xlsx"));
        const XlsxWorkbookService service;
        await(service.writeWorkbook(path, sampleSheets()));

        const XlsxRows clients = await(service.readRows(path, QStringLiteral("clients")));
        QCOMPARE(clients.columns, numbered(QStringLiteral("h"), 10));
        QStringList tricky = trickyCellsAsRead();
        tricky[1] = QStringLiteral("leading and trailing");
        QStringList onlyOne(10);
        onlyOne[0] = QStringLiteral("only one");
        const QList<QStringList> expected{tricky, onlyOne, numbered(QStringLiteral("c"), 10)};
        QCOMPARE(test::denseRows(clients), expected);

        const XlsxRows metadata = await(service.readRows(path, QStringLiteral("metadata & more")));
        QCOMPARE(metadata.columns, (QStringList{QStringLiteral("type"), QStringLiteral("clients")}));
        QCOMPARE(test::denseRows(metadata), (QList<QStringList>{{QStringLiteral("version"), QStringLiteral("Kelmor v0.005")}}));

        const XlsxRows empty = await(service.readRows(path, QStringLiteral("empty")));
        QVERIFY(empty.header.isEmpty());
        QVERIFY(empty.rows.isEmpty());
    }

    // Cell texts that look like the format's character codes, and carriage returns, come
    // back as written through LibreOffice: read from our file, and read by us from the
    // file LibreOffice saves. (openpyxl 3.0 shows inline-string codes undecoded.)
    void libreOfficeKeepsLiteralCodesAndCarriageReturns()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("codes.xlsx"));
        const QStringList cells{QStringLiteral("_x0041_ literal"), QStringLiteral("_x000D_"),
                                QStringLiteral("a_x005F_b_x005f_"), QStringLiteral("lone\rreturn"),
                                QStringLiteral("ООО «_x0022_»")};
        await(XlsxWorkbookService().writeWorkbook(path, {XlsxSheet{QStringLiteral("clients"), {cells, cells}}}));

        const test::ExternalRead read = test::readWithTool(QStringLiteral("libreoffice"), path);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.sheets.size(), 1);
        QCOMPARE(test::withoutTrailingBlanks(read.sheets[0].rows), (QList<QStringList>{cells, cells}));

        const QString resaved = dir.filePath(QStringLiteral("resaved.xlsx"));
        const QString error = test::resaveWithLibreOffice(path, resaved);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // LibreOffice stores a literal code escaped, as the format defines.
        QVERIFY(test::zipEntry(resaved, QStringLiteral("xl/sharedStrings.xml")).contains("_x005F_x0041_ literal"));
        const XlsxRows own = await(XlsxWorkbookService().readRows(resaved, QStringLiteral("clients")));
        QCOMPARE(own.header, cells);
        QCOMPARE(test::denseRows(own), (QList<QStringList>{cells}));
    }

    void packageHoldsExactlyItsParts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sample.xlsx"));
        await(XlsxWorkbookService().writeWorkbook(path, sampleSheets()));

        QString error;
        const QString listing = test::runProgram(QStringLiteral("unzip"), {QStringLiteral("-l"), path}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error + QStringLiteral(" (unzip comes with scripts/install-deps.sh)")));
        QStringList names;
        const QStringList lines = listing.split(u'\n');
        bool inList = false;
        for (const QString &line : lines) {
            if (line.trimmed().startsWith(QLatin1String("----"))) {
                if (inList)
                    break;
                inList = true;
                continue;
            }
            if (inList)
                names.append(line.section(u' ', -1));
        }
        const QStringList expected{QStringLiteral("[Content_Types].xml"),   QStringLiteral("_rels/.rels"),
                                   QStringLiteral("xl/workbook.xml"),       QStringLiteral("xl/_rels/workbook.xml.rels"),
                                   QStringLiteral("xl/styles.xml"),         QStringLiteral("xl/worksheets/sheet1.xml"),
                                   QStringLiteral("xl/worksheets/sheet2.xml"), QStringLiteral("xl/worksheets/sheet3.xml")};
        QCOMPARE(names, expected);

        const QString info = test::runProgram(QStringLiteral("zipinfo"), {path}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        int entries = 0;
        for (const QString &line : info.split(u'\n')) {
            if (!line.endsWith(QLatin1String(".xml")) && !line.endsWith(QLatin1String(".rels")))
                continue;
            ++entries;
            QVERIFY2(line.startsWith(QLatin1String("-rw-r--r--")), qPrintable(line));
            QVERIFY2(line.contains(QLatin1String(" def")), qPrintable(line));
        }
        QCOMPARE(entries, expected.size());
    }

    void partsAreLaidOutOneElementALine()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("small.xlsx"));
        const QStringList wide = numbered(QStringLiteral("v"), 27);
        await(XlsxWorkbookService().writeWorkbook(
            path, {XlsxSheet{QStringLiteral("a&b"), {{QStringLiteral("x"), QString()}, {}, wide}},
                   XlsxSheet{QStringLiteral("none"), {}}}));

        const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
        QCOMPARE(test::zipEntry(path, QStringLiteral("xl/workbook.xml")),
                 declaration +
                     "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">\n"
                     "  <sheets>\n"
                     "    <sheet name=\"a&amp;b\" sheetId=\"1\" r:id=\"rId1\"/>\n"
                     "    <sheet name=\"none\" sheetId=\"2\" r:id=\"rId2\"/>\n"
                     "  </sheets>\n"
                     "</workbook>\n");
        const QByteArray sheet1 = test::zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(sheet1.startsWith(declaration + "<worksheet xmlns=\"http://schemas.openxmlformats.org/"
                                                "spreadsheetml/2006/main\">\n  <sheetData>\n"
                                                "    <row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c>"
                                                "<c r=\"B1\" t=\"inlineStr\"><is><t></t></is></c></row>\n"
                                                "    <row r=\"2\"/>\n"
                                                "    <row r=\"3\">"));
        QVERIFY(sheet1.contains("<c r=\"Z3\" t=\"inlineStr\"><is><t>v26</t></is></c>"
                                "<c r=\"AA3\" t=\"inlineStr\"><is><t>v27</t></is></c></row>\n"));
        QVERIFY(sheet1.endsWith("</row>\n  </sheetData>\n</worksheet>\n"));
        QCOMPARE(test::zipEntry(path, QStringLiteral("xl/worksheets/sheet2.xml")),
                 declaration + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n"
                               "  <sheetData/>\n</worksheet>\n");
        QVERIFY(test::zipEntry(path, QStringLiteral("xl/_rels/workbook.xml.rels"))
                    .contains("<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                              "2006/relationships/styles\" Target=\"styles.xml\"/>\n"));
        QVERIFY(test::zipEntry(path, QStringLiteral("xl/styles.xml")).contains("<name val=\"Arial\"/>"));
    }

    void replacesTheFileAndCreatesItsFolders()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("excel/exports/deep/out.xlsx"));
        const XlsxWorkbookService service;
        await(service.writeWorkbook(path, {XlsxSheet{QStringLiteral("s"), {{QStringLiteral("first")}}}}));
        await(service.writeWorkbook(path, {XlsxSheet{QStringLiteral("s"), {{QStringLiteral("k")}, {QStringLiteral("second")}}}}));
        const XlsxRows rows = await(service.readRows(path, QStringLiteral("s")));
        QCOMPARE(test::denseRows(rows), (QList<QStringList>{{QStringLiteral("second")}}));
        // Nothing but the workbook is left in the folder.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("out.xlsx")});
    }

    void failedWriteLeavesTheTargetAsItWas()
    {
        QTemporaryDir dir;
        // The parent "folder" is a file: the folder cannot be made.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const XlsxWorkbookService service;
        QVERIFY_THROWS_EXCEPTION(XlsxFileError, await(service.writeWorkbook(dir.filePath(QStringLiteral("blocker/out.xlsx")),
                                                                            {XlsxSheet{QStringLiteral("s"), {}}})));

        // Two sheets of one name are refused before the existing file is touched.
        const QString path = dir.filePath(QStringLiteral("keep.xlsx"));
        await(service.writeWorkbook(path, {XlsxSheet{QStringLiteral("s"), {{QStringLiteral("k")}, {QStringLiteral("kept")}}}}));
        const QByteArray before = zipBytes(path);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 await(service.writeWorkbook(path, {XlsxSheet{QStringLiteral("same"), {}},
                                                                    XlsxSheet{QStringLiteral("same"), {}}})));
        QCOMPARE(zipBytes(path), before);
    }

private:
    static QByteArray zipBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void compareExternal(const QString &tool, const QString &path)
    {
        const test::ExternalRead read = test::readWithTool(tool, path);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        const XlsxSheets sheets = sampleSheets();
        QList<QList<QStringList>> expected = sampleSheetsAsRead();
        // LibreOffice keeps a lone carriage return but reads "\r\n" in a cell as "\n", in
        // the files it saves itself too.
        if (tool == QLatin1String("libreoffice")) {
            for (QList<QStringList> &sheet : expected) {
                for (QStringList &row : sheet)
                    row.replaceInStrings(QStringLiteral("\r\n"), QStringLiteral("\n"));
            }
        }
        QCOMPARE(read.sheets.size(), sheets.size());
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            QCOMPARE(read.sheets[i].name, sheets[i].name);
            QCOMPARE(test::withoutTrailingBlanks(read.sheets[i].rows), test::withoutTrailingBlanks(expected[i]));
        }
    }
};

QTEST_GUILESS_MAIN(TestXlsxWriter)
#include "test_xlsx_writer.moc"
