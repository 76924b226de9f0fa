#pragma once

#include "features/documents/application/document_snapshot.h"
#include "features/documents/domain/document_type.h"
#include "features/documents/presentation/widgets/overview_column.h"

#include <QWidget>

#include <optional>


namespace kelmor {

class BlockListTile;
class DocumentReviewSaveButton;
class KelmorAppBar;
class Navigator;
struct CoreProviders;
struct DocumentProviders;

// The overview of a work order or work completion act, shown by "/documents/:id/edit"
// in place of the standard overview with the snapshot that screen read (its executor's
// and customer's signature rows created on the first opening): the header with the
// status and the request date, the readiness bar, one card per block with its status
// and a one-line summary (a card replaces the navigation stack with the block's editor
// or list, so returning builds and reads this screen anew), and "Review and save", which
// stamps the document when it changed since it was read and opens the preview.
class WorkOrderEditScreen : public QWidget {
    Q_OBJECT
public:
    WorkOrderEditScreen(DocumentSnapshot snapshot, CoreProviders &core, DocumentProviders &documents,
                        Navigator &navigator, QWidget *parent = nullptr);

    QString documentId() const { return m_overview.record.id; }
    const DocumentSnapshot &overview() const { return m_overview; }
    QList<BlockListTile *> blockCards() const;
    KelmorAppBar *appBar() const { return m_appBar; }
    DocumentReviewSaveButton *reviewButton() const { return m_reviewButton; }

    // The end of a failed review; not for other callers.
    void reviewFailed(const QString &message);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void renderContent();
    void review();

    DocumentSnapshot m_overview;
    CoreProviders &m_core;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    bool m_shownDark = false;

    KelmorAppBar *m_appBar = nullptr;
    OverviewColumn m_content;
    DocumentReviewSaveButton *m_reviewButton = nullptr;
};

} // namespace kelmor
