#pragma once

#include "core/common/latest_read.h"
#include "features/documents/application/document_history_filter.h"

#include <QList>
#include <functional>
#include <QString>
#include <QStackedWidget>
#include <QWidget>

class QListView;
class QFrame;
class QLabel;

namespace kelmor {

class DocumentHistoryModel;
class EmptyState;
class HistoryFilters;
class HistoryRowDelegate;
class KelmorAppBar;
class LoadStatePages;
class Navigator;
struct CoreProviders;
struct DocumentProviders;

// Every document of the device, the most recently changed first, with a search and
// filters by type and status ("/documents/history", and the history tab of the home
// shell, which shows no back arrow). On an expanded window the list and the chosen
// document's preview share the screen's width, the list never narrower than 420, so its
// rows widen with the window; narrower, choosing a row opens the preview on top. The list
// is loaded when the screen is first shown, again when rows arrived from another device
// and on F5; the rows on screen stay until the newest load completes, and a failed load
// offers a retry. Filters and the selection survive reloads.
class DocumentsHistoryScreen : public QWidget {
    Q_OBJECT
public:
    // The least width of the list beside the preview; it takes half the screen's width
    // where that is more.
    static constexpr int kListWidth = 420;

    // Builds the embedded preview of a document inside the given parent; the preview
    // screen lives in a feature above this one, so the composition root hands it in.
    using PreviewFactory = std::function<QWidget *(const QString &documentId, QWidget *parent)>;

    // What the list area shows.
    enum class Body { Loading, List, Empty, Error };

    DocumentsHistoryScreen(bool asTab, CoreProviders &core, DocumentProviders &documents, Navigator &navigator,
                           PreviewFactory previewFactory, QWidget *parent = nullptr);
    ~DocumentsHistoryScreen() override;

    // Starts a load; its rows replace the shown ones when it is still the newest.
    void reload();
    // Opens the document of a row: selects it on the wide layout, else pushes its preview.
    void openRow(int row);
    // Clears the search and both filters.
    void resetFilters();

    Body body() const;
    bool isWide() const { return m_wide; }
    bool isLoading() const { return m_read.isRunning(); }
    QString selectedId() const { return m_selectedId; }
    KelmorAppBar *appBar() const { return m_appBar; }
    HistoryFilters *filters() const { return m_filters; }
    QListView *list() const { return m_list; }
    DocumentHistoryModel *model() const { return m_model; }
    EmptyState *emptyView() const;
    // None until a load failed.
    EmptyState *errorView() const;
    QWidget *detailPane() const { return m_pane; }
    // The preview shown beside the list, none while nothing is chosen.
    QWidget *preview() const { return m_preview; }

    // The room of the list alone, also while the preview stands beside it: a window
    // narrower than the wide layout's width class shows the list alone (updateLayout), so
    // the wide layout never holds the window wider.
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildColumn(bool asTab);
    QWidget *buildPane();
    void showItems(QList<DocumentHistoryItem> items);
    void showLoadFailure();
    void updateBody();
    void updateLayout();
    void select(const QString &id);
    void restoreCurrentRow();
    void retranslate();

    CoreProviders &m_core;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    PreviewFactory m_previewFactory;
    KelmorAppBar *m_appBar = nullptr;
    HistoryFilters *m_filters = nullptr;
    DocumentHistoryModel *m_model = nullptr;
    HistoryRowDelegate *m_delegate = nullptr;
    LoadStatePages *m_body = nullptr;
    QListView *m_list = nullptr;
    EmptyState *m_filteredEmpty = nullptr;
    EmptyState *m_noDocuments = nullptr;
    QWidget *m_column = nullptr;
    QFrame *m_divider = nullptr;
    QStackedWidget *m_pane = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_preview = nullptr;
    QString m_selectedId;
    LatestRead m_read;
    bool m_loaded = false;
    bool m_failed = false;
    bool m_started = false;
    bool m_wide = false;
};

} // namespace kelmor
