#pragma once

#include "core/common/latest_read.h"
#include "features/sync/domain/sync_dtos.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QProgressBar;
class QPushButton;
class QToolButton;
class QScrollArea;

namespace kelmor {

class EmptyState;
class LoadStatePages;
class Navigator;
class SyncService;

// "/review": the manager's queue of documents sent for approval, as the sync server
// lists them through the stored session. Approving sends a document on to its client;
// returning gives it back to its author with a reason. Nothing is stored locally.
class ReviewQueueScreen : public QWidget {
    Q_OBJECT
public:
    // The title of a document type as the server names it (its stored value).
    using DocumentTitle = std::function<QString(const QString &storedType)>;

    enum class Body { Loading, NoPermission, Failed, Empty, List };

    ReviewQueueScreen(SyncService &sync, Navigator &navigator, DocumentTitle documentTitle, QWidget *parent = nullptr);

    Body body() const { return m_body; }
    bool isBusy() const { return m_busy; }
    // The shown empty, no-permission or failure state; null while the list or the first
    // load shows.
    EmptyState *emptyState() const;
    // The documents of the shown list, in server order.
    const QList<PendingReviewDocument> &documents() const { return m_documents; }
    // A card's parts, by its place in the list.
    QString cardTitle(int row) const;
    QString cardLine(int row) const;
    QPushButton *approveButton(int row) const;
    QPushButton *returnButton(int row) const;
    QToolButton *refreshButton() const { return m_refresh; }

    // Loads the queue again; the shown state stays until the answer comes.
    void reload();
    // Asks for the comment, then sends the decision on the document in `row`.
    void decide(int row, bool approve);

    // The outcome of one load.
    struct Load {
        std::optional<QList<PendingReviewDocument>> documents;
        bool noPermission = false;
        QString error;
    };
    void setBusy(bool busy);

Q_SIGNALS:
    // After each change of isBusy(), with the controls already set for it.
    void busyChanged(bool busy);
    // A load ended; `shown` is false when a newer load had started meanwhile.
    void loadFinished(bool shown);

private:
    struct Card {
        QWidget *frame = nullptr;
        QString title;
        QString line;
        QPushButton *approve = nullptr;
        QPushButton *returning = nullptr;
    };
    void showLoad(const Load &load);
    QWidget *buildCard(const PendingReviewDocument &document, QWidget *parent);

    SyncService &m_sync;
    DocumentTitle m_documentTitle;
    Body m_body = Body::Loading;
    bool m_busy = false;
    LatestRead m_read;
    QList<PendingReviewDocument> m_documents;
    QList<Card> m_cards;
    QProgressBar *m_busyBar = nullptr;
    LoadStatePages *m_pages = nullptr;
    QScrollArea *m_list = nullptr;
    EmptyState *m_queueEmpty = nullptr;
    EmptyState *m_noPermission = nullptr;
    QToolButton *m_refresh = nullptr;
};

} // namespace kelmor
