#pragma once

#include "features/directories/data/directory_scope.h"
#include "features/directories/domain/directory_definition.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QComboBox;
class QToolButton;

namespace kelmor {

class BlockFieldSet;
class DirectoryRepository;
class LabeledTextField;

// The rules of the repair-object kind choice. A built-in kind is chosen by its key, a
// kind of the user's own by "custom:" and its name.
namespace RepairKindChoice {
// The row's built-in key when it is one of the six kinds.
std::optional<QString> builtinKey(const DirectoryEntity &row);
QString valueFor(const DirectoryEntity &row);
QString labelFor(const DirectoryEntity &row);
// The value the document's two kind columns choose; none when they choose nothing.
std::optional<QString> currentValue(const QString &kind, const QString &customName);
// The text of a chosen value no row offers (a deleted kind the document still uses).
QString missingLabel(const QString &value);
} // namespace RepairKindChoice

// The repair-object block: the kind drop-down over the "repair_object_types" directory
// with buttons to add a kind and to delete the chosen one, the part number or name, and
// a comment. The kind is stored as a key in the document, so a kind deleted from the
// directory stays readable where it is used. It offers the kinds of `scope` (those the
// document may name).
class RepairObjectFields : public QWidget {
    Q_OBJECT
public:
    RepairObjectFields(BlockFieldSet &fields, DirectoryRepository &directories, DirectoryScope scope,
                       QWidget *parent = nullptr);

    QComboBox *kindCombo() const { return m_combo; }
    QToolButton *removeButton() const { return m_remove; }
    QToolButton *addButton() const { return m_addKind; }
    bool hasRead() const { return m_read; }
    // The rows of the last read.
    const QList<DirectoryEntity> &rows() const { return m_rows; }

    void select(const QString &value);
    // Adds a kind named `name` (trimmed; nothing for a blank name) and chooses it.
    static QCoro::Task<> addKind(QPointer<RepairObjectFields> fields, QString name);
    // Deletes the chosen kind's row after the question; nothing without one.
    void deleteSelected();
    static QCoro::Task<> deleteKind(QPointer<RepairObjectFields> fields, QString id);

    // Called by the running read; not for other callers.
    void showRows(QList<DirectoryEntity> rows);
    void reload();

private:
    void refreshKinds();
    void askForKind();
    std::optional<DirectoryEntity> selectedEntity() const;

    BlockFieldSet &m_fields;
    DirectoryRepository &m_directories;
    DirectoryScope m_scope;
    QList<DirectoryEntity> m_rows;
    bool m_read = false;
    QComboBox *m_combo = nullptr;
    QToolButton *m_remove = nullptr;
    QToolButton *m_addKind = nullptr;
};

} // namespace kelmor
