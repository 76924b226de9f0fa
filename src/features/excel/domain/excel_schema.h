#pragma once

#include "features/excel/domain/excel_data_type.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kelmor {

// One column of a workbook kind.
struct ExcelColumnDefinition {
    // The header text and the key of the column in row maps.
    QString name;
    // The column must hold a value on import.
    bool required = false;
    // "string", "boolean" or "number_or_string"; shown in template hints only.
    QString type = QStringLiteral("string");
    // Lower-case values a cell may hold (compared with the cell's lower-case form); an
    // empty list allows any value.
    QStringList allowedValues;

    // The text a template shows under the column's name: "required" or "optional", the
    // type word and, when the column has allowed values, those values joined by "|"; the
    // parts joined by "; " ("optional; string; low|medium|high|critical").
    QString hint() const;
};

namespace ExcelSchema {

// The columns of a kind in header order: the order of exports, templates and error
// reports.
const QList<ExcelColumnDefinition> &columns(ExcelDataType type);

} // namespace ExcelSchema

} // namespace kelmor
