#pragma once

#include "core/common/latest_read.h"
#include "core/routing/unsaved_work.h"
#include "features/directories/domain/directory_definition.h"
#include "features/directories/presentation/directory_form_return.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QCheckBox;
class QToolButton;
class QVBoxLayout;

namespace kelmor {

class BusyButton;
class ClientTypeSwitch;
class DirectoryRowDropdown;
class EmptyState;
class KelmorAppBar;
class LoadStatePages;
class LabeledTextField;
class Navigator;
struct CoreProviders;
struct DirectoryProviders;
struct DocumentProviders;
class RequiredTextField;
class SeverityPicker;
class StoredRowNotice;

// What the directory form is opened with: the table, the row (none for a new one), the
// client or company a new row starts with, and where it returns.
struct DirectoryFormParams {
    QString table;
    std::optional<QString> id;
    std::optional<QString> clientId;
    DirectoryFormReturn back;
};

// The add-and-edit form of a row of any directory table ("/directory/:table/new",
// "/directory/:table/:id/edit"). Its fields come from the table's definition; every
// control reads and writes its column's text. Save writes a new row's every field
// trimmed, a stored row's only those changed since it was read or last saved, and then
// returns to the calling document's block (after writing the row into it) or goes to
// the return route or the table's list. Delete asks first, as the list's bulk delete
// does. Back (the arrow, Esc, Alt+Left, the mouse's back button) with edits not saved
// asks before it drops them. A failed read, or a table without a definition, shows an
// error with a retry; a failed save, document write or delete is journalled and told,
// and the form stays. A value another writer stores in a stored row comes into each
// field the user left as read or saved, and the form says so (`StoredRowNotice`); a
// field the user changed keeps the user's text, which the save writes.
class DirectoryEditScreen : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    enum class State { Loading, Form, Error };

    DirectoryEditScreen(DirectoryFormParams params, CoreProviders &core, DirectoryProviders &directories,
                        DocumentProviders &documents, Navigator &navigator, QWidget *parent = nullptr);
    ~DirectoryEditScreen() override;

    // Validates, saves and leaves; does nothing while another save or delete runs.
    void save();
    // Asks, then deletes the row (an existing one only) and leaves.
    void deleteRow();
    // Back: at once without edits, else once the user chose to drop them.
    void back();
    // A text differs from the one the form was read or last saved with.
    bool hasUnsavedEdits() const override;
    // Reads the row again (the error's retry).
    void load();

    State state() const;
    bool isBusy() const { return m_busy; }
    const DirectoryFormParams &params() const { return m_params; }
    // The text a column holds now.
    QString value(const QString &column) const { return m_values.value(column); }
    // The columns shown, in order.
    const QStringList &shownColumns() const { return m_shownColumns; }

    KelmorAppBar *appBar() const { return m_appBar; }
    QToolButton *deleteButton() const { return m_delete; }
    BusyButton *saveButton() const { return m_save; }
    // None until a read failed.
    EmptyState *errorView() const;
    RequiredTextField *textField(const QString &column) const { return m_textFields.value(column); }
    DirectoryRowDropdown *rowDropdown() const { return m_rowDropdown; }
    ClientTypeSwitch *clientTypeSwitch() const { return m_clientType; }
    SeverityPicker *severityPicker() const { return m_severity; }
    QCheckBox *primarySwitch() const { return m_primary; }
    LabeledTextField *registrationCodeField() const { return m_registrationCode; }
    StoredRowNotice *storedRowNotice() const { return m_notice; }

protected:
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> runSave(QPointer<DirectoryEditScreen> self, ColumnMap values, QHash<QString, QString> texts);
    static QCoro::Task<> runDelete(QPointer<DirectoryEditScreen> self);
    // The form's texts of a row as stored: one per definition field.
    QHash<QString, QString> textsOf(const ColumnMap &row) const;
    void showRow(std::optional<ColumnMap> row);
    // Reads the row as stored now; `takeStored` puts into the form what another writer
    // changed in the fields its user left alone, and answers the columns of those it
    // shows.
    void readStored();
    QStringList takeStored(const QHash<QString, QString> &stored);
    void showLoadFailure();
    void updateDeleteButton();
    void buildForm();
    QWidget *control(const DirectoryField &field, bool last, QWidget *parent);
    QWidget *textControl(const DirectoryField &field, bool last, QWidget *parent);
    void pickPhone(const QString &column);
    void setBusy(bool busy);
    void failed(const QString &error, const QString &action);
    void retranslate();

    DirectoryFormParams m_params;
    const DirectoryDefinition *m_definition = nullptr;
    CoreProviders &m_core;
    DirectoryProviders &m_directories;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    // One text per definition field, keyed by column.
    QHash<QString, QString> m_values;
    // The texts as read, then as last saved.
    QHash<QString, QString> m_savedValues;
    QStringList m_shownColumns;
    // The row's id once it is stored: the route's, or the one the first save gave.
    std::optional<QString> m_savedId;
    LatestRead m_read;
    bool m_busy = false;

    KelmorAppBar *m_appBar = nullptr;
    QToolButton *m_delete = nullptr;
    StoredRowNotice *m_notice = nullptr;
    LoadStatePages *m_pages = nullptr;
    QWidget *m_formPage = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_fields = nullptr;
    QWidget *m_fieldsHolder = nullptr;
    QWidget *m_firstControl = nullptr;
    BusyButton *m_save = nullptr;
    QHash<QString, RequiredTextField *> m_textFields;
    DirectoryRowDropdown *m_rowDropdown = nullptr;
    ClientTypeSwitch *m_clientType = nullptr;
    SeverityPicker *m_severity = nullptr;
    QCheckBox *m_primary = nullptr;
    LabeledTextField *m_registrationCode = nullptr;
};

} // namespace kelmor
