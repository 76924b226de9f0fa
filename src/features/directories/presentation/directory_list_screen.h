#pragma once

#include "core/common/latest_read.h"
#include "features/directories/application/selection_model.h"
#include "features/directories/domain/directory_definition.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QListView;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace kelmor {

class DirectoryListModel;
class DirectoryRowDelegate;
class DirectorySelectionBar;
class DirectoryToolbar;
class EmptyState;
class KelmorAppBar;
class LoadStatePages;
class Navigator;
struct CoreProviders;
struct DirectoryProviders;
struct SyncProviders;

// The live rows of one directory table ("/directory/:table"), read once when the screen
// is made, with a search, two sort orders and a direction, an Add button, the Excel
// shortcuts of the importable tables, and a selection mode (long press, right click,
// Menu or Shift+F10 on a row) with select-all and bulk delete. Only a company
// administrator bulk-deletes clients and employees. A failed read, or a table without a
// directory definition, shows an error with a retry.
class DirectoryListScreen : public QWidget {
    Q_OBJECT
public:
    // What the list area shows.
    enum class Body { Loading, List, Empty, NothingFound, Error };

    DirectoryListScreen(QString table, CoreProviders &core, DirectoryProviders &directories, SyncProviders &sync,
                        Navigator &navigator, QWidget *parent = nullptr);
    ~DirectoryListScreen() override;

    // Starts a new read and empties the selection.
    void reload();
    // A tap on a shown row: opens its form, or in selection mode toggles it.
    void tapRow(int row);
    // A long press on a shown row: toggles it into the selection (normal mode only).
    void longPressRow(int row);
    // Asks the bulk-delete question for the selected ids (when the action is offered).
    void askDeleteSelected();
    // The select-all action: selects the shown rows, or clears them when all are selected.
    void toggleSelectAll();
    void clearSelection();

    const QString &table() const { return m_table; }
    Body body() const;
    bool inSelectionMode() const { return m_selection.isNotEmpty(); }
    const SelectionModel &selection() const { return m_selection; }
    bool isBusy() const { return m_busy; }
    bool isLoading() const { return m_read.isRunning(); }
    // Whether the delete action of selection mode is offered for this table and account.
    bool offersDelete() const;

    KelmorAppBar *appBar() const { return m_appBar; }
    DirectorySelectionBar *selectionBar() const { return m_selectionBar; }
    DirectoryToolbar *toolbar() const { return m_toolbar; }
    QListView *list() const { return m_list; }
    DirectoryListModel *model() const { return m_model; }
    QPushButton *addButton() const { return m_add; }
    QToolButton *importButton() const { return m_import; }
    QToolButton *exportButton() const { return m_export; }
    QProgressBar *busyBar() const { return m_busyBar; }
    EmptyState *emptyView() const { return m_noRecords; }
    EmptyState *nothingFoundView() const { return m_nothingFound; }
    // None until a read failed.
    EmptyState *errorView() const;

    // The outcome of a bulk delete; not for other callers.
    void deleteFinished(int processed, int failures);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showRows(QList<DirectoryEntity> rows);
    void showLoadFailure();
    void setSelection(SelectionModel selection);
    void setBusy(bool busy);
    void updateMode();
    void updateBody();
    void placeAddButton();
    void openNewRow();
    void retranslate();
    int currentRow() const;

    QString m_table;
    CoreProviders &m_core;
    DirectoryProviders &m_directories;
    SyncProviders &m_sync;
    Navigator &m_navigator;
    DirectoryListModel *m_model = nullptr;
    DirectoryRowDelegate *m_delegate = nullptr;
    KelmorAppBar *m_appBar = nullptr;
    QToolButton *m_import = nullptr;
    QToolButton *m_export = nullptr;
    DirectorySelectionBar *m_selectionBar = nullptr;
    QProgressBar *m_busyBar = nullptr;
    DirectoryToolbar *m_toolbar = nullptr;
    LoadStatePages *m_body = nullptr;
    QListView *m_list = nullptr;
    EmptyState *m_noRecords = nullptr;
    EmptyState *m_nothingFound = nullptr;
    QPushButton *m_add = nullptr;
    QTimer *m_hold = nullptr;
    int m_heldRow = -1;
    bool m_heldLong = false;

    SelectionModel m_selection;
    LatestRead m_read;
    bool m_loaded = false;
    bool m_failed = false;
    bool m_busy = false;
};

} // namespace kelmor
