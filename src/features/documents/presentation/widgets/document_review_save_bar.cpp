/*
 * Saves a reviewed document and opens its preview, using two detached coroutines. The constructor
 * starts readBaseline(), which hands the document's update time to setBaseline(). A press goes
 * through save(), which marks the button busy and either starts the save or leaves it waiting for
 * that time. saveAndOpenPreview() then touches the document if needed and navigates, or calls
 * saveFailed(). Both coroutines hold the bar through a QPointer, as it may be destroyed while they
 * wait.
 */
#include "features/documents/presentation/widgets/document_review_save_bar.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/transient_message_bar.h"
#include "features/documents/application/document_snapshot.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>

namespace kelmor {

namespace {

// The id is taken by value, so it lives as long as the coroutine; the repository is a plain
// pointer and must outlive the read. A document that is not found gives no time, just like a
// failed read.
QCoro::Task<> readBaseline(QPointer<DocumentReviewSaveBar> bar, DocumentRepository *documents, QString documentId)
{
    std::optional<QDateTime> updatedAt;
    try {
        auto read = documents->byId(documentId);
        const std::optional<DocumentRecord> document = co_await std::move(read);
        if (document)
            updatedAt = document->updatedAt;
    } catch (...) {
        // Without a baseline the save touches the document, as before any look.
    }
    // Reached after a failure too: a press may be waiting for this call and would otherwise stay
    // busy for good.
    if (bar)
        bar->setBaseline(updatedAt);
}

QCoro::Task<> saveAndOpenPreview(QPointer<DocumentReviewSaveBar> bar, DocumentRepository *documents,
                                 Navigator *navigator, QString documentId, std::optional<QDateTime> baseline)
{
    bool failed = false;
    try {
        // With a time the document is touched only if it changed since; without one there is
        // nothing to compare, so it is touched regardless.
        if (baseline) {
            auto stamp = touchIfChangedSince(documents, documentId, *baseline);
            co_await std::move(stamp);
        } else {
            auto touch = documents->touch(documentId);
            co_await std::move(touch);
        }
    } catch (...) {
        failed = true;
    }
    // The touch has run by now, but with the bar gone there is no navigation, so a user who has
    // left the screen is not pulled away.
    if (!bar)
        co_return;
    if (failed) {
        bar->saveFailed();
        co_return;
    }
    // The bar stays busy: the screen goes away.
    navigator->go(documentOverviewRoute(documentId, true));
}

} // namespace

DocumentReviewSaveBar::DocumentReviewSaveBar(QString documentId, DocumentRepository &documents, Navigator &navigator,
                                             QWidget *parent)
    : QWidget(parent), m_documentId(std::move(documentId)), m_documents(documents), m_navigator(navigator)
{
    setObjectName(QStringLiteral("DocumentReviewSaveBar"));
    setSurfaceRole(this, SurfaceRole::BottomBar);
    m_button = new BusyButton(this);
    m_button->setObjectName(QStringLiteral("reviewSaveBarButton"));
    setButtonKind(m_button, ButtonKind::Filled);
    m_button->setMinimumHeight(52);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_button->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &DocumentReviewSaveBar::save);
    refresh();
    // Started last, so that a read finishing at once finds the button and the members ready.
    runDetached(readBaseline(this, &m_documents, m_documentId));
}

void DocumentReviewSaveBar::setBaseline(std::optional<QDateTime> updatedAt)
{
    m_baseline = std::move(updatedAt);
    // Kept apart from m_baseline, because an empty time can mean "read, but no time" as well as
    // "not read yet".
    m_baselineRead = true;
    if (m_saveWaiting) {
        // Cleared before the start, so one waiting press leads to one save.
        m_saveWaiting = false;
        startSave();
    }
}

void DocumentReviewSaveBar::save()
{
    // Ignores further presses while a save runs or waits for the read.
    if (m_button->isBusy())
        return;
    m_button->setBusy(true);
    // A press that comes before the read waits for it.
    if (m_baselineRead)
        startSave();
    else
        m_saveWaiting = true;
}

void DocumentReviewSaveBar::startSave()
{
    runDetached(saveAndOpenPreview(this, &m_documents, &m_navigator, m_documentId, m_baseline));
}

void DocumentReviewSaveBar::saveFailed()
{
    // Makes the button usable again. The baseline is kept, so the next try compares with the same
    // time.
    m_button->setBusy(false);
    TransientMessageBar::showMessage(this, AppLocalizations::text(QStringLiteral("saveError")));
}

void DocumentReviewSaveBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        refresh();
}

void DocumentReviewSaveBar::refresh()
{
    // A style or language event may come before the constructor has made the button.
    if (!m_button)
        return;
    m_button->setIdleContent(AppLocalizations::text(QStringLiteral("save")),
                             DocumentIcons::check().icon(20, shownTheme(this).scheme.onPrimary));
    m_button->setBusyText(AppLocalizations::text(QStringLiteral("saving")));
}

} // namespace kelmor
