#include "features/excel/data/xlsx_reader.h"

#include "features/excel/data/xlsx_archive.h"
#include "features/excel/data/xlsx_cell_text.h"
#include "features/excel/data/xlsx_errors.h"

#include <optional>

namespace kelmor {
namespace {

const QString kDefaultSheetPath = QStringLiteral("xl/worksheets/sheet1.xml");

QStringList readSharedStrings(XlsxArchive &archive)
{
    const QString entry = QStringLiteral("xl/sharedStrings.xml");
    QStringList strings;
    if (!archive.contains(entry))
        return strings;
    const auto part = archive.open(entry);
    const QStringList &ns = xlsxMainNamespaces();
    while (part->next() != QXmlStreamReader::EndDocument) {
        if (!part->isStart(u"si", ns))
            continue;
        // Every `t` below the item, so rich-text runs and phonetic runs are joined.
        QString text;
        int depth = 0;
        for (;;) {
            const auto token = part->nextInElement();
            if (token == QXmlStreamReader::StartElement) {
                if (part->isStart(u"t", ns))
                    text += part->elementText();
                else
                    ++depth;
            } else if (token == QXmlStreamReader::EndElement) {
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
        while (part->next() != QXmlStreamReader::EndDocument) {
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
        while (part->next() != QXmlStreamReader::EndDocument) {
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

QString readCell(XlsxXmlPart &part, const QString &type, const QStringList &sharedStrings)
{
    const QStringList &ns = xlsxMainNamespaces();
    const bool inlineString = type == QLatin1String("inlineStr");
    QString inlineText;
    std::optional<QString> value;
    int depth = 0;
    for (;;) {
        const auto token = part.nextInElement();
        if (token == QXmlStreamReader::StartElement) {
            if (inlineString && part.isStart(u"t", ns))
                inlineText += part.elementText();
            else if (!inlineString && depth == 0 && !value && part.isStart(u"v", ns))
                value = part.elementText();
            else
                ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth-- == 0)
                break;
        }
    }
    if (inlineString)
        return inlineText;
    const QString text = value.value_or(QString());
    if (type == QLatin1String("s")) {
        if (text.isEmpty())
            return text;
        bool ok = false;
        const qlonglong index = text.toLongLong(&ok);
        if (!ok || index < 0 || index >= sharedStrings.size()) {
            throw XlsxFormatError(QStringLiteral("Shared string index out of range: \"%1\" (the table holds %2)")
                                      .arg(text.left(40))
                                      .arg(sharedStrings.size()));
        }
        return sharedStrings[qsizetype(index)];
    }
    if (type == QLatin1String("b"))
        return text == QLatin1String("1") ? QStringLiteral("true") : QStringLiteral("false");
    return text;
}

// The cells of the current `row` element by column, "" where no cell stood.
QStringList readRow(XlsxXmlPart &part, const QStringList &sharedStrings)
{
    const QStringList &ns = xlsxMainNamespaces();
    QList<std::pair<int, QString>> placed;
    int highest = -1;
    int count = 0;
    for (;;) {
        const auto token = part.nextInElement();
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (!part.isStart(u"c", ns)) {
            part.skipElement();
            continue;
        }
        const QString reference = part.attribute(u"r");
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
        placed.append({column, readCell(part, part.attribute(u"t"), sharedStrings)});
        highest = qMax(highest, column);
    }
    // Placed in document order, so a later cell of the same column wins.
    QStringList cells(highest + 1);
    for (auto &[column, text] : placed)
        cells[column] = std::move(text);
    return cells;
}

// Rows keyed by the header: each header position maps onto one of the distinct keys.
class RowCollector {
public:
    explicit RowCollector(XlsxRows &rows) : m_rows(rows) {}

    void add(const QStringList &cells)
    {
        if (!m_haveHeader) {
            setHeader(cells);
            return;
        }
        QStringList values(m_rows.columns.size());
        bool any = false;
        for (qsizetype i = 0; i < m_keyOfPosition.size(); ++i) {
            const int key = m_keyOfPosition[i];
            if (key < 0)
                continue;
            const QString value = i < cells.size() ? xlsxTrim(cells[i]) : QString();
            values[key] = value;
            any = any || !value.isEmpty();
        }
        if (any)
            m_rows.rows.append(values);
    }

private:
    void setHeader(const QStringList &cells)
    {
        m_haveHeader = true;
        m_rows.header = cells;
        for (const QString &cell : cells) {
            const QString key = xlsxTrim(cell);
            if (key.isEmpty()) {
                m_keyOfPosition.append(-1);
                continue;
            }
            qsizetype index = m_rows.columns.indexOf(key);
            if (index < 0) {
                index = m_rows.columns.size();
                m_rows.columns.append(key);
            }
            m_keyOfPosition.append(int(index));
        }
    }

    XlsxRows &m_rows;
    bool m_haveHeader = false;
    QList<int> m_keyOfPosition;
};

} // namespace

QString XlsxRows::value(qsizetype row, const QString &column) const
{
    const qsizetype index = columns.indexOf(column);
    if (index < 0 || row < 0 || row >= rows.size())
        return QString();
    return rows[row].value(index);
}

XlsxRows readXlsxRows(const QString &path, const QString &sheetName, const XlsxReadLimits &limits)
{
    XlsxArchive archive(path, limits);
    const QStringList sharedStrings = readSharedStrings(archive);
    const QString sheet = sheetPath(archive, sheetName);
    if (!archive.contains(sheet))
        throw XlsxFormatError(QStringLiteral("Sheet not found"));

    XlsxRows rows;
    RowCollector collector(rows);
    const auto part = archive.open(sheet);
    while (part->next() != QXmlStreamReader::EndDocument) {
        if (part->isStart(u"row", xlsxMainNamespaces()))
            collector.add(readRow(*part, sharedStrings));
    }
    return rows;
}

} // namespace kelmor
