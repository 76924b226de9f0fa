#include "features/excel/data/xlsx_reader.h"

#include "features/excel/data/xlsx_archive.h"
#include "features/excel/data/xlsx_cell_text.h"
#include "features/excel/data/xlsx_errors.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace kelmor {
namespace {

const QString kDefaultSheetPath = QStringLiteral("xl/worksheets/sheet1.xml");

// The shared-string table, held as one text and the end of each string in it, so that
// a table of millions of tiny strings costs four bytes a string.
class SharedStrings {
public:
    void append(const QString &text)
    {
        m_text += text;
        m_ends.append(quint32(m_text.size()));
    }
    qsizetype size() const { return m_ends.size(); }
    QStringView at(qsizetype index) const
    {
        const quint32 begin = index == 0 ? 0 : m_ends[index - 1];
        return QStringView(m_text).sliced(begin, m_ends[index] - begin);
    }

private:
    QString m_text;
    QList<quint32> m_ends;
};

[[noreturn]] void tooMany(const char *what, qint64 limit)
{
    throw XlsxFormatError(
        QStringLiteral("The workbook has more than %1 %2; at most %1 are read").arg(limit).arg(QLatin1String(what)));
}

SharedStrings readSharedStrings(XlsxArchive &archive, const XlsxReadLimits &limits)
{
    const QString entry = QStringLiteral("xl/sharedStrings.xml");
    SharedStrings strings;
    if (!archive.contains(entry))
        return strings;
    const auto part = archive.open(entry);
    const QStringList &ns = xlsxMainNamespaces();
    while (part->next() != XlsxXmlPart::EndDocument) {
        if (!part->isStart(u"si", ns))
            continue;
        if (strings.size() >= limits.maxCells)
            tooMany("shared strings", limits.maxCells);
        // Every `t` below the item, so rich-text runs and phonetic runs are joined.
        QString text;
        int depth = 0;
        for (;;) {
            const auto token = part->nextInElement();
            if (token == XlsxXmlPart::StartElement) {
                if (part->isStart(u"t", ns)) {
                    const qsizetype from = text.size();
                    part->appendElementText(text);
                    xlsxDecodeCellTextFrom(text, from);
                } else {
                    ++depth;
                }
            } else if (token == XlsxXmlPart::EndElement) {
                if (depth-- == 0)
                    break;
            }
        }
        strings.append(text);
    }
    return strings;
}

// The part path of the wanted sheet, resolved through the workbook and its relations.
QString sheetPath(XlsxArchive &archive, const QString &sheetName)
{
    const QString workbookEntry = QStringLiteral("xl/workbook.xml");
    if (!archive.contains(workbookEntry))
        return kDefaultSheetPath;

    QString relationId;
    bool anySheet = false;
    {
        const auto part = archive.open(workbookEntry);
        while (part->next() != XlsxXmlPart::EndDocument) {
            if (!part->isStart(u"sheet", xlsxMainNamespaces()))
                continue;
            const QString id = part->attribute(u"id", xlsxOfficeRelsNamespaces());
            if (!anySheet) {
                anySheet = true;
                relationId = id;
            }
            if (part->attribute(u"name") == sheetName) {
                relationId = id;
                break;
            }
        }
    }
    if (!anySheet || relationId.isNull())
        return kDefaultSheetPath;

    const QString relsEntry = QStringLiteral("xl/_rels/workbook.xml.rels");
    if (!archive.contains(relsEntry))
        return kDefaultSheetPath;
    std::optional<QString> target;
    {
        const auto part = archive.open(relsEntry);
        while (part->next() != XlsxXmlPart::EndDocument) {
            if (part->isStart(u"Relationship", xlsxPackageRelsNamespaces()) && part->attribute(u"Id") == relationId) {
                target = part->attribute(u"Target");
                break;
            }
        }
    }
    if (!target)
        throw XlsxFormatError(QStringLiteral("Sheet relation not found"));
    if (target->isNull())
        return kDefaultSheetPath;
    if (target->startsWith(QLatin1String("xl/")))
        return *target;
    if (target->startsWith(u'/'))
        return target->mid(1);
    return QStringLiteral("xl/") + *target;
}

// The kinds of cell text that readCell tells apart.
enum class XlsxCellKind { InlineString, SharedString, Boolean, FormulaText, Other };

// Appends the text of the current cell (of type `type`, which may point into the part's
// current token: it is looked at before the part moves on) to `out`, which may hold the
// texts of earlier cells: reading into one buffer spares an allocation a cell.
void readCell(XlsxXmlPart &part, QStringView type, const SharedStrings &sharedStrings, QString &out)
{
    const QStringList &ns = xlsxMainNamespaces();
    const XlsxCellKind kind = type == u"inlineStr" ? XlsxCellKind::InlineString
                              : type == u"s"       ? XlsxCellKind::SharedString
                              : type == u"b"       ? XlsxCellKind::Boolean
                              : type == u"str"     ? XlsxCellKind::FormulaText
                                                   : XlsxCellKind::Other;
    const bool inlineString = kind == XlsxCellKind::InlineString;
    const qsizetype from = out.size();
    bool haveValue = false;
    int depth = 0;
    for (;;) {
        const auto token = part.nextInElement();
        if (token == XlsxXmlPart::StartElement) {
            if (inlineString && part.isStart(u"t", ns)) {
                const qsizetype runFrom = out.size();
                part.appendElementText(out);
                xlsxDecodeCellTextFrom(out, runFrom);
            } else if (!inlineString && depth == 0 && !haveValue && part.isStart(u"v", ns)) {
                part.appendElementText(out);
                haveValue = true;
            } else {
                ++depth;
            }
        } else if (token == XlsxXmlPart::EndElement) {
            if (depth-- == 0)
                break;
        }
    }
    if (inlineString)
        return;
    if (kind == XlsxCellKind::SharedString) {
        if (out.size() == from)
            return;
        const QStringView text = QStringView(out).sliced(from);
        bool ok = false;
        const qlonglong index = text.toLongLong(&ok);
        if (!ok || index < 0 || index >= sharedStrings.size()) {
            throw XlsxFormatError(QStringLiteral("Shared string index out of range: \"%1\" (the table holds %2)")
                                      .arg(text.left(40))
                                      .arg(sharedStrings.size()));
        }
        out.truncate(from);
        out += sharedStrings.at(qsizetype(index));
    } else if (kind == XlsxCellKind::Boolean) {
        const bool isTrue = QStringView(out).sliced(from) == u"1";
        out.truncate(from);
        out += isTrue ? u"true" : u"false";
    } else if (kind == XlsxCellKind::FormulaText) {
        // A formula's text result is cell text like any other.
        xlsxDecodeCellTextFrom(out, from);
    }
}

// Reads the rows of a sheet keyed by its header. The header row is read whole; a data
// row keeps only the cells under a header text, so a cell far to the right costs no
// memory, and the `row` and `c` elements are counted against the limits as they come.
class SheetReader {
public:
    SheetReader(XlsxXmlPart &part, const SharedStrings &sharedStrings, const XlsxReadLimits &limits,
                qsizetype rowBound, XlsxRowSink &sink)
        : m_part(part), m_sharedStrings(sharedStrings), m_limits(limits), m_rowBound(rowBound), m_sink(sink)
    {
    }

    void read()
    {
        bool haveHeader = false;
        while (m_part.next() != XlsxXmlPart::EndDocument) {
            if (!m_part.isStart(u"row", xlsxMainNamespaces()))
                continue;
            if (++m_rowCount > m_limits.maxRows)
                tooMany("rows", m_limits.maxRows);
            if (haveHeader) {
                readDataRow();
            } else {
                readHeader();
                haveHeader = true;
            }
        }
    }

private:
    // Calls `cell(column)` for every `c` child of the current row, in document order, at
    // the cell's start; `cell` consumes the cell element.
    template <typename Fn>
    void forEachCell(Fn cell)
    {
        const QStringList &ns = xlsxMainNamespaces();
        int count = 0;
        for (;;) {
            const auto token = m_part.nextInElement();
            if (token == XlsxXmlPart::EndElement)
                break;
            if (token != XlsxXmlPart::StartElement)
                continue;
            if (!m_part.isStart(u"c", ns)) {
                m_part.skipElement();
                continue;
            }
            if (++m_cellCount > m_limits.maxCells)
                tooMany("cells", m_limits.maxCells);
            const QStringView reference = m_part.attributeView(u"r");
            int column = count;
            if (!reference.isNull()) {
                const std::optional<int> index = xlsxColumnIndex(reference);
                if (!index)
                    throw XlsxFormatError(QStringLiteral("Cell reference out of range: \"%1\"").arg(reference.left(40)));
                column = *index;
            } else if (count >= kXlsxMaxColumns) {
                throw XlsxFormatError(QStringLiteral("Cell reference out of range: column %1").arg(count + 1));
            }
            ++count;
            cell(column);
        }
    }

    QString readCellText()
    {
        QString text;
        readCell(m_part, m_part.attributeView(u"t"), m_sharedStrings, text);
        return text;
    }

    void readHeader()
    {
        QList<std::pair<int, QString>> placed;
        int highest = -1;
        forEachCell([&](int column) {
            placed.append({column, readCellText()});
            highest = qMax(highest, column);
        });
        // Placed in document order, so a later cell of the same column wins.
        QStringList cells(highest + 1);
        for (auto &[column, text] : placed)
            cells[column] = std::move(text);
        setHeader(cells);
    }

    // Each header position maps onto one of the distinct keys. When a text stands at
    // several positions, the last of them gives the value, so only that one is read.
    void setHeader(const QStringList &cells)
    {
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

    void readDataRow()
    {
        // The texts of the row's cells go one after the other into one buffer; each cell
        // is its key and where its trimmed text lies there. Both are emptied, not freed,
        // so they keep their capacity from row to row.
        m_texts.truncate(0);
        m_pending.clear();
        forEachCell([&](int column) {
            const int key = column < m_keyOfPosition.size() ? m_keyOfPosition[column] : -1;
            if (key < 0) {
                m_part.skipElement();
                return;
            }
            const qsizetype from = m_texts.size();
            readCell(m_part, m_part.attributeView(u"t"), m_sharedStrings, m_texts);
            const QStringView trimmed = xlsxTrimmed(QStringView(m_texts).sliced(from));
            m_pending.append(PendingCell{key, trimmed.isEmpty() ? from : trimmed.data() - m_texts.constData(),
                                         trimmed.size()});
        });
        if (m_pending.isEmpty())
            return;
        // Cells mostly come in column order: an insertion sort (stable, no allocation).
        for (qsizetype i = 1; i < m_pending.size(); ++i) {
            for (qsizetype j = i; j > 0 && m_pending[j - 1].key > m_pending[j].key; --j)
                std::swap(m_pending[j - 1], m_pending[j]);
        }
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

    struct PendingCell {
        int key = 0;
        qsizetype begin = 0;
        qsizetype length = 0;
    };

    XlsxXmlPart &m_part;
    const SharedStrings &m_sharedStrings;
    const XlsxReadLimits &m_limits;
    qsizetype m_rowBound;
    XlsxRowSink &m_sink;
    QList<int> m_keyOfPosition;
    QString m_texts;
    QList<PendingCell> m_pending;
    SheetRowBuilder m_builder;
    qint64 m_rowCount = 0;
    qint64 m_cellCount = 0;
};

} // namespace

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
    const QString sheet = sheetPath(archive, sheetName);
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
    SheetReader(*part, sharedStrings, limits, rowBound, sink).read();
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
