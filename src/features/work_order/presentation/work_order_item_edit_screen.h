#pragma once

#include "core/routing/unsaved_work.h"
#include "features/directories/domain/directory_definition.h"
#include "features/documents/domain/work_order_lines.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace kelmor {

class LoadStatePages;
class BlockFieldSet;
class KelmorAppBar;
class LabeledTextField;
class Navigator;
struct CoreProviders;
struct DirectoryProviders;
struct DocumentProviders;
class WorkOrderOperationGroupForm;
class WorkOrderPartPicker;

// The editor of one line item of a work order or work completion act, at
// "/documents/:id/work-order/items/:kind/new" and ".../:itemId/edit": the kind's fields
// in one column (a material's parts catalogue above them) and Save at the end. A new
// operation is entered in the group form instead: one reason, several named operations.
// The total of a cost line or material is always quantity times unit price (empty when
// either is blank) and cannot be typed. Save writes the trimmed texts (an empty one as
// empty text) and returns to the list; one save runs at a time. A line deleted meanwhile
// is not brought back: the screen says so and stays. Back (the arrow, Esc, Alt+Left, the
// mouse's back button) saves nothing, and asks first when something was edited.
class WorkOrderItemEditScreen : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    WorkOrderItemEditScreen(QString documentId, WorkOrderLineKind kind, std::optional<QString> itemId, bool fromPreview,
                            CoreProviders &core, DirectoryProviders &directories, DocumentProviders &documents,
                            Navigator &navigator, QWidget *parent = nullptr);
    ~WorkOrderItemEditScreen() override;

    WorkOrderLineKind kind() const { return m_kind; }
    bool isNewOperationGroup() const;
    bool isLoaded() const { return m_loaded; }
    bool isSaving() const { return m_saving; }

    KelmorAppBar *appBar() const { return m_appBar; }
    QPushButton *saveButton() const { return m_save; }
    // The texts of the single-item form, by column.
    BlockFieldSet &fields() const { return *m_fields; }
    // The text input of a column; none for the unit, the date and time inputs.
    LabeledTextField *textField(const QString &column) const { return m_textFields.value(column); }
    QComboBox *unitBox() const { return m_unitBox; }
    WorkOrderPartPicker *partPicker() const { return m_partPicker; }
    WorkOrderOperationGroupForm *groupForm() const { return m_groupForm; }
    const std::optional<QString> &chosenPartId() const { return m_partId; }

    // Writes the form and returns to the list; ignored while a save runs.
    void save();
    // Back: at once without edits, else once the user chose to drop them.
    void back();
    // The texts or the chosen part differ from those read; in the group form, anything
    // typed.
    bool hasUnsavedEdits() const override;
    // Fills name, unit and unit price from the part and recomputes the total; none only
    // forgets the chosen part.
    void applyPart(const std::optional<DirectoryEntity> &part);

    // Called by the running load; not for other callers.
    void showLine(const std::optional<WorkOrderLineRecord> &line);

private:
    static QCoro::Task<> load(QPointer<WorkOrderItemEditScreen> self);
    static QCoro::Task<> saveAndLeave(QPointer<WorkOrderItemEditScreen> self);
    void buildItemForm(QVBoxLayout *column);
    void addUnitBox(QVBoxLayout *column);
    void refreshUnits();
    void recomputeTotal();
    void setSaving(bool saving);
    void updateTabOrder();
    QString listRoute() const;

    QString m_documentId;
    WorkOrderLineKind m_kind;
    std::optional<QString> m_itemId;
    bool m_fromPreview;
    CoreProviders &m_core;
    DirectoryProviders &m_directories;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    bool m_loaded = false;
    bool m_saving = false;
    std::optional<QString> m_partId;
    // The texts and the part as read.
    QHash<QString, QString> m_readTexts;
    std::optional<QString> m_readPartId;
    // A period's comment as read; written back unchanged.
    std::optional<QString> m_periodComment;

    BlockFieldSet *m_fields = nullptr;
    QHash<QString, LabeledTextField *> m_textFields;
    QList<QWidget *> m_inputs; // the form's inputs in order, for Tab
    KelmorAppBar *m_appBar = nullptr;
    LoadStatePages *m_pages = nullptr;
    QComboBox *m_unitBox = nullptr;
    WorkOrderPartPicker *m_partPicker = nullptr;
    WorkOrderOperationGroupForm *m_groupForm = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace kelmor
