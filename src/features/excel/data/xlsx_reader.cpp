#include "features/excel/data/xlsx_reader.h"

#include "features/excel/data/xlsx_archive.h"
#include "features/excel/data/xlsx_cell_text.h"
#include "features/excel/data/xlsx_errors.h"
#include "features/excel/domain/excel_data_type.h"
#include "features/excel/domain/excel_schema.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace kelmor {
namespace {

const QString kDefaultSheetPath = QStringLiteral("xl/worksheets/sheet1.xml");

// The shared-string table, held as one text and the end of each string in it, so that
// a table of millions of tiny strings costs four bytes a string. Items are read straight
// into the text. An item longer than a cell holds keeps no text: it is only marked, and a
// cell that names it is refused.
class SharedStrings {
public:
    qsizetype size() const { return m_ends.size(); }
    QStringView at(qsizetype index) const
    {
        const quint32 begin = index == 0 ? 0 : m_ends[index - 1];
        return QStringView(m_text).sliced(begin, m_ends[index] - begin);
    }
    bool isTooLong(qsizetype index) const
    {
        return !m_tooLong.isEmpty() && std::binary_search(m_tooLong.cbegin(), m_tooLong.cend(), index);
    }

    // The text that the item being read is appended to.
    QString &text() { return m_text; }
    // Ends the item being read: it holds what was appended since the last one ended.
    void endItem(bool tooLong)
    {
        if (tooLong)
            m_tooLong.append(m_ends.size());
        m_ends.append(quint32(m_text.size()));
    }

private:
    QString m_text;
    QList<quint32> m_ends;
    // The items longer than a cell holds, in ascending order.
    QList<qsizetype> m_tooLong;
};

[[noreturn]] void tooMany(const char *what, qint64 limit)
{
    throw XlsxFormatError(
        QStringLiteral("The workbook has more than %1 %2; at most %1 are read").arg(limit).arg(QLatin1String(what)));
}

// What an element name means to the sheet and shared-string readers: the SpreadsheetML
// elements they look for, found by namespace and local name whatever the prefix. Worked
// out once for each name of a part.
enum class Role : signed char { Unknown = -1, Other, Row, Cell, Value, Text, Item };

class Roles {
public:
    explicit Roles(const XlsxXmlPart &part) : m_part(part) {}

    Role of(int name)
    {
        if (size_t(name) >= m_roles.size())
            m_roles.resize(size_t(name) + 1, Role::Unknown);
        Role &role = m_roles[size_t(name)];
        if (role == Role::Unknown)
            role = classify(name);
        return role;
    }

private:
    Role classify(int name) const
    {
        const QStringList &ns = xlsxMainNamespaces();
        static const std::pair<QStringView, Role> kRoles[] = {
            {u"row", Role::Row}, {u"c", Role::Cell}, {u"v", Role::Value}, {u"t", Role::Text}, {u"si", Role::Item}};
        for (const auto &[local, role] : kRoles) {
            if (m_part.nameIs(name, local, ns))
                return role;
        }
        return Role::Other;
    }

    const XlsxXmlPart &m_part;
    std::vector<Role> m_roles;
};

// Reads the shared-string table: for every `si`, the texts of all `t` elements below it
// (rich-text and phonetic runs joined), each run decoded from "_xHHHH_" codes. The bytes
// of an item are counted as they stream: one past what a cell holds is let go as soon as
// that shows, and the rest of its text is passed over unread.
class SharedStringsReader final : public XlsxXmlHandler {
public:
    SharedStringsReader(XlsxXmlPart &part, const XlsxReadLimits &limits, SharedStrings &strings)
        : m_roles(part), m_limits(limits), m_strings(strings)
    {
    }

    void startElement(int name, const char *const *) override
    {
        ++m_depth;
        if (m_itemDepth < 0) {
            if (m_roles.of(name) == Role::Item) {
                if (m_strings.size() >= m_limits.maxCells)
                    tooMany("shared strings", m_limits.maxCells);
                m_itemDepth = m_depth;
                m_itemFrom = m_strings.text().size();
                m_itemBytes = 0;
                m_itemTooLong = false;
            }
        } else if (m_textDepth < 0 && m_roles.of(name) == Role::Text) {
            // The text of a `t` includes that of elements inside it.
            m_textDepth = m_depth;
            m_runFrom = m_strings.text().size();
        }
    }

    void endElement() override
    {
        if (m_depth == m_textDepth) {
            if (!m_itemTooLong)
                xlsxDecodeCellTextFrom(m_strings.text(), m_runFrom);
            m_textDepth = -1;
        } else if (m_depth == m_itemDepth) {
            if (!m_itemTooLong && m_strings.text().size() - m_itemFrom > kXlsxMaxCellCharacters)
                letItemGo();
            m_strings.endItem(m_itemTooLong);
            m_itemDepth = -1;
        }
        --m_depth;
    }

    void characters(const char *text, int length) override
    {
        if (m_textDepth < 0 || m_itemTooLong)
            return;
        m_itemBytes += length;
        if (m_itemBytes > kXlsxMaxCellTextBytes)
            letItemGo();
        else
            appendParsedUtf8(m_strings.text(), text, length);
    }

private:
    // The item being read is longer than a cell holds: its text so far goes.
    void letItemGo()
    {
        m_itemTooLong = true;
        m_strings.text().truncate(m_itemFrom);
    }

    Roles m_roles;
    const XlsxReadLimits &m_limits;
    SharedStrings &m_strings;
    int m_depth = 0;
    // The depths of the open `si` and of the `t` whose text is taken; -1 when none is open.
    int m_itemDepth = -1;
    int m_textDepth = -1;
    qsizetype m_runFrom = 0;
    // The item being read: where its text begins, the bytes of text it has had so far,
    // and whether it was found longer than a cell holds.
    qsizetype m_itemFrom = 0;
    qint64 m_itemBytes = 0;
    bool m_itemTooLong = false;
};

SharedStrings readSharedStrings(XlsxArchive &archive, const XlsxReadLimits &limits)
{
    const QString entry = QStringLiteral("xl/sharedStrings.xml");
    SharedStrings strings;
    if (!archive.contains(entry))
        return strings;
    const auto part = archive.open(entry);
    SharedStringsReader reader(*part, limits, strings);
    part->parse(reader);
    return strings;
}

// Finds the first element of one name in a part and keeps what `take` makes of its
// attributes; the rest of the part is not read.
template <typename Take>
class FirstElement final : public XlsxXmlHandler {
public:
    FirstElement(XlsxXmlPart &part, QStringView local, const QStringList &namespaces, Take take)
        : m_part(part), m_local(local), m_namespaces(namespaces), m_take(std::move(take))
    {
    }

    void startElement(int name, const char *const *attributes) override
    {
        if (m_part.nameIs(name, m_local, m_namespaces) && m_take(attributes))
            m_part.stop();
    }
    void endElement() override {}
    void characters(const char *, int) override {}

private:
    XlsxXmlPart &m_part;
    QStringView m_local;
    const QStringList &m_namespaces;
    Take m_take;
};

// Parses `entry` until `take(attributes)` of an element `local` in `namespaces` answers
// true.
template <typename Take>
void findElement(XlsxArchive &archive, const QString &entry, QStringView local, const QStringList &namespaces,
                 Take take)
{
    const auto part = archive.open(entry);
    FirstElement<Take> handler(*part, local, namespaces, std::move(take));
    part->parse(handler);
}

// The sheet that is read: its part and the name messages call it by.
struct SheetPart {
    QString path;
    QString name;
};

// A part found by no name: called by its file name ("sheet1").
SheetPart unnamedSheet(const QString &path)
{
    return {path, path.section(u'/', -1).section(u'.', 0, 0)};
}

// The part of the wanted sheet, resolved through the workbook and its relations.
SheetPart sheetPart(XlsxArchive &archive, const QString &sheetName)
{
    const QString workbookEntry = QStringLiteral("xl/workbook.xml");
    if (!archive.contains(workbookEntry))
        return unnamedSheet(kDefaultSheetPath);

    QString relationId;
    QString name;
    bool anySheet = false;
    findElement(archive, workbookEntry, u"sheet", xlsxMainNamespaces(), [&](const char *const *attributes) {
        const QString id = XlsxXmlPart::attribute(attributes, u"id", xlsxOfficeRelsNamespaces());
        const QString named = QString::fromUtf8(XlsxXmlPart::attribute(attributes, "name"));
        if (!anySheet) {
            anySheet = true;
            relationId = id;
            name = named;
        }
        if (named == sheetName) {
            relationId = id;
            name = named;
            return true;
        }
        return false;
    });
    if (!anySheet || relationId.isNull())
        return unnamedSheet(kDefaultSheetPath);

    const QString relsEntry = QStringLiteral("xl/_rels/workbook.xml.rels");
    if (!archive.contains(relsEntry))
        return unnamedSheet(kDefaultSheetPath);
    std::optional<QString> target;
    findElement(archive, relsEntry, u"Relationship", xlsxPackageRelsNamespaces(), [&](const char *const *attributes) {
        if (QString::fromUtf8(XlsxXmlPart::attribute(attributes, "Id")) != relationId)
            return false;
        target = QString::fromUtf8(XlsxXmlPart::attribute(attributes, "Target"));
        return true;
    });
    if (!target)
        throw XlsxFormatError(QStringLiteral("Sheet relation not found"));
    if (target->isNull())
        return unnamedSheet(kDefaultSheetPath);
    if (target->startsWith(QLatin1String("xl/")))
        return {*target, name};
    if (target->startsWith(u'/'))
        return {target->mid(1), name};
    return {QStringLiteral("xl/") + *target, name};
}

// The kinds of cell text that a cell's `t` attribute tells apart.
enum class XlsxCellKind { InlineString, SharedString, Boolean, FormulaText, Other };

XlsxCellKind cellKind(const char *type)
{
    if (!type)
        return XlsxCellKind::Other;
    if (std::strcmp(type, "inlineStr") == 0)
        return XlsxCellKind::InlineString;
    if (std::strcmp(type, "s") == 0)
        return XlsxCellKind::SharedString;
    if (std::strcmp(type, "b") == 0)
        return XlsxCellKind::Boolean;
    if (std::strcmp(type, "str") == 0)
        return XlsxCellKind::FormulaText;
    return XlsxCellKind::Other;
}

// Reads the rows of a sheet keyed by its header, as the parser hands the sheet over. The
// header row is read whole; a data row keeps only the cells under a header text, so a
// cell far to the right is skipped unread, and the `row` and `c` elements are counted
// against the limits as they come.
//
// A `row` element anywhere outside a row starts a row; its `c` children are its cells
// (any other child is skipped whole). A cell's text is, for an inline string, that of
// every `t` below it, else that of its first `v` child, read by the cell's kind. A cell
// that is read and holds more than a spreadsheet cell can is refused, by its bytes while
// they stream (kXlsxMaxCellTextBytes) and by its characters once it ends.
class SheetReader final : public XlsxXmlHandler {
public:
    SheetReader(XlsxXmlPart &part, QString sheetName, const SharedStrings &sharedStrings, const XlsxReadLimits &limits,
                qint64 sharedTextAllowance, qsizetype rowBound, XlsxRowSink &sink)
        : m_roles(part), m_sheetName(std::move(sheetName)), m_sharedStrings(sharedStrings), m_limits(limits),
          m_sharedTextAllowance(sharedTextAllowance), m_rowBound(rowBound), m_sink(sink)
    {
    }

    void startElement(int name, const char *const *attributes) override
    {
        ++m_depth;
        if (m_skipDepth >= 0)
            return;
        if (m_rowDepth < 0) {
            if (m_roles.of(name) == Role::Row)
                startRow(attributes);
        } else if (m_cellDepth < 0) {
            if (m_roles.of(name) == Role::Cell)
                startCell(attributes);
            else
                m_skipDepth = m_depth;
        } else if (m_textDepth < 0) {
            // The text of a `t` or `v` includes that of elements inside it.
            if (m_kind == XlsxCellKind::InlineString) {
                if (m_roles.of(name) == Role::Text) {
                    m_textDepth = m_depth;
                    m_runFrom = m_texts.size();
                }
            } else if (!m_haveValue && m_depth == m_cellDepth + 1 && m_roles.of(name) == Role::Value) {
                m_textDepth = m_depth;
                m_haveValue = true;
            }
        }
    }

    void endElement() override
    {
        if (m_skipDepth >= 0) {
            if (m_depth == m_skipDepth)
                m_skipDepth = -1;
        } else if (m_depth == m_textDepth) {
            if (m_kind == XlsxCellKind::InlineString)
                xlsxDecodeCellTextFrom(m_texts, m_runFrom);
            m_textDepth = -1;
        } else if (m_depth == m_cellDepth) {
            endCell();
        } else if (m_depth == m_rowDepth) {
            endRow();
        }
        --m_depth;
    }

    void characters(const char *text, int length) override
    {
        if (m_textDepth < 0 || m_skipDepth >= 0)
            return;
        m_cellBytes += length;
        if (m_cellBytes > kXlsxMaxCellTextBytes)
            cellTooLong();
        appendParsedUtf8(m_texts, text, length);
    }

private:
    struct PendingCell {
        int key = 0;
        qsizetype begin = 0;
        qsizetype length = 0;
    };

    void startRow(const char *const *attributes)
    {
        if (++m_rowCount > m_limits.maxRows)
            tooMany("rows", m_limits.maxRows);
        // The row's number in the sheet, for messages: as its reference gives it, else the
        // one after the row before.
        const char *reference = XlsxXmlPart::attribute(attributes, "r");
        bool numbered = false;
        const qint64 number = reference ? QByteArrayView(reference, qsizetype(std::strlen(reference))).toLongLong(&numbered)
                                        : 0;
        m_sheetRow = numbered && number > 0 ? number : m_sheetRow + 1;
        m_rowDepth = m_depth;
        m_cellsInRow = 0;
        // The texts of the row's cells go one after the other into one buffer; each cell
        // is its key and where its trimmed text lies there. Both are emptied, not freed,
        // so they keep their capacity from row to row.
        m_texts.truncate(0);
        m_pending.clear();
        m_headerCells.clear();
    }

    void startCell(const char *const *attributes)
    {
        if (++m_cellCount > m_limits.maxCells)
            tooMany("cells", m_limits.maxCells);
        const char *reference = XlsxXmlPart::attribute(attributes, "r");
        int column = m_cellsInRow;
        if (reference) {
            const QByteArrayView bytes(reference, qsizetype(std::strlen(reference)));
            const std::optional<int> index = xlsxColumnIndex(bytes);
            if (!index) {
                throw XlsxFormatError(
                    QStringLiteral("Cell reference out of range: \"%1\"").arg(QString::fromUtf8(bytes).left(40)));
            }
            column = *index;
        } else if (m_cellsInRow >= kXlsxMaxColumns) {
            throw XlsxFormatError(QStringLiteral("Cell reference out of range: column %1").arg(m_cellsInRow + 1));
        }
        ++m_cellsInRow;
        if (m_haveHeader) {
            m_key = column < m_keyOfPosition.size() ? m_keyOfPosition[column] : -1;
            if (m_key < 0) {
                m_skipDepth = m_depth;
                return;
            }
        }
        m_column = column;
        m_cellDepth = m_depth;
        m_kind = cellKind(XlsxXmlPart::attribute(attributes, "t"));
        m_haveValue = false;
        m_cellFrom = m_texts.size();
        m_cellBytes = 0;
    }

    [[noreturn]] void cellTooLong() const
    {
        throw XlsxFormatError(QStringLiteral("The cell in sheet %1, row %2, column %3 has more than %4 characters; a "
                                             "cell holds at most %4")
                                  .arg(m_sheetName)
                                  .arg(m_sheetRow)
                                  .arg(xlsxColumnLetters(m_column + 1))
                                  .arg(kXlsxMaxCellCharacters));
    }

    // The cell's text, read into m_texts from m_cellFrom on, becomes what its kind says.
    void endCell()
    {
        m_cellDepth = -1;
        const qsizetype from = m_cellFrom;
        switch (m_kind) {
        case XlsxCellKind::InlineString:
        case XlsxCellKind::Other:
            break;
        case XlsxCellKind::SharedString:
            if (m_texts.size() > from) {
                const QStringView text = QStringView(m_texts).sliced(from);
                bool ok = false;
                const qlonglong index = text.toLongLong(&ok);
                if (!ok || index < 0 || index >= m_sharedStrings.size()) {
                    throw XlsxFormatError(QStringLiteral("Shared string index out of range: \"%1\" (the table holds %2)")
                                              .arg(text.left(40))
                                              .arg(m_sharedStrings.size()));
                }
                if (m_sharedStrings.isTooLong(qsizetype(index)))
                    cellTooLong();
                const QStringView shared = m_sharedStrings.at(qsizetype(index));
                m_sharedText += shared.size();
                if (m_sharedText > m_sharedTextAllowance)
                    tooMany("characters of shared strings in its cells", m_sharedTextAllowance);
                m_texts.truncate(from);
                m_texts += shared;
            }
            break;
        case XlsxCellKind::Boolean: {
            const bool isTrue = QStringView(m_texts).sliced(from) == u"1";
            m_texts.truncate(from);
            m_texts += isTrue ? u"true" : u"false";
            break;
        }
        case XlsxCellKind::FormulaText:
            // A formula's text result is cell text like any other.
            xlsxDecodeCellTextFrom(m_texts, from);
            break;
        }
        if (m_texts.size() - from > kXlsxMaxCellCharacters)
            cellTooLong();
        if (!m_haveHeader) {
            m_headerCells.append({m_column, from, m_texts.size() - from});
            return;
        }
        const QStringView trimmed = xlsxTrimmed(QStringView(m_texts).sliced(from));
        m_pending.append(PendingCell{m_key, trimmed.isEmpty() ? from : trimmed.data() - m_texts.constData(),
                                     trimmed.size()});
    }

    void endRow()
    {
        m_rowDepth = -1;
        if (!m_haveHeader) {
            m_haveHeader = true;
            setHeader();
        } else {
            sinkDataRow();
        }
    }

    void setHeader()
    {
        int highest = -1;
        for (const PendingCell &cell : std::as_const(m_headerCells))
            highest = qMax(highest, cell.key);
        // Placed in document order, so a later cell of the same column wins.
        QStringList cells(highest + 1);
        for (const PendingCell &cell : std::as_const(m_headerCells))
            cells[cell.key] = QStringView(m_texts).sliced(cell.begin, cell.length).toString();
        // Each header position maps onto one of the distinct keys. When a text stands at
        // several positions, the last of them gives the value, so only that one is read.
        QStringList columns;
        m_keyOfPosition.fill(-1, cells.size());
        QList<int> lastPosition;
        QHash<QString, int> indexOfKey;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const QString key = xlsxTrim(cells[i]);
            if (key.isEmpty())
                continue;
            auto it = indexOfKey.constFind(key);
            if (it == indexOfKey.cend()) {
                it = indexOfKey.insert(key, int(columns.size()));
                columns.append(key);
                lastPosition.append(int(i));
            }
            lastPosition[it.value()] = int(i);
        }
        for (qsizetype key = 0; key < lastPosition.size(); ++key)
            m_keyOfPosition[lastPosition[key]] = int(key);
        m_sink.headerRead(cells, columns, m_rowBound);
    }

    void sinkDataRow()
    {
        if (m_pending.isEmpty())
            return;
        // Cells mostly come in column order; sorted (stably, so a later cell of a column
        // stays after the earlier one) only when they do not.
        const auto byKey = [](const PendingCell &a, const PendingCell &b) { return a.key < b.key; };
        if (!std::is_sorted(m_pending.cbegin(), m_pending.cend(), byKey))
            std::stable_sort(m_pending.begin(), m_pending.end(), byKey);
        // A later cell of the same column replaces the earlier one.
        const auto replaced = [this](qsizetype i) {
            return i + 1 < m_pending.size() && m_pending[i + 1].key == m_pending[i].key;
        };
        qsizetype textSize = 0;
        qsizetype cells = 0;
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            if (!replaced(i) && m_pending[i].length > 0) {
                textSize += m_pending[i].length;
                ++cells;
            }
        }
        if (cells == 0)
            return;
        m_builder.start(textSize, cells);
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            if (!replaced(i))
                m_builder.append(m_pending[i].key, QStringView(m_texts).sliced(m_pending[i].begin, m_pending[i].length));
        }
        m_sink.rowRead(m_builder.finish());
    }

    Roles m_roles;
    const QString m_sheetName;
    const SharedStrings &m_sharedStrings;
    const XlsxReadLimits &m_limits;
    // The characters that cells may take from the shared strings, and those taken so far.
    const qint64 m_sharedTextAllowance;
    qint64 m_sharedText = 0;
    qsizetype m_rowBound;
    XlsxRowSink &m_sink;

    bool m_haveHeader = false;
    QList<int> m_keyOfPosition;
    qint64 m_rowCount = 0;
    // The number of the row being read in the sheet (1 for the first).
    qint64 m_sheetRow = 0;
    qint64 m_cellCount = 0;

    // Where the parse stands: the depth of the current element, and the depths of the
    // open row, of the open cell, of the `t` or `v` whose text is read and of an element
    // skipped whole; -1 when none is open.
    int m_depth = 0;
    int m_rowDepth = -1;
    int m_cellDepth = -1;
    int m_textDepth = -1;
    int m_skipDepth = -1;

    // The row being read: its cells so far, their texts one after the other, and the
    // cells kept (of a data row: key and trimmed text; of the header: column and text).
    int m_cellsInRow = 0;
    QString m_texts;
    QList<PendingCell> m_pending;
    QList<PendingCell> m_headerCells;
    SheetRowBuilder m_builder;

    // The cell being read.
    XlsxCellKind m_kind = XlsxCellKind::Other;
    int m_column = 0;
    int m_key = -1;
    bool m_haveValue = false;
    qsizetype m_cellFrom = 0;
    qsizetype m_runFrom = 0;
    // The bytes of text the cell has had so far, before decoding.
    qint64 m_cellBytes = 0;
};

} // namespace

qint64 xlsxWidestImportRowBytes()
{
    constexpr qint64 kCellBytes = 64 + 96;
    static const qint64 bytes = [] {
        qsizetype columns = 0;
        for (const ExcelDataType type : allExcelDataTypes()) {
            if (excelDataTypeImportable(type))
                columns = qMax(columns, ExcelSchema::columns(type).size());
        }
        return qint64(columns) * kCellBytes;
    }();
    return bytes;
}

QString XlsxRows::value(qsizetype row, const QString &column) const
{
    const qsizetype index = columns.indexOf(column);
    if (index < 0 || row < 0 || row >= rows.size())
        return QString();
    return rows[row].value(index);
}

void readXlsxRowsInto(const QString &path, const QString &sheetName, const XlsxReadLimits &limits,
                      XlsxRowSink &sink)
{
    XlsxArchive archive(path, limits);
    const SharedStrings sharedStrings = readSharedStrings(archive, limits);
    const SheetPart chosen = sheetPart(archive, sheetName);
    const QString &sheet = chosen.path;
    if (!archive.contains(sheet))
        throw XlsxFormatError(QStringLiteral("Sheet not found"));

    // Counted before parsing: a sheet of millions of tiny rows is refused in milliseconds.
    XlsxArchive::TagCount counts[] = {{"row", limits.maxRows}, {"c", limits.maxCells}};
    archive.countStartTags(sheet, counts);
    if (counts[0].count > limits.maxRows)
        tooMany("rows", limits.maxRows);
    if (counts[1].count > limits.maxCells)
        tooMany("cells", limits.maxCells);

    // The count bounds the data rows (empty ones are counted but not kept).
    const qsizetype rowBound = qsizetype(qMax<qint64>(counts[0].count - 1, 0));
    const auto part = archive.open(sheet);
    SheetReader reader(*part, chosen.name, sharedStrings, limits, archive.sizeAllowance(), rowBound, sink);
    part->parse(reader);
}

XlsxRows readXlsxRows(const QString &path, const QString &sheetName, const XlsxReadLimits &limits)
{
    class Collect : public XlsxRowSink {
    public:
        void headerRead(const QStringList &header, const QStringList &columns, qsizetype rowBound) override
        {
            rows.header = header;
            rows.columns = columns;
            rows.rows.reserve(rowBound);
        }
        void rowRead(SheetRow row) override { rows.rows.append(std::move(row)); }

        XlsxRows rows;
    } collect;
    readXlsxRowsInto(path, sheetName, limits, collect);
    return std::move(collect.rows);
}

} // namespace kelmor
