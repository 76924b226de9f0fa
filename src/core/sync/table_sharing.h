#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelmor {

// What each synchronised table shares with the company's other devices, declared once.
// Every road a shared row takes reads it: the push and the pull of the server cycle, the
// direct exchange on the local network, the binding, the restore, the workbook import,
// the demo data and the repositories that make rows on their own.
//
// - A row hangs off another (its holder) or off none: a document or an employee off its
//   company, a document's other rows off their document, a photograph's marks off their
//   photograph. A row that carries no organisation, no demo mark or no deletion of its own
//   takes its holder's (`row_organisation.h`, `demo_rows.h`, `document_deletion.h`).
// - Device columns describe this device alone: where it keeps files and their state, its
//   own PDF of a document, which company it brands its documents with, when it last
//   synchronised a row. They never travel to the server or another device, and are never
//   taken from either.
// - Built-in rows are made by every device under the same ids (`untouched_rows.h`).
struct TableSharing {
    struct Holder {
        QString table;
        QString column;
    };
    std::optional<Holder> holder;
    QSet<QString> deviceColumns;
    // The table marks demonstration rows in `is_demo`.
    bool demoFlag = false;
    // The ids of the rows every device makes for itself begin so; empty when none.
    QString builtInIdPrefix;
};

// The declaration of a synchronised table; throws std::invalid_argument for any other.
const TableSharing &sharingOf(const QString &table);

// Whether the column of the synchronised table never leaves this device. False for any
// other table.
bool isDeviceColumn(const QString &table, const QString &column);

// Every column that is a device column of some table: what a reader that does not know
// the table yet must leave out.
const QSet<QString> &anyDeviceColumns();

} // namespace kelmor
