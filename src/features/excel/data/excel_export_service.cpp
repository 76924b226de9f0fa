#include "features/excel/data/excel_export_service.h"

#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/database/sql_connection.h"
#include "features/excel/data/excel_output.h"
#include "features/excel/data/xlsx_workbook_service.h"
#include "features/excel/domain/excel_schema.h"

#include <QDir>

namespace kelmor {
namespace {

QString cellText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 17);
    default:
        return value.toString();
    }
}

QStringList headerRow(ExcelDataType type)
{
    QStringList header;
    for (const ExcelColumnDefinition &column : ExcelSchema::columns(type))
        header.append(column.name);
    return header;
}

// One cell per header column, looked up by name among the row's columns.
QStringList cellsOf(const SqlRow &row, const QStringList &header)
{
    QStringList cells;
    cells.reserve(header.size());
    for (const QString &name : header)
        cells.append(row.has(name) ? cellText(row.value(name)) : QString());
    return cells;
}

// Brand and model of the joined equipment, joined by one blank and trimmed.
QString equipmentName(const SqlRow &row)
{
    return (row.text(QStringLiteral("equipment_brand")) + QLatin1Char(' ') + row.text(QStringLiteral("equipment_model")))
        .trimmed();
}

QList<QStringList> rowsWithEquipment(const std::vector<SqlRow> &rows, const QStringList &header)
{
    const qsizetype equipmentColumn = header.indexOf(QStringLiteral("equipment_name"));
    QList<QStringList> out{header};
    out.reserve(qsizetype(rows.size()) + 1);
    for (const SqlRow &row : rows) {
        QStringList cells = cellsOf(row, header);
        cells[equipmentColumn] = equipmentName(row);
        out.append(std::move(cells));
    }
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

QList<QStringList> directoryRows(SqlConnection &connection, ExcelDataType type)
{
    const QStringList header = headerRow(type);
    const std::vector<SqlRow> rows = connection.query(
        QStringLiteral("SELECT * FROM %1 WHERE deleted_at IS NULL ORDER BY updated_at DESC").arg(directoryTable(type)));
    QList<QStringList> out{header};
    out.reserve(qsizetype(rows.size()) + 1);
    for (const SqlRow &row : rows)
        out.append(cellsOf(row, header));
    return out;
}

// Clients and equipment are joined whether soft-deleted or not: a document still names them.
QList<QStringList> documentsRows(SqlConnection &connection)
{
    const std::vector<SqlRow> rows = connection.query(QStringLiteral(
        "SELECT d.document_number, d.document_type, d.status, d.created_at, d.updated_at, c.name AS client_name, "
        "e.brand AS equipment_brand, e.model AS equipment_model, d.employee_name, d.inspection_location, "
        "d.pdf_path, d.is_pdf_outdated "
        "FROM documents d LEFT JOIN clients c ON c.id = d.client_id LEFT JOIN equipment e ON e.id = d.equipment_id "
        "WHERE d.deleted_at IS NULL ORDER BY d.updated_at DESC"));
    return rowsWithEquipment(rows, headerRow(ExcelDataType::Documents));
}

QList<QStringList> defectsReportRows(SqlConnection &connection)
{
    const std::vector<SqlRow> rows = connection.query(QStringLiteral(
        "SELECT d.document_number, d.created_at AS document_date, c.name AS client_name, "
        "e.brand AS equipment_brand, e.model AS equipment_model, f.number AS defect_number, f.object_group, "
        "f.category, f.description, f.severity, f.recommendation, f.comment, "
        "(SELECT COUNT(*) FROM document_photos p WHERE p.defect_id = f.id AND p.deleted_at IS NULL) AS photo_count "
        "FROM defects f JOIN documents d ON d.id = f.document_id "
        "LEFT JOIN clients c ON c.id = d.client_id LEFT JOIN equipment e ON e.id = d.equipment_id "
        "WHERE f.deleted_at IS NULL AND d.deleted_at IS NULL "
        "ORDER BY d.created_at DESC, f.number ASC"));
    return rowsWithEquipment(rows, headerRow(ExcelDataType::DefectsReport));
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
