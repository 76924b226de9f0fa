#pragma once

#include "core/common/latest_read.h"
#include "core/widgets/kelmor_app_bar.h"
#include "features/documents/application/document_snapshot.h"
#include "features/documents/domain/document_type.h"
#include "features/documents/presentation/widgets/overview_column.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace kelmor {

class BlockListTile;
class DocumentReviewSaveButton;
class EmptyState;
class LoadStatePages;
class Navigator;
struct CoreProviders;
struct DocumentProviders;

// The state the overview's top bar shows: "Saved", "Saving..." while an action runs,
// "Save error" after one failed.
class AutosaveIndicator : public QWidget {
    Q_OBJECT
public:
    enum class State { Saved, Saving, Error };

    explicit AutosaveIndicator(QWidget *parent = nullptr);

    void setState(State state);
    State state() const { return m_state; }
    // The text key of the saved state; "saved" unless a screen says otherwise.
    void setSavedTextKey(const QString &key);
    QString text() const;
    // The text as painted at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QRect textRect() const;

    State m_state = State::Saved;
    QString m_savedKey = QStringLiteral("saved");
};

// The overview's top bar: a KelmorAppBar with the title "documentBlocks" and the
// indicator at its end. The arrow and the platform's back request (Esc, Alt+Left, the
// mouse's back button) ask for `backRequested`, so that the screen leaves its own way.
class DocumentEditTopBar : public KelmorAppBar {
    Q_OBJECT
public:
    DocumentEditTopBar(Navigator &navigator, QWidget *parent = nullptr);

    AutosaveIndicator *indicator() const { return m_indicator; }

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    AutosaveIndicator *m_indicator = nullptr;
};

// The overview of one document at "/documents/:id/edit": a header with the status and
// the time of the last edit, the readiness bar and one card per block of the type, each
// leading to the block's editor (replacing the navigation stack, so the overview is
// built and read anew on every return). Back reads the document once more and leaves;
// "Review and save" opens the preview. Work orders and work completion acts are handed,
// with the snapshot read (their signature slots completed), to their own editor, which
// the screen shows in its place.
class DocumentEditScreen : public QWidget {
    Q_OBJECT
public:
    // Builds the editor of a work order or work completion act from its snapshot.
    using WorkOrderEditorFactory = std::function<QWidget *(DocumentSnapshot snapshot)>;

    DocumentEditScreen(QString documentId, CoreProviders &core, DocumentProviders &documents, Navigator &navigator,
                       WorkOrderEditorFactory workOrderEditor, QWidget *parent = nullptr);

    QString documentId() const { return m_documentId; }
    // The loaded document; none while the load runs and after it failed.
    const std::optional<DocumentSnapshot> &overview() const { return m_overview; }
    // The block cards in the order of the type's blocks.
    QList<BlockListTile *> blockCards() const;
    DocumentEditTopBar *topBar() const { return m_topBar; }
    DocumentReviewSaveButton *reviewButton() const { return m_reviewButton; }
    // The work-order editor shown in place of the overview; none for other types.
    QWidget *workOrderEditor() const { return m_workOrderEditor; }
    // The view shown after a failed load; none otherwise.
    EmptyState *loadErrorView() const;

    // The steps of the running actions; not for other callers.
    void leaveFailed();
    void reviewFailed(const QString &message);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showOverview(DocumentSnapshot overview);
    void showLoadError(const QString &message);
    void buildStandardEditor();
    void renderContent();
    void saveAndLeave();
    void reviewAndSave();
    void setSaving(bool saving);

    QString m_documentId;
    CoreProviders &m_core;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    WorkOrderEditorFactory m_workOrderEditorFactory;
    std::optional<DocumentSnapshot> m_overview;
    LatestRead m_read;
    bool m_shownDark = false;

    LoadStatePages *m_pages = nullptr;
    QWidget *m_editor = nullptr;
    DocumentEditTopBar *m_topBar = nullptr;
    OverviewColumn m_content;
    DocumentReviewSaveButton *m_reviewButton = nullptr;
    QWidget *m_workOrderEditor = nullptr;
};

} // namespace kelmor
