#pragma once

#include "features/excel/domain/import_records.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QMap>

namespace kelmor {

// The rows table of the import preview: the first 50 rows of a preview, with the row
// number, the status name, the first five schema columns and the messages joined by
// "; ". A row's background follows its status.
class ImportPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kShownRows = 50;
    static constexpr int kShownColumns = 5;

    explicit ImportPreviewModel(QObject *parent = nullptr);

    // The background of each status; a status without an entry has none of its own.
    void setStatusColors(QMap<ImportRowStatus, QColor> colors);
    void setPreview(const ExcelImportPreview &preview);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Sets the header texts anew in the current language.
    void retranslate();

private:
    struct ShownRow {
        ImportRowStatus status = ImportRowStatus::Valid;
        QStringList cells;
    };

    void buildHeader();

    QStringList m_header;
    QStringList m_columns;
    QList<ShownRow> m_rows;
    QMap<ImportRowStatus, QColor> m_colors;
};

} // namespace kelmor
