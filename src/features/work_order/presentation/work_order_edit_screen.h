#pragma once

#include "features/documents/domain/document_type.h"
#include "features/work_order/presentation/work_order_overview.h"

#include <QWidget>

#include <optional>

class QScrollArea;
class QStackedWidget;

namespace kelmor {

class BlockListTile;
class DocumentReviewSaveButton;
class KelmorAppBar;
class Navigator;
struct CoreProviders;
struct DocumentProviders;

// The overview of a work order or work completion act, shown by "/documents/:id/edit"
// in place of the standard overview: the header with the status and the request date,
// the readiness bar, one card per block with its status and a one-line summary (a card
// replaces the navigation stack with the block's editor or list, so returning builds
// and reads this screen anew), and "Review and save", which stamps the document when it
// changed since it was read and opens the preview. Opening it the first time creates
// the executor's and the customer's signature rows.
class WorkOrderEditScreen : public QWidget {
    Q_OBJECT
public:
    WorkOrderEditScreen(QString documentId, DocumentType type, CoreProviders &core, DocumentProviders &documents,
                        Navigator &navigator, QWidget *parent = nullptr);

    QString documentId() const { return m_documentId; }
    // The loaded data; none while the load runs and after it failed.
    const std::optional<WorkOrderOverview> &overview() const { return m_overview; }
    QList<BlockListTile *> blockCards() const { return m_cards; }
    KelmorAppBar *appBar() const { return m_appBar; }
    DocumentReviewSaveButton *reviewButton() const { return m_reviewButton; }

    // The steps of the running load and review; not for other callers.
    void showOverview(WorkOrderOverview overview);
    void reviewFailed(const QString &message);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void renderContent();
    void review();

    QString m_documentId;
    DocumentType m_type;
    CoreProviders &m_core;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    std::optional<WorkOrderOverview> m_overview;
    bool m_shownDark = false;

    KelmorAppBar *m_appBar = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_loaded = nullptr;
    QScrollArea *m_scroll = nullptr;
    DocumentReviewSaveButton *m_reviewButton = nullptr;
    QList<BlockListTile *> m_cards;
};

} // namespace kelmor
