#pragma once

#include "core/common/latest_read.h"
#include "core/routing/unsaved_work.h"
#include "features/directories/data/directory_scope.h"
#include "features/directories/domain/directory_definition.h"
#include "features/documents/domain/block_edit_fields.h"
#include "features/documents/domain/document_block.h"
#include "features/documents/domain/document_record.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace kelmor {

class LoadStatePages;
class AutosaveIndicator;
class DirectoryRecordPicker;
class BlockFieldSet;
class DocumentBlockNavBar;
class DocumentRepository;
class ErrorReporting;
class KelmorAppBar;
class DirectoryRepository;
class Navigator;
struct CoreProviders;
struct DirectoryProviders;
struct DocumentProviders;

// One directory list the editor asked for: none asked, asked and not answered yet, or
// the rows of the last answer.
struct BlockDirectoryList {
    bool requested = false;
    bool answered = false;
    QList<DirectoryEntity> rows;
    // A newer request replaces the answer of an older one.
    LatestRead reads;
};

// The editor of one block kept in the document row, at "/documents/:id/block/:block".
//
// It reads the document once and fills the block's texts; from then on every change
// arms a 450 ms timer whose expiry saves, choices and section actions save at once,
// Back/Next saves before it moves, and leaving the screen with changes not yet stored
// queues their save on the database before the next screen can read the document. A
// save writes only the columns whose values differ from those last stored, and nothing
// when none does, so looking at a block never makes the document's PDF outdated. A
// failed save keeps the typed texts, shows the save-error message and is tried again by
// the next save. Closing the window writes what is left before the window goes.
class DocumentBlockEditScreen : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    static constexpr int kAutosaveDelayMs = 450;

    DocumentBlockEditScreen(QString documentId, DocumentBlock block, bool fromPreview, CoreProviders &core,
                            DirectoryProviders &directories, DocumentProviders &documents, Navigator &navigator,
                            QWidget *parent = nullptr);
    ~DocumentBlockEditScreen() override;

    QString documentId() const { return m_documentId; }
    DocumentBlock block() const { return m_block; }
    bool fromPreview() const { return m_fromPreview; }
    bool isLoaded() const { return m_loaded; }
    bool isSaving() const { return m_savesRunning > 0; }
    // The document as last read; none before the load and when there is no document.
    const std::optional<DocumentRecord> &document() const { return m_document; }

    BlockFieldSet &fields() const { return *m_fields; }
    BlockSelection &selection() { return m_selection; }
    const BlockSelection &selection() const { return m_selection; }
    const BlockDirectoryList &responsibles() const { return m_responsibles; }
    const BlockDirectoryList &employees() const { return m_employees; }
    // Asks for the client's responsibles (none for a blank id) and the company's employees.
    void reloadResponsibles(const std::optional<QString> &clientId);
    void reloadEmployees(const std::optional<QString> &companyId);

    // What the sections read and how they journal a failure.
    DirectoryRepository &directories() const;
    // The directory rows the block's pickers and lists offer: those the document may name.
    DirectoryScope pickerScope() const;
    ErrorReporting &errorReporting() const;
    Navigator &navigator() const { return m_navigator; }
    KelmorAppBar *appBar() const { return m_appBar; }
    AutosaveIndicator *indicator() const { return m_indicator; }
    DocumentBlockNavBar *navBar() const { return m_navBar; }
    // The scrolling body between the bars; none until the load ends with a document.
    QWidget *body() const;

    // Restarts the 450 ms timer; nothing before the load has ended.
    void scheduleSave();
    bool isSavePending() const;
    // Saves the block now; true once the document was written (or nothing needed
    // writing) and read again, false when the save failed or could not start.
    static QCoro::Task<bool> saveNow(QPointer<DocumentBlockEditScreen> screen);
    // A directory row chosen in the block's picker: stores it at once; a new client also
    // clears the responsible person.
    static QCoro::Task<> saveSelection(QPointer<DocumentBlockEditScreen> screen, QString id);
    // Writes the changes not yet stored, at once (the window is closing).
    QCoro::Task<> saveBeforeClose() override;
    // Saves, then replaces the location with `route` unless the save failed.
    void saveAndGo(const QString &route);
    // Rebuilds the body from the current state, keeping the focused control focused.
    void redraw();
    // Back from the directory form that the picker of `pickerBlock` opened: once the body
    // is built, that picker's drop-down takes the focus instead of the first text field.
    void focusPickerOnLoad(DocumentBlock pickerBlock) { m_returnedPicker = pickerBlock; }
    // The record picker of `pickerBlock` in the shown body; none without one.
    DirectoryRecordPicker *shownPicker(DocumentBlock pickerBlock) const;
    // The client whose responsible persons the block lists and writes: the document's
    // client, on a work order's main information the chosen customer.
    std::optional<QString> responsibleClientId() const;
    // Unlinks the responsible person and empties the five texts; the next save stores
    // them empty.
    void clearResponsiblePerson();

    // The steps of the running load and saves; not for other callers.
    void showLoaded(std::optional<DocumentRecord> document);
    struct SavePlan {
        DocumentRepository *documents = nullptr;
        ErrorReporting *reporting = nullptr;
        QString documentId;
        ColumnMap values;  // the whole block
        ColumnMap changed; // what differs from the stored values
    };
    std::optional<SavePlan> beginSave();
    void finishSave(const SavePlan &plan, std::optional<DocumentRecord> reread, const std::optional<QString> &error);

protected:
    void changeEvent(QEvent *event) override;
    // Fills the body of the loaded document's block; `redraw` calls it on a fresh column.
    virtual void buildBody(QVBoxLayout *layout);
    // The top bar's title while no document is read: "edit".
    virtual QString titleWithoutDocument() const;
    // Puts the texts of the current language on the bar; a subclass that changes the
    // title calls it once it is built.
    void retranslate();

private:
    // Reads the live rows of `table` whose `parentColumn` is `parentId` into `list`; a blank
    // id asks for nothing.
    void reloadDirectoryList(BlockDirectoryList &list, const QString &table, const QString &parentColumn,
                             const std::optional<QString> &parentId);
    void showDirectoryList(BlockDirectoryList &list, QList<DirectoryEntity> rows);
    ColumnMap currentValues() const;
    // What a save writes of `values` when the row holds `saved`.
    ColumnMap changesAgainst(const ColumnMap &values, const ColumnMap &saved) const;
    void flushOnLeave(bool report);
    // Starts the save of the changes no save has asked for yet; none when there are none.
    std::optional<QCoro::Task<>> startFlush(bool report);
    void updateIndicator();
    void addGenericFields(QVBoxLayout *layout);
    QWidget *photosCard();

    QString m_documentId;
    DocumentBlock m_block;
    bool m_fromPreview;
    CoreProviders &m_core;
    DirectoryProviders &m_directories;
    Navigator &m_navigator;
    DocumentRepository *m_documents = nullptr;

    BlockFieldSet *m_fields = nullptr;
    QTimer *m_timer = nullptr;
    std::optional<DocumentRecord> m_document;
    BlockSelection m_selection;
    BlockDirectoryList m_responsibles;
    BlockDirectoryList m_employees;
    // The rows the record picker showed last, shown again until its next read ends.
    QList<DirectoryRowTitle> m_pickerRows;
    std::optional<DocumentBlock> m_returnedPicker;
    bool m_loaded = false;
    bool m_left = false;
    int m_savesRunning = 0;
    bool m_lastSaveFailed = false;
    // What the row holds for the block, as far as this screen knows: the values at the
    // load, then those of each save that succeeded.
    ColumnMap m_stored;
    // What the row will hold once the saves under way are done.
    ColumnMap m_requested;
    // Columns the next save writes even when their value seems stored.
    QSet<QString> m_writeAnyway;
    // Id columns the row does not hold as the editor shows them; written with the next
    // write of anything else.
    QSet<QString> m_completeWithNextWrite;

    KelmorAppBar *m_appBar = nullptr;
    AutosaveIndicator *m_indicator = nullptr;
    LoadStatePages *m_pages = nullptr;
    QWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    DocumentBlockNavBar *m_navBar = nullptr;
};

} // namespace kelmor
