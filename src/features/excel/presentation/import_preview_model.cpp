/*
 * Turns an import preview into ready-made cell texts for a table view. setPreview copies what is
 * shown into m_rows, so the model does not depend on the preview afterwards. buildHeader and
 * setPreview must lay out the columns in the same order: number, status, schema columns, messages.
 */
#include "features/excel/presentation/import_preview_model.h"

#include "core/l10n/app_localizations.h"

namespace kelmor {

ImportPreviewModel::ImportPreviewModel(QObject *parent) : QAbstractTableModel(parent)
{
    // Without a preview there are still three header columns: number, status and message.
    buildHeader();
}

void ImportPreviewModel::setStatusColors(QMap<ImportRowStatus, QColor> colors)
{
    m_colors = std::move(colors);
    // With no rows the last index would be invalid, so nothing is announced.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

// Both the row and the column count may change, hence a full reset. With seven schema columns and
// 120 rows the table has 2 + 5 + 1 = 8 columns and 50 rows.
void ImportPreviewModel::setPreview(const ExcelImportPreview &preview)
{
    beginResetModel();
    m_columns.clear();
    for (const ExcelColumnDefinition &column : preview.columns) {
        if (m_columns.size() == kShownColumns)
            break;
        m_columns.append(column.name);
    }
    m_rows.clear();
    const qsizetype shown = qMin<qsizetype>(preview.rows.size(), kShownRows);
    for (qsizetype i = 0; i < shown; ++i) {
        const ExcelImportRow &row = preview.rows.at(i);
        QStringList cells{QString::number(row.rowNumber), importRowStatusName(row.status)};
        // A row without a value for this column gets an empty cell, which keeps the later cells in
        // place.
        for (const QString &column : std::as_const(m_columns))
            cells.append(row.values.value(column));
        cells.append(row.messages.join(QStringLiteral("; ")));
        m_rows.append(ShownRow{row.status, std::move(cells)});
    }
    // Before endResetModel, because views then ask for columnCount, which is the header's size.
    buildHeader();
    endResetModel();
}

void ImportPreviewModel::retranslate()
{
    // The number of columns stays the same, so a header signal is enough.
    buildHeader();
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_header.size()) - 1);
}

void ImportPreviewModel::buildHeader()
{
    m_header = QStringList{QStringLiteral("#"), AppLocalizations::text(QStringLiteral("status"))};
    m_header += m_columns;
    m_header.append(AppLocalizations::text(QStringLiteral("message")));
}

int ImportPreviewModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ImportPreviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_header.size());
}

QVariant ImportPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ShownRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    // The tooltip repeats the cell, so text cut off in the view can be read in full.
    case Qt::ToolTipRole:
        return row.cells.value(index.column());
    case Qt::BackgroundRole: {
        const auto colour = m_colors.constFind(row.status);
        return colour == m_colors.cend() ? QVariant() : QVariant(*colour);
    }
    default:
        return {};
    }
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_header.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace kelmor
