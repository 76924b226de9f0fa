/*
 * Shows one group of photographs on a screen of its own, by wrapping a PhotoGroupSection that does
 * the listing, adding and commenting. The constructor sets a provisional title and starts one
 * detached read of the document; showLoaded takes the answer, corrects the title and builds the
 * section from it. The section is created only then because its options depend on the document's
 * type. A document that could not be read still gives a section, with the plain general layout.
 */
#include "features/documents/presentation/photo_group_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/providers/core_providers.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/load_state_pages.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/document_screen_load.h"
#include "features/documents/presentation/photo_group_section.h"
#include "features/documents/presentation/widgets/document_block_nav_bar.h"

#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelmor {

namespace {

constexpr int kPhotoGroupPadding = 16;

// The answer may be empty, and showLoaded is called with it all the same. If the screen was closed
// during the read, the record is dropped.
QCoro::Task<> loadRecord(QPointer<PhotoGroupScreen> screen, DocumentRepository *documents,
                         ErrorReporting *reporting, QString documentId)
{
    auto read = readDocumentForScreen(documents, reporting, documentId, QStringLiteral("load_record"),
                                      QStringLiteral("photos"));
    std::optional<DocumentRecord> document = co_await std::move(read);
    if (screen)
        screen->showLoaded(std::move(document));
}

// A document that is not read yet, or not found, counts as no defect report, so both cases get the
// general wording.
bool isDefectReport(const std::optional<DocumentRecord> &document)
{
    return document && document->documentType == DocumentType::DefectReport;
}

} // namespace

PhotoGroupScreen::PhotoGroupScreen(PhotoGroupRef group, CoreProviders &core, DocumentProviders &documents,
                                   Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_group(std::move(group)), m_core(core), m_documents(documents), m_navigator(navigator)
{
    setObjectName(QStringLiteral("PhotoGroupScreen"));
    setSurfaceRole(this, SurfaceRole::Page);

    // The type is unknown at this point. A defect or stage title is already final, while a general
    // group starts as "photos" and may change in showLoaded.
    m_appBar = new KelmorAppBar(m_navigator,
                                {AppLocalizations::text(titleKey(m_group, std::nullopt)),
                                 documentOverviewRoute(m_group.documentId, m_group.fromPreview)},
                                this);
    m_pages = new LoadStatePages(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_pages, 1);

    runDetached(loadRecord(this, &m_documents.documentRepositoryProvider.read(), &m_core.errorReportingProvider.read(),
                           m_group.documentId));
}

// The owner decides first, and the document matters only for a general group. A defect's group is
// "defectPhotos" whatever the document; a general group is "photosBeforeDefectInspection" in a
// defect report and "photos" otherwise, also without a document.
QString PhotoGroupScreen::titleKey(const PhotoGroupRef &group, const std::optional<DocumentRecord> &document)
{
    switch (group.ownerType()) {
    case PhotoOwnerType::Defect:
        return QStringLiteral("defectPhotos");
    case PhotoOwnerType::InspectionStage:
        return QStringLiteral("stagePhotos");
    case PhotoOwnerType::General:
        break;
    }
    return isDefectReport(document) ? QStringLiteral("photosBeforeDefectInspection") : QStringLiteral("photos");
}

// Meant to run once: each call would build another section and add another page.
void PhotoGroupScreen::showLoaded(std::optional<DocumentRecord> document)
{
    m_document = std::move(document);
    m_loaded = true;
    m_appBar->setTitle(AppLocalizations::text(titleKey(m_group, m_document)));

    const PhotoOwnerType kind = m_group.ownerType();
    // This one flag decides title, photo type and button position together, so that a defect's or
    // stage's own group inside a defect report keeps the normal layout.
    const bool beforeInspection = kind == PhotoOwnerType::General && isDefectReport(m_document);
    // Only the id that fits the owner kind is passed on. The header is off because the app bar
    // already shows the title.
    PhotoGroupSectionOptions options{
        .documentId = m_group.documentId,
        .defectId = kind == PhotoOwnerType::Defect ? m_group.defectId : std::nullopt,
        .stageId = kind == PhotoOwnerType::InspectionStage ? m_group.stageId : std::nullopt,
        .ownerKind = kind,
        .fromPreview = m_group.fromPreview,
        .showHeader = false,
        .titleKey = beforeInspection ? std::optional<QString>(QStringLiteral("photosBeforeDefectInspection"))
                                     : std::nullopt,
        .photoType = beforeInspection ? std::optional<QString>(QStringLiteral("pre_defect_inspection"))
                                      : std::nullopt,
        .addAtBottom = beforeInspection,
    };

    auto *scroll = new QScrollArea(m_pages);
    scroll->setObjectName(QStringLiteral("photoGroupScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    setSurfaceRole(content, SurfaceRole::Page);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(kPhotoGroupPadding, kPhotoGroupPadding, kPhotoGroupPadding, kPhotoGroupPadding);
    m_section = new PhotoGroupSection(std::move(options), m_core, m_documents, m_navigator, content);
    contentLayout->addWidget(m_section);
    contentLayout->addStretch();
    scroll->setWidget(content);
    m_pages->addContent(scroll);
    m_pages->showContent(scroll);

    // Without a document the bar is left out, even for a general group.
    if (kind == PhotoOwnerType::General && m_document) {
        m_navBar = new DocumentBlockNavBarLoader(m_group.documentId, DocumentBlock::Photos, m_group.fromPreview,
                                                 m_documents.documentRepositoryProvider.read(), m_navigator, this);
        // The cast relies on the constructor having installed a QVBoxLayout. The bar is added
        // after m_pages without stretch, which keeps it at the bottom.
        static_cast<QVBoxLayout *>(layout())->addWidget(m_navBar);
    }
}

void PhotoGroupScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // m_document is still empty before the read ends, which gives the same provisional title as
    // the constructor.
    if (event->type() == QEvent::LanguageChange)
        m_appBar->setTitle(AppLocalizations::text(titleKey(m_group, m_document)));
}

} // namespace kelmor
