#pragma once

#include "features/directories/domain/directory_definition.h"
#include "features/documents/presentation/directory_record_picker.h"
#include "features/documents/presentation/document_block_edit_screen.h"

#include <QPointer>
#include <QPushButton>

namespace kelmor {

// The editor of one block of a work order or work completion act kept in the document
// row, at "/documents/:id/work-order/block/:block": the main information (number,
// request date, an act's flags and work dates, the customer with the responsible person,
// the machine owner), the machine, the client's reported issue and the note. It saves
// as the document block editor does (450 ms after the last change, only what changed,
// before Back/Next and before the directory form opens, and on leaving before the next
// screen reads); the customer is also written as the document's client.
class WorkOrderBlockEditScreen : public DocumentBlockEditScreen {
    Q_OBJECT
public:
    WorkOrderBlockEditScreen(QString documentId, DocumentBlock block, bool fromPreview, CoreProviders &core,
                             DirectoryProviders &directories, DocumentProviders &documents, Navigator &navigator,
                             QWidget *parent = nullptr);

    // The pickers of the shown body; none where the block has no such picker.
    DirectoryRecordPicker *customerPicker() const { return m_customerPicker; }
    DirectoryRecordPicker *ownerPicker() const { return m_ownerPicker; }
    DirectoryRecordPicker *equipmentPicker() const { return m_equipmentPicker; }
    QPushButton *copyFromCustomerButton() const { return m_copyFromCustomer; }

    // A customer chosen in the picker (also the one already shown): the responsible
    // person goes, the customer's persons are listed, the document is saved.
    static QCoro::Task<> chooseCustomer(QPointer<WorkOrderBlockEditScreen> screen, QString id);
    // The owner set to `id` (none clears it), e.g. copied from the customer; saved.
    static QCoro::Task<> chooseOwner(QPointer<WorkOrderBlockEditScreen> screen, std::optional<QString> id);
    // An equipment row chosen: its id and machine texts replace what was typed; saved.
    static QCoro::Task<> selectEquipment(QPointer<WorkOrderBlockEditScreen> screen, DirectoryEntity row);
    // The equipment row `id` chosen in the picker: read, then selected as above (a row
    // deleted meanwhile changes nothing).
    static QCoro::Task<> chooseEquipment(QPointer<WorkOrderBlockEditScreen> screen, QString id);

    // Called by the running read; not for other callers.
    void showPickerRows(bool equipment, QList<DirectoryRowTitle> rows);

protected:
    void buildBody(QVBoxLayout *layout) override;
    QString titleWithoutDocument() const override;

private:
    void addFields(QVBoxLayout *layout);
    DirectoryRecordPicker *addPicker(QVBoxLayout *layout, DocumentBlock pickerBlock,
                                     const std::optional<QString> &selectedId, const std::optional<QString> &clientId,
                                     std::function<void(const QString &)> onChosen);
    // The client a new machine belongs to: the owner, else the customer.
    std::optional<QString> machineClientId() const;

    // Reads the rows of a picker's table once for every picker of the editor.
    void requestRows(bool equipment);

    // The titles of the clients and equipment tables, read once when a picker first needs
    // them; the pickers show these and read nothing themselves.
    struct PickerRows {
        bool requested = false;
        bool read = false;
        QList<DirectoryRowTitle> rows;
    };
    PickerRows m_clients;
    PickerRows m_equipment;

    QPointer<DirectoryRecordPicker> m_customerPicker;
    QPointer<DirectoryRecordPicker> m_ownerPicker;
    QPointer<DirectoryRecordPicker> m_equipmentPicker;
    QPointer<QPushButton> m_copyFromCustomer;
};

} // namespace kelmor
