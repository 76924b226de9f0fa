#pragma once

#include "features/documents/domain/document_type.h"
#include "features/documents/presentation/widgets/overview_column.h"
#include "core/common/latest_read.h"
#include "features/documents/application/document_snapshot.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kelmor {

class BlockListTile;
class BusyButton;
class ElidedLabel;
class EmptyState;
class KelmorAppBar;
class LoadStatePages;
class Navigator;
class SendForApprovalCard;
struct CompanyProviders;
struct CoreProviders;
struct DocumentProviders;
struct PdfProviders;
struct SyncProviders;

// The provider sets the preview reads.
struct DraftPreviewProviders {
    CoreProviders &core;
    CompanyProviders &companies;
    SyncProviders &sync;
    DocumentProviders &documents;
    PdfProviders &pdf;
};

// The review of one document before and after its PDF exists, at
// "/documents/:id/preview" and in the history's detail pane (`embedded`): a header, the
// readiness bar, one card per block leading to its editor, the PDF actions, the current
// PDF, the approval card and the delete button. Each action has its own busy flag, which
// disables only its own button, so different actions may overlap. A successful
// generation, save or send for approval reads the data again; until that read ends the
// previous data stays on screen.
class DraftPreviewScreen : public QWidget {
    Q_OBJECT
public:
    DraftPreviewScreen(QString documentId, std::optional<QString> source, bool embedded,
                       const DraftPreviewProviders &providers, Navigator &navigator, QWidget *parent = nullptr);

    QString documentId() const { return m_documentId; }
    std::optional<QString> source() const { return m_source; }
    bool isEmbedded() const { return m_embedded; }

    // The data shown; none until the first read ended and after a failed first read.
    const std::optional<DocumentSnapshot> &state() const { return m_state; }
    // How many reads have ended with data.
    int loadCount() const { return m_loadCount; }
    // Whether the account is signed in and a company is active, as last read.
    bool canSync() const { return m_canSync; }

    KelmorAppBar *appBar() const { return m_appBar; }
    // None unless the first read failed.
    EmptyState *loadErrorView() const;
    QList<BlockListTile *> blockCards() const;
    BusyButton *generateButton() const { return m_generate; }
    BusyButton *saveButton() const { return m_save; }
    QPushButton *backToDocumentButton() const { return m_backToDocument; }
    // None for a type that leads on to no other type.
    BusyButton *createBasedOnButton() const { return m_createBasedOn; }
    // None while the PDF is current.
    QLabel *outdatedWarning() const { return m_outdatedWarning; }
    // None while the document has no PDF.
    QWidget *pdfCard() const { return m_pdfCard; }
    SendForApprovalCard *approvalCard() const { return m_approvalCard; }
    BusyButton *deleteButton() const { return m_delete; }

    // Back from the app bar: the history when opened from there, else the document's overview.
    void goBack();
    // The actions of the buttons.
    void generatePdf();
    void openPdf();
    void sharePdf();
    void createDerived();
    void sendForApproval();
    void deleteDocument();
    void save();

    // Reads the document again; what is shown stays until the newest read ends, and the
    // block cards take the new data in place.
    void reload();

    // The steps of the running reads and actions; not for other callers.
    void setCanSync(bool canSync);
    void refreshCanSync();
    void generationFinished(const std::optional<QString> &filePath, const QString &error);
    void sendingStarted();
    void sendingFinished(const QString &message, bool sent);
    void savingFinished(const QString &message, bool saved);
    void deletingFinished(const std::optional<QString> &message, bool deleted);
    void derivingFinished(const std::optional<QString> &newDocumentId, const QString &error);
    void showMessage(const QString &message);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showState(DocumentSnapshot state);
    void showLoadError(const QString &message);
    void renderContent();
    void renderActions();
    void startGeneration();
    void startDeleting();
    QWidget *buildHeader(QWidget *parent) const;
    QWidget *buildPdfCard(QWidget *parent);
    void buildActions(QWidget *parent, QVBoxLayout *layout);
    void applyBusyFlags();

    QString m_documentId;
    std::optional<QString> m_source;
    bool m_embedded;
    DraftPreviewProviders m_providers;
    Navigator &m_navigator;

    std::optional<DocumentSnapshot> m_state;
    LatestRead m_read;
    LatestRead m_canSyncRead;
    int m_loadCount = 0;
    bool m_canSync = false;
    bool m_shownDark = false;

    bool m_saving = false;
    bool m_generating = false;
    bool m_deleting = false;
    bool m_sending = false;
    bool m_creatingDerived = false;

    KelmorAppBar *m_appBar = nullptr;
    LoadStatePages *m_pages = nullptr;
    OverviewColumn m_content;
    // Everything below the cards, made anew for each read.
    QWidget *m_actions = nullptr;
    BusyButton *m_generate = nullptr;
    BusyButton *m_save = nullptr;
    QPushButton *m_backToDocument = nullptr;
    BusyButton *m_createBasedOn = nullptr;
    QLabel *m_outdatedWarning = nullptr;
    QWidget *m_pdfCard = nullptr;
    SendForApprovalCard *m_approvalCard = nullptr;
    BusyButton *m_delete = nullptr;
};

} // namespace kelmor
