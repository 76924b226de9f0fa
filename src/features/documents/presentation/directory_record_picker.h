#pragma once

#include "features/directories/domain/directory_definition.h"
#include "features/documents/domain/document_block.h"

#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QPushButton;

namespace kelmor {

class DirectoryRepository;

// The directory table a block points the document at: "companies", "clients" (also a
// work order's customer and machine owner) or "equipment" (also a work order's machine);
// none for the other blocks.
std::optional<QString> pickerTable(DocumentBlock block);
// The label key of a block's picker.
QString pickerLabelKey(DocumentBlock block);

// Where the directory form of `table` opens from a block editor: a new row, or the row
// `id`, with the document and block to return to, "from=preview" when the editor came
// from the preview and the client a machine belongs to (the equipment block: the
// document's client; a new work-order machine: its owner, else its customer).
QString directoryFormRoute(const QString &table, const QString &documentId, DocumentBlock block, bool fromPreview,
                           const std::optional<QString> &clientId, const std::optional<QString> &id = std::nullopt);

// The extra value of the navigation from the directory form back to the block editor:
// the block of the picker that opened the form, whose drop-down takes the focus again.
// Any other value reads as none.
QVariant pickerReturnArgument(DocumentBlock block);
std::optional<DocumentBlock> pickerReturnFromArgument(const QVariant &argument);

// The drop-down of a directory's live rows that the document may name (most recently
// updated first; `DirectoryScope::namedBy`) with the buttons that open the directory form
// for a new row or for the chosen one. Choosing a row hands its id to `onChosen`; the
// buttons hand the form's location to `onNavigate`.
class DirectoryRecordPicker : public QWidget {
    Q_OBJECT
public:
    struct Options {
        DocumentBlock block = DocumentBlock::Company;
        QString documentId;
        bool fromPreview = false;
        std::optional<QString> clientId;   // the client of the machine blocks' form
        std::optional<QString> selectedId; // the row the document points at
        // Rows to show until this picker's own read ends (the last read of the editor).
        QList<DirectoryRowTitle> shownRows;
        // Without its own read the picker shows `shownRows` only: an editor with several
        // pickers over one table reads the table once for all of them. `rowsRead` then
        // says whether those rows are a finished read.
        bool ownRead = true;
        bool rowsRead = false;
        std::function<void(const QString &id)> onChosen;
        std::function<void(const QString &route)> onNavigate;
        // Called with the rows of each finished read.
        std::function<void(const QList<DirectoryRowTitle> &rows)> onRowsRead;
    };

    DirectoryRecordPicker(Options options, DirectoryRepository &directories, QWidget *parent = nullptr);

    DocumentBlock block() const { return m_options.block; }
    QComboBox *comboBox() const { return m_combo; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *editButton() const { return m_edit; } // none without a selected id
    bool hasRead() const { return m_read; }

    // Shows `rows`; `fromRead` when they are a finished read (the picker's own, or the
    // editor's for a picker without its own read).
    void showRows(QList<DirectoryRowTitle> rows, bool fromRead);

private:
    Options m_options;
    QString m_table;
    QComboBox *m_combo = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_edit = nullptr;
    bool m_read = false;
};

} // namespace kelmor
