#pragma once

#include "features/directories/domain/directory_definition.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class QComboBox;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kelmor {

class DocumentBlockEditScreen;
class LabeledTextField;

// The people of a document: the client's responsible person and the executing company's
// employee with an optional external employee. Their texts live in the document row; a
// section also links the row to a directory row, copies a chosen row into the texts and
// writes the texts into the directory (new rows, and for responsibles also changes and
// deletion). Every action works on the block editor's state and saves through it.
class PartySection : public QWidget {
    Q_OBJECT
public:
    enum class Kind {
        Responsible,       // block "responsiblePerson"
        ClientResponsible, // under the client picker: a divider and a title first
        Employee,
    };

    // How the section's text fields behave. A document block keeps each comment at
    // three lines and lets the phone and the comment keep their profile's own keyboard
    // action; the work order's main information moves on from every field and lets the
    // comment grow with its text.
    struct FieldOptions {
        bool everyFieldMovesOn = false;
        bool commentGrows = false;
    };

    PartySection(Kind kind, DocumentBlockEditScreen &screen, QWidget *parent = nullptr);
    PartySection(Kind kind, DocumentBlockEditScreen &screen, FieldOptions fieldOptions, QWidget *parent = nullptr);

    QComboBox *directoryCombo() const { return m_combo; } // none without a client / company
    QPushButton *addButton() const { return m_add; }
    QPushButton *updateButton() const { return m_update; } // responsibles with a linked row only
    QPushButton *deleteButton() const { return m_delete; } // responsibles with a linked row only
    QPushButton *addExternalButton() const { return m_addExternal; }
    QToolButton *removeExternalButton() const { return m_removeExternal; }
    LabeledTextField *field(const QString &column) const;

    // The actions; each saves the document through the editor.
    static QCoro::Task<> applyRow(QPointer<DocumentBlockEditScreen> screen, bool responsible, DirectoryEntity row);
    static QCoro::Task<> addResponsible(QPointer<DocumentBlockEditScreen> screen);
    static QCoro::Task<> updateResponsible(QPointer<DocumentBlockEditScreen> screen);
    static void deleteResponsible(DocumentBlockEditScreen *screen);
    static QCoro::Task<> deleteResponsibleConfirmed(QPointer<DocumentBlockEditScreen> screen, QString id);
    static QCoro::Task<> addEmployee(QPointer<DocumentBlockEditScreen> screen);
    static QCoro::Task<> removeExternalEmployee(QPointer<DocumentBlockEditScreen> screen);
    static QCoro::Task<> pickPhoneInto(QPointer<DocumentBlockEditScreen> screen, QString column);

private:
    void addPartyField(QVBoxLayout *layout, const QString &column);
    // The responsible's choice, or the hint to choose a client first in the same room.
    void addResponsibleChoice(QVBoxLayout *layout, bool hasClient);
    // The label and drop-down of the directory's rows, with the hint when it has none.
    // Not `live`: a disabled copy that only holds the room.
    void addDirectoryChoice(QVBoxLayout *layout, bool responsible, bool live = true);

    Kind m_kind;
    DocumentBlockEditScreen &m_screen;
    FieldOptions m_fieldOptions;
    QComboBox *m_combo = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_update = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_addExternal = nullptr;
    QToolButton *m_removeExternal = nullptr;
    QList<LabeledTextField *> m_fields;
};

} // namespace kelmor
