#include "features/excel/data/excel_export_service.h"

#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/database/sql_connection.h"
#include "features/directories/data/directory_scope.h"
#include "features/excel/data/excel_output.h"
#include "features/excel/data/xlsx_workbook_service.h"
#include "features/excel/domain/excel_schema.h"

#include <QByteArrayView>
#include <QDir>

#include <algorithm>
#include <numeric>
#include <vector>

namespace kelmor {
namespace {

// Text held in a string of its own size: the decoder reserves one character per byte,
// and text outside ASCII needs fewer, so an export, which keeps every cell until the
// workbook is written, would otherwise keep up to twice its text.
QString exportText(QByteArrayView utf8)
{
    QString decoded = QString::fromUtf8(utf8);
    if (decoded.capacity() > decoded.size())
        return QString(decoded.constData(), decoded.size());
    return decoded;
}

// A stored value as a cell: NULL gives "", integers their decimal text.
QString exportCellText(const SqlRowView &row, int index)
{
    switch (row.type(index)) {
    case SqlRowView::Type::Null:
        return QString();
    case SqlRowView::Type::Integer:
        return QString::number(row.integerValue(index));
    case SqlRowView::Type::Real:
        return QString::number(row.realValue(index), 'g', 17);
    case SqlRowView::Type::Text:
    case SqlRowView::Type::Blob:
        break;
    }
    return exportText(row.utf8(index));
}

QStringList exportHeader(ExcelDataType type)
{
    QStringList header;
    for (const ExcelColumnDefinition &column : ExcelSchema::columns(type))
        header.append(column.name);
    return header;
}

// The cells of one result row. The statement selects the header's columns in header
// order, except that the cell at `equipmentCell` (if any) comes from two selected
// columns, brand and model, joined by one blank and trimmed.
QStringList exportRowCells(const SqlRowView &row, qsizetype width, qsizetype equipmentCell)
{
    QStringList cells;
    cells.reserve(width);
    int column = 0;
    for (qsizetype cell = 0; cell < width; ++cell) {
        if (cell == equipmentCell) {
            cells.append((row.text(column) + QLatin1Char(' ') + row.text(column + 1)).trimmed());
            column += 2;
        } else {
            cells.append(exportCellText(row, column++));
        }
    }
    return cells;
}

// The header row, then the cells of each result row in the statement's order.
QList<QStringList> exportCells(SqlConnection &connection, const QString &sql, const QStringList &header,
                               qsizetype equipmentCell = -1, const SqlParams &params = {})
{
    QList<QStringList> out{header};
    connection.forEachRow(
        sql, params, [&](const SqlRowView &row) { out.append(exportRowCells(row, header.size(), equipmentCell)); });
    return out;
}

// The directory kinds read the table of the same name; the name comes from this fixed
// switch, never from outside.
QString directoryTable(ExcelDataType type)
{
    switch (type) {
    case ExcelDataType::Equipment:
        return QStringLiteral("equipment");
    case ExcelDataType::DefectTemplates:
        return QStringLiteral("defect_templates");
    default:
        return QStringLiteral("clients");
    }
}

// The table's rows that the device works with (`DirectoryScope::device()`: never another
// organisation's), its columns in header order, newest row first; a header column the
// table lacks is selected as NULL, so its cells stay empty. The names come from the fixed
// schema.
//
// The rows are read in table order and sorted here on `updated_at`, whose text is the
// only thing compared. Left to ORDER BY, SQLite sorts the whole selected rows and,
// once they outgrow its sort memory, writes them through a temporary file; its sort is
// stable, as this one is, so rows of equal time keep table order either way. A time
// stored as anything but text (never written by the application) leaves the ordering
// to SQLite, which knows how it compares with text.
QList<QStringList> directoryRows(SqlConnection &connection, ExcelDataType type)
{
    const QString table = directoryTable(type);
    QStringList present;
    connection.forEachRow(QStringLiteral("PRAGMA table_info(%1)").arg(table), {},
                          [&](const SqlRowView &info) { present.append(info.text(1)); });
    const QStringList header = exportHeader(type);
    QStringList selected;
    for (const QString &name : header)
        selected.append(present.contains(name) ? QLatin1Char('"') + name + QLatin1Char('"') : QStringLiteral("NULL"));
    SqlParams params;
    const QString shown = DirectoryScope::device().conditionIn(connection, table, QStringLiteral("r"), params);
    const QString rows = QStringLiteral("SELECT %1, updated_at FROM %2 r WHERE deleted_at IS NULL AND %3")
                             .arg(selected.join(QStringLiteral(", ")), table, shown);

    const int keyColumn = int(header.size());
    QList<QStringList> unsorted;
    QByteArray keys;
    std::vector<qsizetype> keyEnds;
    bool textKeys = true;
    connection.forEachRow(rows, params, [&](const SqlRowView &row) {
        if (!textKeys)
            return;
        if (row.type(keyColumn) != SqlRowView::Type::Text) {
            textKeys = false;
            return;
        }
        keys += row.utf8(keyColumn);
        keyEnds.push_back(keys.size());
        unsorted.append(exportRowCells(row, header.size(), -1));
    });
    if (!textKeys)
        return exportCells(connection, rows + QStringLiteral(" ORDER BY updated_at DESC"), header, -1, params);

    const auto key = [&](qsizetype index) {
        const qsizetype begin = index == 0 ? 0 : keyEnds[size_t(index - 1)];
        return QByteArrayView(keys.constData() + begin, keyEnds[size_t(index)] - begin);
    };
    std::vector<qsizetype> order(keyEnds.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return key(b) < key(a); });
    QList<QStringList> out;
    out.reserve(unsorted.size() + 1);
    out.append(header);
    for (const qsizetype index : order)
        out.append(std::move(unsorted[index]));
    return out;
}

// Clients and equipment are joined whether soft-deleted or not: a document still names them.
QList<QStringList> documentsRows(SqlConnection &connection)
{
    const QStringList header = exportHeader(ExcelDataType::Documents);
    return exportCells(
        connection,
        QStringLiteral(
            "SELECT d.document_number, d.document_type, d.status, d.created_at, d.updated_at, c.name, "
            "e.brand, e.model, d.employee_name, d.inspection_location, d.pdf_path, d.is_pdf_outdated "
            "FROM documents d LEFT JOIN clients c ON c.id = d.client_id LEFT JOIN equipment e ON e.id = d.equipment_id "
            "WHERE d.deleted_at IS NULL ORDER BY d.updated_at DESC"),
        header, header.indexOf(QStringLiteral("equipment_name")));
}

QList<QStringList> defectsReportRows(SqlConnection &connection)
{
    const QStringList header = exportHeader(ExcelDataType::DefectsReport);
    return exportCells(
        connection,
        QStringLiteral(
            "SELECT d.document_number, d.created_at, c.name, e.brand, e.model, f.number, f.object_group, "
            "f.category, f.description, f.severity, f.recommendation, f.comment, "
            "(SELECT COUNT(*) FROM document_photos p WHERE p.defect_id = f.id AND p.deleted_at IS NULL) "
            "FROM defects f JOIN documents d ON d.id = f.document_id "
            "LEFT JOIN clients c ON c.id = d.client_id LEFT JOIN equipment e ON e.id = d.equipment_id "
            "WHERE f.deleted_at IS NULL AND d.deleted_at IS NULL "
            "ORDER BY d.created_at DESC, f.number ASC"),
        header, header.indexOf(QStringLiteral("equipment_name")));
}

} // namespace

QList<QStringList> ExcelExportService::exportRows(SqlConnection &connection, ExcelDataType type)
{
    switch (type) {
    case ExcelDataType::Documents:
        return documentsRows(connection);
    case ExcelDataType::DefectsReport:
        return defectsReportRows(connection);
    case ExcelDataType::Clients:
    case ExcelDataType::Equipment:
    case ExcelDataType::DefectTemplates:
        break;
    }
    return directoryRows(connection, type);
}

QCoro::Task<QString> ExcelExportService::exportData(ExcelDataType type)
{
    auto reading = m_database.run([type](SqlConnection &connection) { return exportRows(connection, type); });
    QList<QStringList> rows = co_await std::move(reading);

    const QString storage = excelDataTypeStorage(type);
    const QString path = QDir(excelFolder(QStringLiteral("exports")))
                             .filePath(QStringLiteral("Kelmor_%1_export_%2.xlsx")
                                           .arg(storage, localNow().toString(QStringLiteral("yyyy-MM-dd"))));
    XlsxSheets sheets{XlsxSheet{storage, std::move(rows)},
                      XlsxSheet{QStringLiteral("metadata"), workbookMetadataRows(QStringLiteral("export_type"), type)}};
    auto writing = m_workbooks.writeWorkbook(path, std::move(sheets));
    co_await std::move(writing);
    co_return path;
}

} // namespace kelmor
