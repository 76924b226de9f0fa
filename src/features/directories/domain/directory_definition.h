#pragma once

#include "core/database/column_map.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelmor {

// One editable column of a directory table as the directory form shows it. `label` is a
// localisation key or a fixed Russian text; the text lookup returns the latter unchanged.
struct DirectoryField {
    QString key;
    QString label;
    bool required = false;
    int lines = 1;
};

// The fixed description of one reference-directory table: the columns that give a row's
// title and subtitle, and the editable fields in form order.
struct DirectoryDefinition {
    QString table;
    QString titleField;
    std::optional<QString> subtitleField;
    QList<DirectoryField> fields;

    bool hasField(const QString &column) const;
    QStringList fieldKeys() const;
};

// The nine directory definitions, in their fixed order: companies, clients, equipment,
// employees, responsibles, defect_categories, repair_object_types, defect_templates, parts.
const QList<DirectoryDefinition> &directoryDefinitions();
// The definition of a table; none for a name that is not one of the nine. This is the
// only way a directory table name reaches SQL text.
const DirectoryDefinition *findDirectoryDefinition(const QString &table);
// As above, but throws InvalidArgumentError ("table", "Unsupported directory", name).
const DirectoryDefinition &directoryDefinition(const QString &table);

// The title of a row whose title column is blank.
QString untitledDirectoryRowTitle();

// One directory row as the screens see it.
struct DirectoryEntity {
    QString id;
    // The title column's text, untrimmed, when it is not blank; "Без названия" otherwise.
    QString title;
    // The subtitle column's text (may be empty); none when NULL or without a subtitle column.
    std::optional<QString> subtitle;
    // The whole row. For clients `client_type` holds the normalised type.
    ColumnMap values;
    QDateTime updatedAt;

    // Builds the entity of a stored row of `definition`'s table.
    static DirectoryEntity fromRow(const DirectoryDefinition &definition, const ColumnMap &row);
};

// A row as a picker lists it: its id and its title (as DirectoryEntity's).
struct DirectoryRowTitle {
    QString id;
    QString title;
};

// The client type a client row reads as: the stored "organization" or "private_person";
// otherwise "organization" when `inn` is a non-empty text, "private_person" when both
// contact person and contact position are absent or empty, else "organization".
QString normalizedClientType(const ColumnMap &clientRow);

} // namespace kelmor
