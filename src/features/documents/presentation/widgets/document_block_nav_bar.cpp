/*
 * Offers a step to the neighbouring blocks of a document. The bar works out both routes once, in
 * its constructor, and a press hands one of them to a callback; later only its texts and icons are
 * renewed. The loader starts hidden and launches a detached read of the document, because the
 * neighbours depend on the document's type. loadNavBar() passes that type to showFor(), which
 * builds the bar and ties its callback to Navigator::go().
 */
#include "features/documents/presentation/widgets/document_block_nav_bar.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace kelmor {

namespace {

QString targetRoute(const QString &documentId, DocumentType type, DocumentBlock block, bool fromPreview, bool forward)
{
    const std::optional<DocumentBlock> target = adjacentDocumentBlock(type, block, forward);
    return target ? documentBlockRoute(documentId, *target, fromPreview)
                  : documentOverviewRoute(documentId, fromPreview);
}

// The loader may be destroyed while the read runs, so it is held by a guarded pointer and tested
// after the wait. The id is a copy that lives in the coroutine frame.
QCoro::Task<> loadNavBar(QPointer<DocumentBlockNavBarLoader> loader, DocumentRepository *documents, QString documentId)
{
    std::optional<DocumentRecord> document;
    try {
        auto read = documents->byId(documentId);
        document = co_await std::move(read);
    } catch (...) {
        // No bar: the screen that holds it keeps working.
    }
    // The document is still empty when the read threw, so a failure ends here like a missing
    // document.
    if (loader && document)
        loader->showFor(document->documentType);
}

} // namespace

DocumentBlockNavBar::DocumentBlockNavBar(QString documentId, DocumentType type, DocumentBlock block, bool fromPreview,
                                         std::function<void(const QString &)> onNavigate, QWidget *parent)
    : QWidget(parent), m_backRoute(targetRoute(documentId, type, block, fromPreview, false)),
      m_nextRoute(targetRoute(documentId, type, block, fromPreview, true))
{
    setObjectName(QStringLiteral("DocumentBlockNavBar"));
    setSurfaceRole(this, SurfaceRole::BottomBar);
    m_back = new QPushButton(this);
    m_back->setObjectName(QStringLiteral("blockNavBack"));
    setButtonKind(m_back, ButtonKind::Outlined);
    m_next = new QPushButton(this);
    m_next->setObjectName(QStringLiteral("blockNavNext"));
    setButtonKind(m_next, ButtonKind::Filled);
    for (QPushButton *button : {m_back, m_next}) {
        button->setMinimumHeight(52);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
    }
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->setSpacing(12);
    layout->addWidget(m_back, 1);
    layout->addWidget(m_next, 1);
    // Each button keeps its own copy of the callback. It must not be empty: calling an empty
    // std::function throws.
    connect(m_back, &QPushButton::clicked, this, [this, onNavigate] { onNavigate(m_backRoute); });
    connect(m_next, &QPushButton::clicked, this, [this, onNavigate] { onNavigate(m_nextRoute); });
    refresh();
}

void DocumentBlockNavBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        refresh();
}

void DocumentBlockNavBar::refresh()
{
    // A change event can arrive while the constructor is still running, before the buttons exist;
    // the refresh() at its end then fills them in.
    if (!m_back || !m_next)
        return;
    const ColorScheme &scheme = shownTheme(this).scheme;
    m_back->setText(AppLocalizations::text(QStringLiteral("back")));
    // The icons are drawn in colours of the current scheme, which is why a palette change has to
    // make them again.
    m_back->setIcon(AppIcons::arrowBack().icon(20, scheme.onSurface));
    m_next->setText(AppLocalizations::text(QStringLiteral("next")));
    m_next->setIcon(DocumentIcons::arrowForward().icon(20, scheme.onPrimary));
}

DocumentBlockNavBarLoader::DocumentBlockNavBarLoader(QString documentId, DocumentBlock block, bool fromPreview,
                                                     DocumentRepository &documents, Navigator &navigator,
                                                     QWidget *parent)
    : QWidget(parent), m_documentId(std::move(documentId)), m_block(block), m_fromPreview(fromPreview),
      m_navigator(navigator)
{
    setObjectName(QStringLiteral("DocumentBlockNavBarLoader"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setVisible(false);
    // This comes last because a read that finishes without suspending calls showFor() right here,
    // and that needs the layout and must not have its visibility undone.
    runDetached(loadNavBar(this, &documents, m_documentId));
}

void DocumentBlockNavBarLoader::showFor(DocumentType type)
{
    // The callback tests the loader before it navigates and reaches the navigator through its own
    // pointer, not through the loader's member.
    QPointer<DocumentBlockNavBarLoader> self(this);
    Navigator *navigator = &m_navigator;
    m_bar = new DocumentBlockNavBar(
        m_documentId, type, m_block, m_fromPreview,
        [self, navigator](const QString &route) {
            if (self)
                navigator->go(route);
        },
        this);
    layout()->addWidget(m_bar);
    // Showing a widget without a parent would open it as a window of its own. Clearing the
    // attribute instead undoes the explicit hide from the constructor, so the loader appears along
    // with the parent it is given later.
    if (parentWidget())
        setVisible(true);
    else
        setAttribute(Qt::WA_WState_ExplicitShowHide, false);
}

} // namespace kelmor
