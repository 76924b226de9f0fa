// The workbook reader: rows keyed by the header, cell kinds, the choice of sheet, the
// workbooks that spreadsheet programs write, and the workbooks it refuses.

#include "features/excel/data/xlsx_archive.h"
#include "features/excel/data/xlsx_errors.h"
#include "features/excel/data/xlsx_parts.h"
#include "features/excel/data/xlsx_reader.h"
#include "features/excel/data/xlsx_workbook_service.h"
#include "features/excel/domain/excel_schema.h"

#include "support/await_task.h"
#include "xlsx_test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

using namespace kelmor;
using kelmor::test::await;

namespace {

// Builds a cell that carries its own text, with no shared string table involved. `text` is pasted
// in as it is, so markup characters in it must already be written as references such as `&amp;`,
// and its bytes must be in the encoding of the part they end up in.
QByteArray inlineCell(const QByteArray &reference, const QByteArray &text)
{
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// The row gets no `r` attribute, so the reader has to number it from its place in the sheet. Tests
// that need a certain row number write the `<row r="7">` tag by hand instead.
QByteArray row(const QByteArray &cells)
{
    return "<row>" + cells + "</row>";
}

// Writes `entries` to a real file and reads it back through the service, so a test covers the path
// from the archive to the finished rows. Exceptions of the reader pass through to the caller;
// formatError turns the format ones into text.
XlsxRows readHand(const test::ZipEntries &entries, const QString &sheetName = QStringLiteral("clients"),
                  XlsxReadLimits limits = {})
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hand.xlsx"));
    test::writeZip(path, entries);
    // The wait has to end inside this function: `dir` removes the file when it goes out of scope,
    // and a read still running then would lose its input.
    return await(XlsxWorkbookService(limits).readRows(path, sheetName));
}

// The single sheet is named "clients", the name readHand asks for by default, so the read finds it
// by name and not through the fallback to the first sheet.
XlsxRows readSheetData(const QByteArray &sheetData, const QByteArray &sharedStrings = {})
{
    return readHand(test::handWorkbook({{QStringLiteral("clients"), sheetData}}, sharedStrings));
}

// The message of the XlsxFormatError that `work` throws; empty when it throws none.
QString formatError(const std::function<void()> &work)
{
    // Only XlsxFormatError is turned into text. Any other exception type leaves this function and
    // fails the running test, so an unexpected error is not mistaken for a refusal.
    try {
        work();
    } catch (const XlsxFormatError &error) {
        return error.message();
    }
    return {};
}

// One string with two uses: the namespace that the sheets' `r:id` attributes must belong to, and
// the stem of the relationship type that relationship() builds by appending "/worksheet".
const QByteArray kRelsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const QByteArray kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray kPackageRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";

// "metadata" in sheet1.xml before "clients" in sheet2.xml, each with one data value.
test::ZipEntries twoSheets()
{
    // Both sheets have the same header "k", so a test can look up one key whichever sheet was
    // read; the value, "meta" or "client", then tells which sheet it was.
    return test::handWorkbook({{QStringLiteral("metadata"), row(inlineCell("A1", "k")) + row(inlineCell("A2", "meta"))},
                               {QStringLiteral("clients"), row(inlineCell("A1", "k")) + row(inlineCell("A2", "client"))}});
}

// `firstId` and `secondId` are whole attributes, such as `r:id="rId1"`, and not bare ids. That
// lets a caller change the prefix or pass an empty text for a sheet without an id. `namespaces`
// has to declare whatever prefix they use, or the part is not well-formed for a namespace-aware
// parser.
QByteArray workbookWithIds(const QByteArray &namespaces, const QByteArray &firstId, const QByteArray &secondId)
{
    return "<workbook xmlns=\"" + kMainNs + "\" " + namespaces + "><sheets><sheet name=\"metadata\" sheetId=\"1\" " +
           firstId + "/><sheet name=\"clients\" sheetId=\"2\" " + secondId + "/></sheets></workbook>";
}

QByteArray relsWith(const QByteArray &relationships)
{
    return "<Relationships xmlns=\"" + kPackageRelsNs + "\">" + relationships + "</Relationships>";
}

// A null `target` leaves the Target attribute out altogether, while an empty but non-null one
// would write `Target=""`. The test of a relation without a target passes `QByteArray()` for this
// reason.
QByteArray relationship(const QByteArray &id, const QByteArray &target)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRelsNs + "/worksheet\"" +
           (target.isNull() ? QByteArray() : " Target=\"" + target + "\"") + "/>";
}

// Writes an archive whose one entry unpacks to `size` zero bytes.
void writeZipBomb(const QString &path, const QString &entry, qint64 size)
{
    // The QVERIFY and QCOMPARE checks below return from this helper alone, not from the test that
    // called it. A caller has to look at QTest::currentTestFailed() before it uses the file.
    QuaZip zip(path);
    QVERIFY(zip.open(QuaZip::mdCreate));
    QuaZipFile file(&zip);
    // Level 1 with the Z_RLE strategy looks only for runs of one repeated byte, which is quick and
    // enough for zeros. The negative window size asks zlib for a raw deflate stream without its
    // own header, the form a ZIP entry holds.
    QVERIFY(file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry), nullptr, 0, Z_DEFLATED, 1, false, -MAX_WBITS,
                      DEF_MEM_LEVEL, Z_RLE));
    // The loop writes whole blocks of 1 MiB, so a size between two multiples is rounded up: for 1
    // MiB and one byte it runs twice and writes 2 MiB. The memory used stays at one block whatever
    // the size.
    const QByteArray zeros(1 << 20, '\0');
    for (qint64 written = 0; written < size; written += zeros.size())
        QCOMPARE(file.write(zeros), zeros.size());
    file.close();
    zip.close();
}

// One value for each way a workbook is refused. A value needs two partners: a row in
// hostileWorkbooksAreRefused_data() with the expected message, and a case in makeHostile() that
// writes the file. The switch there has no default, so a compiler that warns about unhandled
// enumerators can point out a forgotten case.
enum class Hostile {
    FileTooLarge,
    TooManyEntries,
    PartTooLarge,
    TotalTooLarge,
    Dtd,
    NestedTooDeep,
    Malformed,
    ColumnPastXfd,
    LongColumnReference,
    TooManyCells,
    SharedStringIndexPastTable,
    NegativeSharedStringIndex,
    SharedStringIndexNotANumber,
    RowsPastLimit,
    CellsPastLimit,
    SharedStringsPastLimit,
    TinySharedStringsInSmallFile,
    SharedStringRepeatedByCells,
    LongInlineCell,
    LongSharedStringCell,
    NotAZip,
    PasswordProtected,
    OldBinaryWorkbook,
    OtherCompoundFile,
};

// A file laid out as a compound file (the container of old binary and of
// password-protected workbooks): its signature, then directory entries of 128 bytes
// with the given names, in UTF-16 with their sizes at offset 64.
QByteArray compoundFile(const QStringList &entryNames)
{
    // The length is given because the signature is raw bytes and not text. Padding with zeros to
    // 512 bytes completes the header, so the directory entries begin at offset 512.
    QByteArray bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    bytes.resize(512, '\0');
    for (const QString &name : entryNames) {
        // The entry starts as zeros, so writing the low byte of a character at each even offset
        // leaves the high byte 0. This gives correct UTF-16 for ASCII names only, and a name must
        // have at most 31 characters to leave room for its terminator before offset 64.
        QByteArray entry(128, '\0');
        for (qsizetype i = 0; i < name.size(); ++i)
            entry[2 * i] = char(name[i].unicode());
        // The size is in bytes and includes the terminating zero character: "Workbook" has 8
        // characters, so 2 * (8 + 1) = 18 is stored.
        entry[64] = char(2 * (name.size() + 1));
        bytes += entry;
    }
    bytes += QByteArray(1024, '\x5A');
    return bytes;
}

// A workbook of some 1.3 MB with one cell of 100 MB of text at B7, an inline string or a
// shared string. A picture that does not compress stands beside it, so that the file's
// size accounts for the bytes the cell unpacks to.
void writeLongCellWorkbook(const QString &path, bool shared)
{
    // Column B has a header, so the cell at B7 is one the reader must read. Without "name" in B1
    // the cell would lie under no header, be skipped however long it is, and the workbook would be
    // accepted.
    const QByteArray header = row(inlineCell("A1", "k") + inlineCell("B1", "name"));
    // The cell is built as an opening and a closing half with nothing between them. The closing
    // half later serves to find the spot where the repeated text goes in.
    const QByteArray open = shared ? "<si><t>" : "<c r=\"B7\" t=\"inlineStr\"><is><t>";
    const QByteArray close = shared ? "</t></si>" : "</t></is></c>";
    test::ZipEntries entries =
        shared ? test::handWorkbook({{QStringLiteral("clients"), header + "<row r=\"7\"><c r=\"B7\" t=\"s\"><v>0</v></c></row>"}},
                                    open + close)
               : test::handWorkbook({{QStringLiteral("clients"), header + "<row r=\"7\">" + open + close + "</row>"}});
    // The byte count is a multiple of 4, so 325,000 whole 32-bit numbers fill the uninitialised
    // buffer to its end. The fixed seed makes the same bytes on each run, which keeps the file's
    // size, and so the limit worked out from it, the same.
    QByteArray picture(1'300'000, Qt::Uninitialized);
    QRandomGenerator(80).fillRange(reinterpret_cast<quint32 *>(picture.data()), picture.size() / 4);
    entries.insert(QStringLiteral("xl/media/image1.png"), picture);
    // The unit is 27 bytes for 15 characters in UTF-8. 100,000,000 / 27 gives 3,703,703 repeats,
    // some 55 million characters against the 32,767 that a cell may hold.
    const QByteArray unit = "ООО «Ромашка», ";
    test::writeZipRepeating(path, entries,
                            shared ? QStringLiteral("xl/sharedStrings.xml") : QStringLiteral("xl/worksheets/sheet1.xml"),
                            close + (shared ? "</sst>" : "</row></sheetData>"), unit, 100'000'000 / unit.size());
}

// Row `i` of an ordinary clients workbook, in the columns of the clients' schema: an
// organisation or a private person, with Cyrillic names, an address and a comment.
QStringList ordinaryClient(qint64 i)
{
    // The row depends on `i` alone. The test that reads the sheet back calls this again with the
    // same number to get the expected row, so nothing has to be kept in memory. Every third
    // client, beginning with 0, is a person and leaves the organisation's columns empty.
    const QString n = QString::number(i);
    const bool person = i % 3 == 0;
    return {person ? QStringLiteral("private_person") : QStringLiteral("organization"),
            person ? QString() : QStringLiteral("ООО «Северные технологии обслуживания %1»").arg(n),
            person ? QStringLiteral("Смирнов Алексей Викторович %1").arg(n) : QString(),
            person ? QString() : QStringLiteral("78%1").arg(i, 8, 10, QLatin1Char('0')),
            QStringLiteral("+7 (812) %1").arg(i, 7, 10, QLatin1Char('0')),
            QStringLiteral("client%1@severtech-service.ru").arg(n),
            QStringLiteral("Кузнецова Мария Сергеевна"),
            QStringLiteral("Обслуживание по договору № %1 от 15.03.2024, выезд по заявке").arg(n),
            QString(),
            QString(),
            QStringLiteral("главный механик"),
            QStringLiteral("г. Санкт-Петербург, ул. Промышленная, д. %1, корп. 2, офис %2").arg(i % 300).arg(i % 40),
            person ? QString() : QStringLiteral("10278%1").arg(i, 8, 10, QLatin1Char('0'))};
}

// Writes `count` ordinary clients under the clients' header as the application's own
// writer lays a sheet out (every cell an inline string with its reference, empty ones
// too), streamed into the archive; returns the bytes of its rows.
qint64 writeOrdinaryClients(const QString &path, qint64 count)
{
    // The header comes from the schema, while ordinaryClient() lists its values by position. The
    // two must agree in order and number; a column added to the schema needs a value at the same
    // place there.
    QStringList header;
    for (const ExcelColumnDefinition &column : ExcelSchema::columns(ExcelDataType::Clients))
        header.append(column.name);
    // The sheet is produced 2000 rows at a time, so writing it takes the memory of one piece and
    // not of the whole sheet: 150,000 clients come in 75 pieces.
    constexpr qint64 kRowsAPiece = 2000;
    qint64 written = 0;
    qint64 bytes = 0;
    test::writeZipStreamed(path, test::handWorkbook({{QStringLiteral("clients"), xlsx_parts::rowXml(1, header)}}),
                           QStringLiteral("xl/worksheets/sheet1.xml"), "</sheetData>", [&] {
                               QByteArray piece;
                               // `end` is fixed once per call, while `written` lives outside the
                               // lambda and carries the position from one call to the next. When
                               // `written` has reached `count` the loop adds nothing and the
                               // returned piece is empty.
                               for (const qint64 end = qMin(count, written + kRowsAPiece); written < end; ++written)
                                   piece += xlsx_parts::rowXml(int(written + 2), ordinaryClient(written));
                               bytes += piece.size();
                               return piece;
                           });
    return bytes;
}

} // namespace

// Makes the enum known to QVariant, which is how addColumn() and QFETCH carry a value from the
// data table to the test. It stands outside the unnamed namespace because the macro specialises a
// Qt template that lives in the global namespace.
Q_DECLARE_METATYPE(Hostile)

class TestXlsxReader : public QObject {
    Q_OBJECT

private slots:
    // The count taken before the sheet is parsed: tags by their local name, with the
    // names that straddle the border between two unpacked chunks (64 KiB) counted once.
    void startTagsAreCountedAcrossChunks_data()
    {
        // The expected counts are per unit, as the test repeats the unit until the part spans
        // several chunks and multiplies by the number of repeats.
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<qint64>("rowsPerUnit");
        QTest::addColumn<qint64>("cellsPerUnit");
        QTest::newRow("plain") << QByteArray("<row r=\"1\"><c><v>12</v></c><c/></row>") << 1ll << 2ll;
        // A line break and a tab stand right after the names here: both must end a tag's name just
        // as a space, a slash or `>` does. The `x:v` inside must not be taken for a cell.
        QTest::newRow("prefixed") << QByteArray("<x:row>\n<x:c\tr=\"A1\"><x:v>7</x:v></x:c></x:row>") << 1ll << 1ll;
        // `rows` and `cc` only begin like the names looked for, and `</row >` is an end tag, so
        // one row and one cell remain. The `<c>` is left open, which shows that the count looks at
        // tags and does not need well-formed XML.
        QTest::newRow("similar names and end tags") << QByteArray("<rows/><cc>a</cc><row/></row ><c>") << 1ll << 1ll;
    }

    void startTagsAreCountedAcrossChunks()
    {
        QFETCH(QByteArray, unit);
        QFETCH(qint64, rowsPerUnit);
        QFETCH(qint64, cellsPerUnit);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("count.xlsx"));
        // Units of differing length (a growing pad), so tags land at every offset of a chunk.
        QByteArray data = "<worksheet>";
        qint64 units = 0;
        // 300 KiB puts four borders of 64 KiB inside the part.
        while (data.size() < 300 * 1024) {
            // The pad runs from 0 to 12 spaces and starts over, so successive units do not sit at
            // a fixed distance from the borders. A unit without a pad would meet the borders at
            // far fewer places.
            data += QByteArray(units % 13, ' ') + unit;
            ++units;
        }
        data += "</worksheet>";
        test::writeZip(path, {{QStringLiteral("part.xml"), data}});
        XlsxReadLimits limits;
        XlsxArchive archive(path, limits);
        // The array is both question and answer: the names go in, and countStartTags() leaves its
        // result in the `count` of the same element. Both names are counted in one pass over the
        // part.
        XlsxArchive::TagCount counts[] = {{"row", 1'000'000}, {"c", 1'000'000}};
        archive.countStartTags(QStringLiteral("part.xml"), counts);
        QCOMPARE(counts[0].count, units * rowsPerUnit);
        QCOMPARE(counts[1].count, units * cellsPerUnit);
    }

    // Each row gives the sheet's XML, the keys expected from its first row and the data rows laid
    // out in the order of those keys. Columns without a key and rows without a value under a key
    // are expected to be gone.
    void rowsAreKeyedByTheHeader_data()
    {
        QTest::addColumn<QByteArray>("sheetData");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QList<QStringList>>("rows");

        // B1 is empty, so B2 has no key and its text is lost. The third row has text only there,
        // so nothing of it remains and it is dropped as blank. The two bytes after "city" are a
        // no-break space in UTF-8, trimmed along with ordinary spaces.
        QTest::newRow("blank header positions are skipped, header texts trimmed")
            << row(inlineCell("A1", "name") + inlineCell("B1", "") + inlineCell("C1", "  city \xC2\xA0")) +
                   row(inlineCell("A2", "n1") + inlineCell("B2", "under blank") + inlineCell("C2", " c1 ")) +
                   row(inlineCell("B3", "only under blank"))
            << QStringList{"name", "city"} << QList<QStringList>{{"n1", "c1"}};
        // The second row ends after A and gets an empty "b"; the third has a cell in C, where the
        // header has none, and loses it.
        QTest::newRow("short rows are padded, long rows cut")
            << row(inlineCell("A1", "a") + inlineCell("B1", "b")) + row(inlineCell("A2", "1")) +
                   row(inlineCell("A3", "1") + inlineCell("B3", "2") + inlineCell("C3", "3"))
            << QStringList{"a", "b"} << QList<QStringList>{{"1", ""}, {"1", "2"}};
        // Only B2 and D2 are present. Filling cells in by their order would put "x" under "a"; the
        // references put it under "b" and leave "a" and "c" empty.
        QTest::newRow("cells placed by their references")
            << row(inlineCell("A1", "a") + inlineCell("B1", "b") + inlineCell("C1", "c") + inlineCell("D1", "d")) +
                   row(inlineCell("B2", "x") + inlineCell("D2", "y"))
            << QStringList{"a", "b", "c", "d"} << QList<QStringList>{{"", "x", "", "y"}};
        // The empty `<c/>` still takes up column A, so the cell after it is B. A reader that
        // skipped empty cells before counting would put "2" under "a".
        QTest::newRow("cells without references count from their position")
            << QByteArray("<row><c t=\"inlineStr\"><is><t>a</t></is></c><c t=\"inlineStr\"><is><t>b</t></is></c></row>"
                          "<row><c/><c t=\"inlineStr\"><is><t>2</t></is></c></row>")
            << QStringList{"a", "b"} << QList<QStringList>{{"", "2"}};
        QTest::newRow("lower-case references")
            << row(inlineCell("a1", "a") + inlineCell("b1", "b")) + row(inlineCell("b2", "x"))
            << QStringList{"a", "b"} << QList<QStringList>{{"", "x"}};
        // A3 holds only a space and a tab, which trim to nothing. The row is left out of the
        // result, so "second" is data row 1 and not 2.
        QTest::newRow("blank rows are dropped")
            << row(inlineCell("A1", "k")) + row(inlineCell("A2", "first")) + row(inlineCell("A3", " \t ")) +
                   row(inlineCell("A4", "second"))
            << QStringList{"k"} << QList<QStringList>{{"first"}, {"second"}};
        // EF BB BF is the byte-order mark in UTF-8. A hex escape in C++ takes in as many hex
        // digits as follow it, so the text right after one must not begin with a digit or a letter
        // from a to f; "k" and the space end it.
        QTest::newRow("the byte-order mark and no-break spaces are trimmed")
            << row(inlineCell("A1", "\xEF\xBB\xBFk")) + row(inlineCell("A2", "\xC2\xA0 v \xEF\xBB\xBF"))
            << QStringList{"k"} << QList<QStringList>{{"v"}};
        // A1 and C1 both say "k". The key stands once, at the place of A1, but its value comes
        // from C2, as the later column overwrites the earlier one.
        QTest::newRow("a repeated header keeps its first place and the later value")
            << row(inlineCell("A1", "k") + inlineCell("B1", "other") + inlineCell("C1", "k")) +
                   row(inlineCell("A2", "first") + inlineCell("B2", "o") + inlineCell("C2", "last"))
            << QStringList{"k", "other"} << QList<QStringList>{{"last", "o"}};
        QTest::newRow("a later cell of the same column replaces the earlier one")
            << row(inlineCell("A1", "k")) + row(inlineCell("A2", "first") + inlineCell("A2", "second"))
            << QStringList{"k"} << QList<QStringList>{{"second"}};
        // XFD is the last column a sheet can have, the 16,384th. The cell there must not stretch
        // the row to that width, and a row whose only text is there counts as blank.
        QTest::newRow("cells under no header are left out, however far")
            << row(inlineCell("A1", "k")) + row(inlineCell("A2", "v") + inlineCell("XFD2", "far")) +
                   row(inlineCell("XFD3", "only far"))
            << QStringList{"k"} << QList<QStringList>{{"v"}};
        // Between the two header texts lie 16,382 empty positions, yet there are only two keys: an
        // expected row has two values and not 16,384.
        QTest::newRow("a header at the last column")
            << row(inlineCell("A1", "a") + inlineCell("XFD1", "last")) + row(inlineCell("XFD2", "x"))
            << QStringList{"a", "last"} << QList<QStringList>{{"", "x"}};
        QTest::newRow("header only") << row(inlineCell("A1", "k")) << QStringList{"k"} << QList<QStringList>{};
        // The first row is the header even when it has no cells. The row with "data" is not taken
        // as the header in its place, so there are no keys and no rows.
        QTest::newRow("a first row without cells has no keys")
            << QByteArray("<row/>") + row(inlineCell("A2", "data")) << QStringList{} << QList<QStringList>{};
        QTest::newRow("no rows") << QByteArray() << QStringList{} << QList<QStringList>{};
    }

    // The keys are compared before the rows, so a wrong header shows up as such and not as a
    // puzzling difference in the values.
    void rowsAreKeyedByTheHeader()
    {
        QFETCH(QByteArray, sheetData);
        QFETCH(QStringList, columns);
        QFETCH(QList<QStringList>, rows);
        const XlsxRows read = readSheetData(sheetData);
        QCOMPARE(read.columns, columns);
        QCOMPARE(test::denseRows(read), rows);
    }

    // The reader gives the first row twice: `header` keeps the stored text with its spaces and an
    // empty string for the missing B1, while `columns` holds only the trimmed, non-blank keys.
    void headerRowIsReturnedAsStored()
    {
        const XlsxRows read = readSheetData(row(inlineCell("A1", " a ") + inlineCell("C1", "c")));
        QCOMPARE(read.header, (QStringList{" a ", "", "c"}));
        QCOMPARE(read.columns, (QStringList{"a", "c"}));
    }

    // Each cell is placed at A2, under the key "v", by the test below. The indexes in the cells of
    // type "s" point into the shared string table written there, so the order of that table and
    // these rows must change together.
    void cellKinds_data()
    {
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<QString>("text");
        QTest::newRow("inline rich text runs") << QByteArray("<c r=\"A2\" t=\"inlineStr\"><is><r><t>Ро</t></r><r><rPr/>"
                                                             "<t xml:space=\"preserve\">машка</t></r></is></c>")
                                               << "Ромашка";
        QTest::newRow("shared string") << QByteArray("<c r=\"A2\" t=\"s\"><v>0</v></c>") << "plain";
        // Index 1 names an entry of two runs and a phonetic reading. The texts are joined in
        // document order with nothing between them, the phonetic one included.
        QTest::newRow("shared rich text and phonetic runs joined")
            << QByteArray("<c r=\"A2\" t=\"s\"><v>1</v></c>") << "ООО Ромашкаromashka";
        QTest::newRow("boolean 1") << QByteArray("<c r=\"A2\" t=\"b\"><v>1</v></c>") << "true";
        QTest::newRow("boolean 0") << QByteArray("<c r=\"A2\" t=\"b\"><v>0</v></c>") << "false";
        // The digits are passed on as text. Turning them into a number first would lose the
        // trailing zero of "1234.50", and the style in `s` plays no part.
        QTest::newRow("number as stored") << QByteArray("<c r=\"A2\" s=\"3\"><v>1234.50</v></c>") << "1234.50";
        // A date is stored as a day number and only the cell's style shows it as a date. The
        // reader hands on the day number as it is.
        QTest::newRow("date serial") << QByteArray("<c r=\"A2\" s=\"1\" t=\"n\"><v>45306</v></c>") << "45306";
        // The formula's text in `<f>` is left out; only the stored result in `<v>` counts.
        QTest::newRow("formula gives its cached value") << QByteArray("<c r=\"A2\"><f>1+1</f><v>2</v></c>") << "2";
        QTest::newRow("string formula") << QByteArray("<c r=\"A2\" t=\"str\"><f>A1&amp;\"x\"</f><v>a&amp;x</v></c>")
                                        << "a&x";
        QTest::newRow("error value") << QByteArray("<c r=\"A2\" t=\"e\"><v>#DIV/0!</v></c>") << "#DIV/0!";
        QTest::newRow("CDATA") << QByteArray("<c r=\"A2\"><v><![CDATA[<7>]]></v></c>") << "<7>";
        QTest::newRow("no value") << QByteArray("<c r=\"A2\" s=\"2\"/>") << "";
        // A missing index is read as an empty text. This differs from an index that is present but
        // no number, which refuses the workbook.
        QTest::newRow("shared string cell without value") << QByteArray("<c r=\"A2\" t=\"s\"/>") << "";
        // Spreadsheet programs write characters as "_xHHHH_" and a literal one as "_x005F_xHHHH_".
        QTest::newRow("escaped characters in inline text")
            << inlineCell("A2", "_x0041__x00e9_-a_x000D_b_x000A_c") << "A\u00e9-a\rb\nc";
        // `_x005F_` stands for the underscore itself. The decoded underscore followed by "x0041_"
        // looks like an escape again but must not be decoded a second time, or "A" would come out.
        QTest::newRow("a literal escape is kept as written")
            << inlineCell("A2", "_x005F_x0041_ literal") << "_x0041_ literal";
        // Index 2 names the third shared string, which holds a carriage return, a line feed and an
        // escaped literal "_x000D_", so both rules apply outside inline text too.
        QTest::newRow("escaped characters in a shared string")
            << QByteArray("<c r=\"A2\" t=\"s\"><v>2</v></c>") << "line1\r\nline2 _x000D_";
        QTest::newRow("escaped characters in a string formula")
            << QByteArray("<c r=\"A2\" t=\"str\"><f>A1</f><v>a_x000D_b</v></c>") << "a\rb";
        // The two escapes are the halves of one character beyond 16 bits. Either half alone would
        // be dropped, so the decoder has to look at them as a pair.
        QTest::newRow("an escaped surrogate pair") << inlineCell("A2", "_xD83D__xDE00_") << "\U0001F600";
        // Four kinds in one text: the null character, a control character, a surrogate half
        // without its partner and a noncharacter. Each vanishes, and the letters around it stay.
        QTest::newRow("escapes of characters XML cannot hold are dropped")
            << inlineCell("A2", "a_x0000_b_x0001_c_xD800_d_xFFFF_e") << "abcde";
        // These have, in turn, two digits, a letter that is no hex digit, a missing last
        // underscore, a missing first one and a capital X. All stay as written.
        QTest::newRow("no escape without four hex digits and both underscores")
            << inlineCell("A2", "_x41_ _x00G1_ _x0041 x0041_ _X0041_") << "_x41_ _x00G1_ _x0041 x0041_ _X0041_";
        // This cell has no type, so it counts as a number: the escapes belong to text and are left
        // alone here.
        QTest::newRow("numbers are not unescaped") << QByteArray("<c r=\"A2\"><v>_x0041_</v></c>") << "_x0041_";
        // The sheet is parsed a chunk at a time (64 KiB): text, references and characters
        // of several bytes (and a pair of UTF-16 units) come in pieces. 32,400 characters
        // in 91,800 bytes: as long as a cell goes, across a chunk's border.
        QTest::newRow("a long text across parse chunks")
            << inlineCell("A2", QByteArray("Жa&amp;&#13;\xF0\x9F\x98\x80").repeated(5'400))
            << QStringLiteral("Жa&\r\U0001F600").repeated(5'400);
    }

    void cellKinds()
    {
        QFETCH(QByteArray, cell);
        QFETCH(QString, text);
        // Entry 0 is plain, entry 1 has two runs with a phonetic reading, and entry 2 has escapes.
        // Cells name them by position.
        const QByteArray shared = "<si><t>plain</t></si>"
                                  "<si><r><t>ООО </t></r><r><rPr><b/></rPr><t>Ромашка</t></r>"
                                  "<rPh sb=\"0\" eb=\"1\"><t>romashka</t></rPh></si>"
                                  "<si><t>line1_x000D__x000A_line2 _x005F_x000D_</t></si>";
        // Some kinds give an empty text, and a row with nothing but empty texts is dropped. The
        // filled B2 keeps the row in the result, so that there is a row 0 to ask for "v".
        const XlsxRows read = readSheetData(row(inlineCell("A1", "v") + inlineCell("B1", "k")) +
                                                "<row>" + cell + inlineCell("B2", "keeps the row") + "</row>",
                                            shared);
        QCOMPARE(read.value(0, QStringLiteral("v")), text);
    }

    // A cell holds at most 32,767 characters, counted once decoded: a cell read (under a
    // header, or of the header itself) that holds more refuses the workbook, naming the
    // sheet, row and column where it stands.
    void cellLengthLimit_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QByteArray>("sheetData");
        QTest::addColumn<QByteArray>("sharedStrings");
        QTest::addColumn<QString>("refusal"); // empty when the workbook is read
        QTest::addColumn<int>("length");      // of the first data row's "k" when it is read

        const QByteArray header = row(inlineCell("A1", "k"));
        const QByteArray twoColumns = row(inlineCell("A1", "k") + inlineCell("B1", "v"));
        const QByteArray cyrillic = "Ж";
        // Builds the whole message, as the test compares it in full and not by a part. The
        // parameter `row` hides the function of the same name inside this lambda.
        const auto refusal = [](const char *sheet, int row, const char *column) {
            return QStringLiteral("The cell in sheet %1, row %2, column %3 has more than 32767 characters; a cell "
                                  "holds at most 32767")
                .arg(QString::fromUtf8(sheet))
                .arg(row)
                .arg(QLatin1String(column));
        };
        const QString clients = QStringLiteral("clients");

        // 32,767 Cyrillic letters take 65,534 bytes in UTF-8. The cell passes because characters
        // are counted, not bytes.
        QTest::newRow("32,767 characters") << clients << header + row(inlineCell("A2", cyrillic.repeated(32767)))
                                           << QByteArray() << QString() << 32767;
        QTest::newRow("one character more") << clients << header + row(inlineCell("A2", cyrillic.repeated(32768)))
                                            << QByteArray() << refusal("clients", 2, "A") << 0;
        // Seven bytes of text for each character: the most a cell within the limit takes.
        QTest::newRow("32,767 characters written as codes")
            << clients << header + row(inlineCell("A2", QByteArray("_x0416_").repeated(32767))) << QByteArray()
            << QString() << 32767;
        // 32,768 escapes of seven bytes make 229,376 bytes of XML. One character too many is found
        // only if the count is taken after decoding.
        QTest::newRow("32,768 characters written as codes")
            << clients << header + row(inlineCell("A2", QByteArray("_x0416_").repeated(32768))) << QByteArray()
            << refusal("clients", 2, "A") << 0;
        // Either run alone is within the limit; together they have 40,000 characters, so the count
        // must go on across the runs of a cell. The row is the second in the sheet but says it is
        // number 3, and the message must use that number.
        QTest::newRow("inline rich text runs together")
            << clients
            << header + "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><r><t>" + QByteArray(20000, 'a') +
                   "</t></r><r><t>" + QByteArray(20000, 'b') + "</t></r></is></c></row>"
            << QByteArray() << refusal("clients", 3, "A") << 0;
        QTest::newRow("a number") << clients << header + row("<c r=\"A2\"><v>" + QByteArray(40000, '7') + "</v></c>")
                                  << QByteArray() << refusal("clients", 2, "A") << 0;
        // The header is read as keys rather than data, but its cells come under the same limit,
        // reported as row 1.
        QTest::newRow("the header row") << clients << row(inlineCell("A1", QByteArray(40000, 'k'))) << QByteArray()
                                        << refusal("clients", 1, "A") << 0;
        // The first data row says it is 7, so the unnumbered one after it is 8. The empty `<c/>`
        // takes column A, which puts the long text in B. The second header column is needed for B
        // to be read.
        QTest::newRow("a row without a number follows the one before")
            << clients
            << twoColumns + "<row r=\"7\"><c t=\"inlineStr\"><is><t>a</t></is></c></row><row><c/><c t=\"inlineStr\"><is><t>" +
                   QByteArray(40000, 'a') + "</t></is></c></row>"
            << QByteArray() << refusal("clients", 8, "B") << 0;
        // The test asks for "clients", which this workbook does not have, and gets the first
        // sheet. The message must name the sheet that was read, not the one asked for.
        QTest::newRow("the sheet's own name")
            << QStringLiteral("Лист1") << twoColumns + "<row r=\"5\">" + inlineCell("B5", QByteArray(40000, 'b')) + "</row>"
            << QByteArray() << refusal("Лист1", 5, "B") << 0;
        // Both cells name the same long string. B5 comes first but has no header above it, so it
        // passes; A5 is the one that is refused. The position reported is that of the cell, not
        // that of the string in its table.
        QTest::newRow("a shared string")
            << clients << header + "<row r=\"5\"><c r=\"B5\" t=\"s\"><v>1</v></c><c r=\"A5\" t=\"s\"><v>1</v></c></row>"
            << "<si><t>short</t></si><si><t>" + QByteArray(40000, 's') + "</t></si>" << refusal("clients", 5, "A") << 0;
        QTest::newRow("shared rich text runs together")
            << clients << header + row("<c r=\"A2\" t=\"s\"><v>0</v></c>")
            << "<si><r><t>" + QByteArray(20000, 'a') + "</t></r><r><t>" + QByteArray(20000, 'b') + "</t></r></si>"
            << refusal("clients", 2, "A") << 0;
        // 229,369 bytes in the table decode to exactly the limit, so the raw length of a shared
        // string must not be held against it.
        QTest::newRow("a shared string of 32,767 characters written as codes")
            << clients << header + row("<c r=\"A2\" t=\"s\"><v>0</v></c>")
            << "<si><t>" + QByteArray("_x0416_").repeated(32767) + "</t></si>" << QString() << 32767;
        // Neither is ever read.
        QTest::newRow("a long shared string no cell names")
            << clients << header + row(inlineCell("A2", "short"))
            << "<si><t>" + QByteArray(40000, 's') + "</t></si>" << QString() << 5;
        // C2 lies outside the only key, so its 40,000 characters are passed over and the row's "k"
        // has the 5 characters of "short".
        QTest::newRow("a long cell under no header")
            << clients << header + row(inlineCell("A2", "short") + inlineCell("C2", QByteArray(40000, 'c')))
            << QByteArray() << QString() << 5;
    }

    void cellLengthLimit()
    {
        QFETCH(QString, sheet);
        QFETCH(QByteArray, sheetData);
        QFETCH(QByteArray, sharedStrings);
        QFETCH(QString, refusal);
        QFETCH(int, length);
        XlsxRows read;
        // When the read is refused, `read` keeps its default state, so the check of the length
        // below runs only if no refusal was expected.
        const QString refused = formatError([&] { read = readHand(test::handWorkbook({{sheet, sheetData}}, sharedStrings)); });
        // An exact comparison serves both cases: a workbook that should be read must give an empty
        // message, and a refused one must give the right position.
        QCOMPARE(refused, refusal);
        if (refusal.isEmpty())
            QCOMPARE(read.value(0, QStringLiteral("k")).size(), length);
    }

    void singleByteEncodingIsDecoded()
    {
        // The generated workbook supplies the other parts; its empty sheet is replaced below,
        // because the declaration of the encoding has to stand at the very start of the part.
        test::ZipEntries entries = test::handWorkbook({{QStringLiteral("clients"), QByteArray()}});
        QStringEncoder encoder("windows-1251");
        const QByteArray text = encoder.encode(QStringLiteral("ООО «Ромашка» №1"));
        // The text goes in as windows-1251 bytes, one for each character, which would not be valid
        // UTF-8. The reader has only the declaration in the first line to tell it how to decode
        // them.
        entries.insert(QStringLiteral("xl/worksheets/sheet1.xml"),
                       "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<worksheet xmlns=\"" + kMainNs +
                           "\"><sheetData>" + row(inlineCell("A1", "k")) + row(inlineCell("A2", text)) +
                           "</sheetData></worksheet>");
        const XlsxRows read = readHand(entries);
        QCOMPARE(read.value(0, QStringLiteral("k")), QStringLiteral("ООО «Ромашка» №1"));
    }

    // An empty `workbook` or `rels` means that the part is left out of the archive. `value` shows
    // which sheet was read, "client" for the one named and "meta" for the first, and it is checked
    // only when `error` is empty.
    void sheetChoice_data()
    {
        QTest::addColumn<QByteArray>("workbook");
        QTest::addColumn<QByteArray>("rels");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");

        const QByteArray r = "xmlns:r=\"" + kRelsNs + "\"";
        const QByteArray bothRelations =
            relsWith(relationship("rId1", "worksheets/sheet1.xml") + relationship("rId2", "worksheets/sheet2.xml"));
        const QByteArray standard = workbookWithIds(r, "r:id=\"rId1\"", "r:id=\"rId2\"");

        // The plain path: the name "clients" leads to rId2, rId2 leads to worksheets/sheet2.xml,
        // and that sheet holds "client". The rows after this one each disturb one step of the
        // path.
        QTest::newRow("the named sheet") << standard << bothRelations << "clients" << "client" << "";
        QTest::newRow("an unknown name gives the first sheet") << standard << bothRelations << "other" << "meta" << "";
        // A target that begins with a slash counts from the root of the archive; one without it
        // counts from the folder of the workbook part, as in `bothRelations`.
        QTest::newRow("target from the package root")
            << standard << relsWith(relationship("rId2", "/xl/worksheets/sheet2.xml")) << "clients" << "client" << "";
        QTest::newRow("target with the xl folder")
            << standard << relsWith(relationship("rId2", "xl/worksheets/sheet2.xml")) << "clients" << "client" << "";
        // The relation exists but leads nowhere. This falls back to the first sheet, unlike an id
        // that no relation has, which is an error further down.
        QTest::newRow("relation without target") << standard << relsWith(relationship("rId2", QByteArray()))
                                                 << "clients" << "meta" << "";
        // The prefix is only a local name for the namespace, so `rel:id` must work as well as
        // `r:id`.
        QTest::newRow("relation id under another prefix of the same namespace")
            << workbookWithIds("xmlns:rel=\"" + kRelsNs + "\"", "rel:id=\"rId1\"", "rel:id=\"rId2\"") << bothRelations
            << "clients" << "client" << "";
        // The reverse case: the familiar prefix `r` bound to another namespace. The attribute must
        // not be taken for a relation id, so the sheet counts as having none and the first sheet
        // is read.
        QTest::newRow("relation id in a foreign namespace")
            << workbookWithIds("xmlns:r=\"urn:other\"", "r:id=\"rId1\"", "r:id=\"rId2\"") << bothRelations
            << "clients" << "meta" << "";
        QTest::newRow("sheet without relation id") << workbookWithIds(r, "", "") << bothRelations << "clients"
                                                   << "meta" << "";
        QTest::newRow("no workbook part") << QByteArray() << bothRelations << "clients" << "meta" << "";
        QTest::newRow("no sheets in the workbook")
            << QByteArray("<workbook xmlns=\"" + kMainNs + "\"><sheets/></workbook>") << bothRelations << "clients"
            << "meta" << "";
        QTest::newRow("no relations part") << standard << QByteArray() << "clients" << "meta" << "";
        // The relations part is there but has only rId1, while "clients" asks for rId2. Reading
        // the first sheet here would quietly give the wrong data, so the expected outcome is an
        // error.
        QTest::newRow("unknown relation id") << standard << relsWith(relationship("rId1", "worksheets/sheet1.xml"))
                                             << "clients" << "" << "Sheet relation not found";
        QTest::newRow("relation to a missing part")
            << standard << relsWith(relationship("rId2", "worksheets/sheet9.xml")) << "clients" << ""
            << "Sheet not found";
    }

    void sheetChoice()
    {
        QFETCH(QByteArray, workbook);
        QFETCH(QByteArray, rels);
        QFETCH(QString, wanted);
        QFETCH(QString, value);
        QFETCH(QString, error);
        test::ZipEntries entries = twoSheets();
        // Both generated parts are removed first, so that a table row with an empty text tests an
        // archive without the part and not one with the generated part still in it.
        entries.remove(QStringLiteral("xl/workbook.xml"));
        entries.remove(QStringLiteral("xl/_rels/workbook.xml.rels"));
        if (!workbook.isEmpty())
            entries.insert(QStringLiteral("xl/workbook.xml"), workbook);
        if (!rels.isEmpty())
            entries.insert(QStringLiteral("xl/_rels/workbook.xml.rels"), rels);

        XlsxRows read;
        // The message is fetched and compared before the value. For a refused workbook `read` was
        // not filled, and asking it for row 0 would make no sense.
        const QString message = formatError([&] { read = readHand(entries, wanted); });
        QCOMPARE(message, error);
        if (error.isEmpty())
            QCOMPARE(read.value(0, QStringLiteral("k")), value);
    }

    // The sheet uses the prefix `x` and the shared strings use `s`. Both have to be found by
    // namespace or local name; a search for the literal names "row" or "si" would find nothing.
    void elementsAreFoundWhateverTheirPrefix()
    {
        // The header is a shared string and the value an inline one, so both ways to hold text are
        // covered with prefixed elements.
        const QByteArray sheet = "<x:worksheet xmlns:x=\"" + kMainNs +
                                 "\"><x:sheetData><x:row><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c></x:row>"
                                 "<x:row><x:c r=\"A2\" t=\"inlineStr\"><x:is><x:t>value</x:t></x:is></x:c></x:row>"
                                 "</x:sheetData></x:worksheet>";
        test::ZipEntries entries = test::handWorkbook({{QStringLiteral("clients"), {}}});
        entries.insert(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
        entries.insert(QStringLiteral("xl/sharedStrings.xml"),
                       "<s:sst xmlns:s=\"" + kMainNs + "\"><s:si><s:t>key</s:t></s:si></s:sst>");
        const XlsxRows read = readHand(entries);
        QCOMPARE(read.columns, QStringList{"key"});
        QCOMPARE(test::denseRows(read), QList<QStringList>{{"value"}});
    }

    // These files were saved by real programs, which write parts, styles and attributes that the
    // hand-made workbooks leave out.
    void workbooksOfSpreadsheetPrograms_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QList<QStringList>>("rows");

        // The first header text keeps its outer spaces, as `header` is expected as stored. The
        // test derives the trimmed keys from it.
        const QStringList libreOfficeHeader{" organization_name ", "inn", "amount", "doubled", "visit_date", "comment"};
        // Dates appear as day numbers and formulas as their stored results. In the second row a
        // merged range has its text in the first cell only, so the next column is empty.
        const QList<QStringList> libreOfficeRows{
            {"ООО «Ромашка»", "7701234567", "42", "84", "45306", "padded"},
            {"Merged across", "", "1.5", "3", "36525", "second"},
            {"ИП Петров", "", "", "", "", "a&b<c>"}};
        QTest::newRow("LibreOffice: shared strings, rich text, formulas, dates, merged cells")
            << "libreoffice_rich.xlsx" << "clients" << libreOfficeHeader << libreOfficeRows;
        QTest::newRow("LibreOffice: the named first sheet")
            << "libreoffice_rich.xlsx" << "metadata" << QStringList{"type", "version"}
            << QList<QStringList>{{"clients", "Kelmor v0.005"}};
        QTest::newRow("LibreOffice: an unknown name reads the first sheet")
            << "libreoffice_rich.xlsx" << "equipment" << QStringList{"type", "version"}
            << QList<QStringList>{{"clients", "Kelmor v0.005"}};
        // Shares its expected header and rows with the first LibreOffice case, so a difference
        // between the two can only come from the prefixes.
        QTest::newRow("the same workbook with prefixed elements")
            << "prefixed_namespace.xlsx" << "clients" << libreOfficeHeader << libreOfficeRows;
        // "total" is a formula with no stored result. The reader does not calculate, so the value
        // is empty in each row.
        QTest::newRow("openpyxl: inline strings, booleans, a formula without cached value")
            << "openpyxl_inline.xlsx" << "clients" << QStringList{"name", "inn", "visit_date", "active", "total", " note "}
            << QList<QStringList>{{"Иванов", "7700", "45306", "true", "", "first"},
                                  {"Merged across", "", "", "false", "", "second"},
                                  {"Иванов", "", "", "", "", "repeated text"}};
    }

    void workbooksOfSpreadsheetPrograms()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, sheet);
        QFETCH(QStringList, header);
        QFETCH(QList<QStringList>, rows);
        const XlsxRows read = await(XlsxWorkbookService().readRows(test::fixturePath(fixture), sheet));
        QCOMPARE(read.header, header);
        // Trimming alone gives the expected keys because no fixture has a blank or a repeated
        // header text. A fixture with either would need its keys listed separately.
        QStringList columns;
        for (const QString &text : header)
            columns.append(text.trimmed());
        QCOMPARE(read.columns, columns);
        QCOMPARE(test::denseRows(read), rows);
    }

    // The messages may be only a part of the full text, so that a row can leave out a part's name
    // or a trailing explanation. They show which check refused the file, not merely that one did.
    void hostileWorkbooksAreRefused_data()
    {
        QTest::addColumn<Hostile>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("file too large") << Hostile::FileTooLarge << "Workbook file is too large";
        QTest::newRow("too many entries") << Hostile::TooManyEntries << "Workbook has too many entries";
        QTest::newRow("zip bomb in one part")
            << Hostile::PartTooLarge << "Workbook part xl/worksheets/sheet1.xml is too large when unpacked";
        QTest::newRow("parts too large together") << Hostile::TotalTooLarge << "Workbook is too large when unpacked";
        QTest::newRow("DTD with entities") << Hostile::Dtd << "contains a DTD";
        QTest::newRow("elements nested too deep")
            << Hostile::NestedTooDeep << "Workbook part xl/worksheets/sheet1.xml nests elements more than 256 deep";
        QTest::newRow("malformed XML") << Hostile::Malformed << "Malformed XML in workbook part xl/worksheets/sheet1.xml";
        QTest::newRow("column past XFD") << Hostile::ColumnPastXfd << "Cell reference out of range: \"XFE2\"";
        QTest::newRow("ten-letter column") << Hostile::LongColumnReference
                                           << "Cell reference out of range: \"ZZZZZZZZZZ1\"";
        // The cells have no references, so the message can give only the number of the column, one
        // past the 16,384 that exist.
        QTest::newRow("more cells than columns") << Hostile::TooManyCells << "Cell reference out of range: column 16385";
        QTest::newRow("shared string index past the table")
            << Hostile::SharedStringIndexPastTable << "Shared string index out of range: \"2\"";
        QTest::newRow("negative shared string index")
            << Hostile::NegativeSharedStringIndex << "Shared string index out of range: \"-1\"";
        QTest::newRow("shared string index that is no number")
            << Hostile::SharedStringIndexNotANumber << "Shared string index out of range: \"one\"";
        QTest::newRow("more rows than the limit")
            << Hostile::RowsPastLimit << "The workbook has more than 100 rows; at most 100 are read";
        QTest::newRow("more cells than the limit")
            << Hostile::CellsPastLimit << "The workbook has more than 100 cells; at most 100 are read";
        QTest::newRow("more shared strings than the limit")
            << Hostile::SharedStringsPastLimit << "The workbook has more than 100 shared strings; at most 100 are read";
        // 3.9 million shared strings in a file of some 160 KB: the table unpacks to some
        // 400 times the file's size, and its parse would cost seconds.
        QTest::newRow("millions of tiny shared strings in a small file")
            << Hostile::TinySharedStringsInSmallFile << "Workbook is too large when unpacked for the size of its file";
        QTest::newRow("a long shared string named by cell after cell")
            << Hostile::SharedStringRepeatedByCells
            << "The workbook has more than 1048576 characters of shared strings in its cells; at most 1048576 are read";
        // Found while the cell streams: its text is never built.
        QTest::newRow("an inline string of 100 MB")
            << Hostile::LongInlineCell
            << "The cell in sheet clients, row 7, column B has more than 32767 characters; a cell holds at most 32767";
        QTest::newRow("a shared string of 100 MB")
            << Hostile::LongSharedStringCell
            << "The cell in sheet clients, row 7, column B has more than 32767 characters; a cell holds at most 32767";
        QTest::newRow("not a ZIP archive") << Hostile::NotAZip << "The file is not a workbook (no ZIP archive)";
        QTest::newRow("password-protected workbook")
            << Hostile::PasswordProtected << "The workbook is protected with a password";
        QTest::newRow("old binary workbook") << Hostile::OldBinaryWorkbook << "The file is an old Excel workbook (.xls)";
        QTest::newRow("other compound file")
            << Hostile::OtherCompoundFile << "The file is not a workbook (an Office compound file";
    }

    // Checks three things for each kind: the right refusal, its processor time and its memory. A
    // refusal that comes only after the damage is done would pass the first check but fail one of
    // the other two.
    void hostileWorkbooksAreRefused()
    {
        QFETCH(Hostile, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hostile.xlsx"));
        // Starts with the default limits. makeHostile() may lower some of them so that a small
        // file is enough to pass them, and the read below has to use the same object.
        XlsxReadLimits limits;
        makeHostile(kind, path, &limits);
        // A failed QVERIFY in makeHostile() returns only from there. Without this check the test
        // would go on with a file that is missing or half written.
        if (QTest::currentTestFailed())
            return;

        QString refused;
        qint64 elapsed = 0;
        // Two measurements around one read: memory outside, processor time inside. The ordinary
        // workbook is read only afterwards, so its memory does not count here.
        const qint64 growthKb = test::peakMemoryGrowthKb([&] {
            elapsed = test::processorMs([&] {
                refused =
                    formatError([&] { await(XlsxWorkbookService(limits).readRows(path, QStringLiteral("clients"))); });
            });
        });
        // A refusal costs no more than reading an ordinary workbook of as many unpacked
        // bytes as the reader allows for a file of this size, at the rate measured in the
        // same run: whatever amplifies past the bytes read shows as a multiple of it.
        const qint64 allowedBytes =
            qMin(limits.maxTotalBytes,
                 qMax(limits.unpackedAlwaysAllowed, limits.maxUnpackedPerFileByte * QFileInfo(path).size()));
        // The ordinary workbook has about 1 MiB of rows, and its time is scaled up to the bytes
        // allowed.
        const qint64 floorBytes = 1 << 20;
        const qint64 floorMs = ordinaryReadMs(dir.filePath(QStringLiteral("ordinary.xlsx")), floorBytes);
        QVERIFY(floorMs >= 0);
        // With 20 ms for the ordinary MiB and 10 MiB allowed, the bound is 2 * 20 * 10 = 400 ms.
        // The factor 2 leaves room for variation. The qMax matters where a kind lowers the total:
        // 6000 bytes divided by 1 MiB is 0 in whole numbers, and the bound would be 0 ms.
        const qint64 boundMs = 2 * floorMs * qMax<qint64>(1, allowedBytes / floorBytes);
        qInfo("%lld ms of processor time, at most %lld ms allowed; peak memory grew by %lld kB", elapsed, boundMs,
              growthKb);
        QVERIFY2(refused.startsWith(message) || refused.contains(message), qPrintable(refused));
        QVERIFY2(elapsed <= boundMs, qPrintable(QStringLiteral("took %1 ms of processor time, at most %2 ms allowed "
                                                               "(%3 ms for an ordinary MiB)")
                                                    .arg(elapsed)
                                                    .arg(boundMs)
                                                    .arg(floorMs)));
        // 32 MiB is well below the 100 MB to which the long cells unpack, so a reader that built
        // such a text before refusing it would fail here.
        QVERIFY2(growthKb < 32 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 kB").arg(growthKb)));
    }

    // An ordinary clients workbook well within the row limit, of some 160 MB of sheet, is
    // read whole, and the reader's memory does not grow with the sheet: each row is
    // handed on as it is read.
    void ordinaryWorkbookWithinTheRowLimitIsRead()
    {
        // 150,000 rows in more than 150 MB of sheet come to about 1000 bytes a row.
        constexpr qint64 kClients = 150'000;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clients.xlsx"));
        const qint64 sheetBytes = writeOrdinaryClients(path, kClients);
        qInfo("%lld rows, %lld bytes of sheet in a file of %lld bytes", kClients, sheetBytes, QFileInfo(path).size());
        // Guards the meaning of the memory check at the end: with a much smaller sheet, a reader
        // that kept it whole could stay under the bound as well.
        QVERIFY(sheetBytes > 150'000'000);

        // Checks every row against the one written and lets it go.
        class Check : public XlsxRowSink {
        public:
            // Keeps the second list, the keys, since its length is the width asked of each row
            // afterwards. The reader has to call this before the first rowRead(), or the rows
            // would be compared at width 0.
            void headerRead(const QStringList &, const QStringList &read, qsizetype) override { columns = read; }
            void rowRead(SheetRow row) override
            {
                // The increment comes after the use, so the first row is compared with client 0
                // and `rows` ends up as the number of rows received. Only a count of the
                // mismatches is kept; the rows themselves are gone when the call returns.
                if (row.cells(columns.size()) != ordinaryClient(rows++))
                    ++wrong;
            }
            QStringList columns;
            qint64 rows = 0;
            qint64 wrong = 0;
        } check;
        // Collecting the message lets a refusal appear in the test's output as text, where an
        // exception would only end the test.
        QString refused;
        const test::WorkCost cost = test::costOf([&] {
            refused = formatError(
                [&] { await(XlsxWorkbookService().readRowsInto(path, QStringLiteral("clients"), check)); });
        });
        qInfo("read in %lld ms of processor time, peak memory grew by %lld kB", cost.processorMs,
              cost.peakMemoryGrowthKb);
        QCOMPARE(refused, QString());
        // The number of rows is needed besides `wrong`, as a read that stopped early would have no
        // wrong rows either.
        QCOMPARE(check.rows, kClients);
        QCOMPARE(check.wrong, 0);
        QVERIFY2(cost.peakMemoryGrowthKb < 32 * 1024,
                 qPrintable(QStringLiteral("peak memory grew by %1 kB").arg(cost.peakMemoryGrowthKb)));
    }

    // A file that cannot be opened is reported with a type of its own, so callers can tell it from
    // a workbook that was opened and refused.
    void missingFileIsAFileError()
    {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(XlsxFileError, await(XlsxWorkbookService().readRows(
                                                    dir.filePath(QStringLiteral("missing.xlsx")), QString())));
    }

private:
    // The processor time of reading an ordinary workbook of some `sheetBytes` of rows of
    // a name and a number, written to `path`; -1 when not all its rows were read.
    static qint64 ordinaryReadMs(const QString &path, qint64 sheetBytes)
    {
        // The row is 85 bytes in UTF-8. For 1 MiB the count below is 1,048,576 / 85 + 1 = 12,337,
        // where the added one makes the rows reach the wanted size at least.
        const QByteArray ordinaryRow = "<row><c t=\"inlineStr\"><is><t>ООО Ромашка</t></is></c><c><v>42</v></c></row>";
        const qint64 count = sheetBytes / ordinaryRow.size() + 1;
        test::writeRepeatedRowsWorkbook(path, row(inlineCell("A1", "k") + inlineCell("B1", "n")), ordinaryRow, count);
        XlsxRows read;
        // Reads with the default limits and not with those a hostile case has lowered, which could
        // refuse this workbook as well.
        const qint64 ms =
            test::processorMs([&] { read = await(XlsxWorkbookService().readRows(path, QStringLiteral("clients"))); });
        // A time is worth something only if the whole workbook was read. The -1 makes the caller's
        // check fail instead of setting a bound from a partial read.
        return read.rows.size() == count ? ms : -1;
    }

    // Writes the file for `kind` to `path` and lowers `limits` where the default would need a
    // large file. Where the default stays, the file is sized from it. Except for the limit it is
    // meant to pass, a file should stay within the others, or a different message would come back.
    static void makeHostile(Hostile kind, const QString &path, XlsxReadLimits *limits)
    {
        const QByteArray header = row(inlineCell("A1", "k"));
        switch (kind) {
        case Hostile::FileTooLarge: {
            // Only the size matters: the file has no content worth unpacking, and the expected
            // message shows that the size is looked at before the archive is opened.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(limits->maxFileBytes + 1));
            break;
        }
        case Hostile::TooManyEntries: {
            test::ZipEntries entries = test::handWorkbook({{QStringLiteral("clients"), header}});
            // The padding alone reaches the limit, and the workbook's own parts take the number of
            // entries past it.
            for (int i = 0; i < limits->maxEntries; ++i)
                entries.insert(QStringLiteral("padding/%1.txt").arg(i), QByteArray());
            test::writeZip(path, entries);
            break;
        }
        case Hostile::PartTooLarge:
            // The archive holds this one entry and no workbook part, so the sheet is found through
            // the fallback to the first one. The message names the part, which shows that its own
            // limit answered.
            writeZipBomb(path, QStringLiteral("xl/worksheets/sheet1.xml"), limits->maxPartBytes + 1);
            break;
        case Hostile::TotalTooLarge: {
            // Each part within the part limit, the parts together past the total.
            limits->maxPartBytes = 4000;
            limits->maxTotalBytes = 6000;
            // The sheet and the shared strings each have 3000 spaces plus their markup: under 4000
            // apiece, but over 6000 as a pair.
            const QByteArray padding(3000, ' ');
            test::writeZip(path, test::handWorkbook({{QStringLiteral("clients"), header + padding}},
                                                    "<si><t>x</t></si>" + padding));
            break;
        }
        case Hostile::Dtd: {
            test::ZipEntries entries = test::handWorkbook({{QStringLiteral("clients"), header}});
            // The entities expand to little: `a` is 10 characters, `b` is 100 and `c` is 800. No
            // size limit is near, so the refusal must come from the DTD itself.
            entries.insert(QStringLiteral("xl/worksheets/sheet1.xml"),
                           "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">"
                           "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                           "<worksheet xmlns=\"" + kMainNs + "\"><sheetData>" + row(inlineCell("A1", "&c;")) +
                               "</sheetData></worksheet>");
            test::writeZip(path, entries);
            break;
        }
        // Two million tags of three bytes make 6 MB. They are never closed, so the part is
        // malformed as well; the depth has to be noticed on the way in, before the parser reaches
        // the mismatch.
        case Hostile::NestedTooDeep:
            // A few megabytes of opening tags: within the byte limits.
            test::writeZip(path, test::handWorkbook({{QStringLiteral("clients"),
                                                      header + "<row>" + QByteArray("<x>").repeated(2'000'000)}}));
            break;
        // The cell is not closed before `</row>`, so the end tag does not match the open element.
        case Hostile::Malformed:
            test::writeZip(path, test::handWorkbook({{QStringLiteral("clients"),
                                                      "<row><c r=\"A1\" t=\"inlineStr\"><is><t>k</t></is></row>"}}));
            break;
        // XFE follows XFD, the last column, so this is the smallest column reference that is out
        // of range.
        case Hostile::ColumnPastXfd:
            test::writeZip(path, test::handWorkbook({{QStringLiteral("clients"), header + row(inlineCell("XFE2", "v"))}}));
            break;
        // Ten letters read as a column number come to about 147 trillion, far more than 32 bits
        // hold. Worked out without a check on the way, the number could wrap round to one that
        // looks valid.
        case Hostile::LongColumnReference:
            test::writeZip(path, test::handWorkbook({{QStringLiteral("clients"), row(inlineCell("ZZZZZZZZZZ1", "k"))}}));
            break;
        case Hostile::TooManyCells: {
            QByteArray cells;
            // The `<=` makes it 16,385 cells, one more than there are columns. They are empty and
            // without references, so only their position puts the last one out of range.
            for (int i = 0; i <= 16384; ++i)
                cells += "<c/>";
            test::writeZip(path, test::handWorkbook({{QStringLiteral("clients"), header + row(cells)}}));
            break;
        }
        case Hostile::SharedStringIndexPastTable:
        case Hostile::NegativeSharedStringIndex:
        case Hostile::SharedStringIndexNotANumber: {
            // The table written below has two strings, with the indexes 0 and 1, so "2" is the
            // first index past its end.
            const QByteArray index = kind == Hostile::SharedStringIndexPastTable  ? "2"
                                     : kind == Hostile::NegativeSharedStringIndex ? "-1"
                                                                                  : "one";
            test::writeZip(path, test::handWorkbook({{QStringLiteral("clients"),
                                                      header + "<row><c r=\"A2\" t=\"s\"><v>" + index + "</v></c></row>"}},
                                                    "<si><t>a</t></si><si><t>b</t></si>"));
            break;
        }
        case Hostile::RowsPastLimit:
        case Hostile::CellsPastLimit:
        case Hostile::SharedStringsPastLimit: {
            // The row and cell limits are lowered together, so each file must pass the one it is
            // meant for first. 101 rows of one cell also make 101 cells, and the message about
            // rows is expected for them.
            limits->maxRows = 100;
            limits->maxCells = 100;
            // 101 rows of one cell, 51 rows of two cells or 101 shared strings.
            const QByteArray cells = kind == Hostile::CellsPastLimit ? "<c><v>1</v></c><c><v>2</v></c>" : "<c><v>1</v></c>";
            // 51 rows of two cells make 102 cells while the rows stay within 100, so only the
            // limit on cells can answer.
            const QByteArray data = ("<row>" + cells + "</row>").repeated(kind == Hostile::CellsPastLimit ? 51 : 101);
            // For the shared strings the sheet has just its header, so neither its rows nor its
            // cells come near a limit.
            const QByteArray shared = kind == Hostile::SharedStringsPastLimit ? QByteArray("<si><t>s</t></si>").repeated(101)
                                                                              : QByteArray();
            test::writeZip(path, test::handWorkbook({{QStringLiteral("clients"),
                                                      kind == Hostile::SharedStringsPastLimit ? header : data}},
                                                    shared));
            break;
        }
        // Each entry is 17 bytes of XML for a single character, so the table unpacks to about 66
        // MB. The compressed file is tiny because the same bytes repeat.
        case Hostile::TinySharedStringsInSmallFile:
            test::writeZipRepeating(path, test::handWorkbook({{QStringLiteral("clients"), header}}, "<si><t>x</t></si>"),
                                    QStringLiteral("xl/sharedStrings.xml"), "</sst>", "<si><t>x</t></si>", 3'900'000);
            // Makes sure the file is as small as the case needs: a larger one would be allowed
            // more unpacked bytes, and another limit might answer instead.
            QVERIFY(QFile(path).size() < 200'000);
            break;
        case Hostile::SharedStringRepeatedByCells: {
            // 30,000 characters (as many as a cell holds) in a file of a few KB, named by
            // 100 cells: three million characters of cell text.
            limits->unpackedAlwaysAllowed = 1 << 20;
            // The 100 cells all say A2 and replace one another, so the row would end with a single
            // text. Their characters still add up: 34 cells make 1,020,000 and the 35th brings
            // 1,050,000, past the 1,048,576 in the expected message.
            const QByteArray data = header + row("<c r=\"A2\" t=\"s\"><v>0</v></c>").repeated(100);
            test::writeZip(path, test::handWorkbook({{QStringLiteral("clients"), data}},
                                                    "<si><t>" + QByteArray(30'000, 'a') + "</t></si>"));
            break;
        }
        case Hostile::LongInlineCell:
        case Hostile::LongSharedStringCell:
            writeLongCellWorkbook(path, kind == Hostile::LongSharedStringCell);
            // Keeps the file close to its intended size, so that the case shows a small file with
            // a huge cell.
            QVERIFY(QFile(path).size() < 2'000'000);
            break;
        case Hostile::PasswordProtected:
        case Hostile::OldBinaryWorkbook:
        case Hostile::OtherCompoundFile: {
            // The three files have the same layout and differ only in the names of their entries,
            // so those names are all the reader has to tell the kinds apart.
            const QStringList entries = kind == Hostile::PasswordProtected
                                            ? QStringList{"Root Entry", "EncryptionInfo", "EncryptedPackage"}
                                        : kind == Hostile::OldBinaryWorkbook
                                            ? QStringList{"Root Entry", "Workbook", "SummaryInformation"}
                                            : QStringList{"Root Entry", "WordDocument", "1Table"};
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(compoundFile(entries));
            break;
        }
        case Hostile::NotAZip: {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Plain text begins with neither a ZIP signature nor that of a compound file, so the
            // general message is expected.
            file.write("name;inn\nRomashka;7700\n");
            break;
        }
        }
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestXlsxReader)
#include "test_xlsx_reader.moc"
