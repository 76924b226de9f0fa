/*
 * Shows the defects or the inspection stages of a document as an ordered list of cards that can be
 * added to, edited, moved, deleted or opened at their photographs. The base screen holds the
 * layout, the navigation and the course of a change; each subclass supplies the texts and the
 * repository calls. Rows come in through reload, loadRows and showCards. A move or a confirmed
 * deletion goes through change to moveRow or removeRow, and then the whole list is loaded again.
 * Loads and changes run detached and may outlast the screen, so they check a QPointer before
 * touching it after a wait.
 */
#include "features/documents/presentation/ordered_child_list_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/navigator.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/delete_question.h"
#include "core/widgets/kelmor_app_bar.h"
#include "features/documents/data/defect_repository.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/inspection_stage_repository.h"
#include "features/documents/data/photo_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/document_child_routes.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/widgets/document_block_nav_bar.h"
#include "features/documents/presentation/widgets/document_child_list.h"

#include <QVBoxLayout>

namespace kelmor {

namespace {

// The photo group of one defect or stage of the document.
PhotoGroupRef ownerPhotoGroup(const QString &documentId, PhotoOwnerType owner, const QString &ownerId,
                              bool fromPreview)
{
    // Just one of the two owner ids gets set: the defect's for a defect, the stage's for any other
    // owner type.
    PhotoGroupRef group{documentId, std::nullopt, std::nullopt, fromPreview};
    if (owner == PhotoOwnerType::Defect)
        group.defectId = ownerId;
    else
        group.stageId = ownerId;
    return group;
}

} // namespace

// Does not load the rows itself: loadRows belongs to the subclass, which is not yet constructed
// here, so each subclass calls reload at the end of its own constructor. The providers and the
// navigator are kept by reference and must outlive the screen. The body reads m_kind and
// m_documentId because the parameters have been moved from.
OrderedChildListScreen::OrderedChildListScreen(OrderedChildListKind kind, QString documentId, bool fromPreview,
                                               DocumentProviders &documents, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_kind(std::move(kind)), m_documentId(std::move(documentId)), m_fromPreview(fromPreview),
      m_documents(documents), m_navigator(navigator)
{
    setSurfaceRole(this, SurfaceRole::Page);
    m_appBar = new KelmorAppBar(navigator,
                                {AppLocalizations::text(m_kind.titleKey),
                                 documentOverviewRoute(m_documentId, m_fromPreview), {}, true, true},
                                this);
    m_list = new DocumentChildList(AppLocalizations::text(m_kind.addKey), AppLocalizations::text(m_kind.emptyKey),
                                   [this] {
                                       m_navigator.go(documentChildRoute(
                                           m_documentId, {m_kind.segment, QStringLiteral("new")}, m_fromPreview));
                                   },
                                   this);
    m_navBar = new DocumentBlockNavBarLoader(m_documentId, m_kind.block, m_fromPreview,
                                             documents.documentRepositoryProvider.read(), navigator, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    // The stretch of 1 gives the list all the spare height between the two bars.
    layout->addWidget(m_list, 1);
    layout->addWidget(m_navBar);
}

bool OrderedChildListScreen::isLoaded() const
{
    return m_list->hasList();
}

QList<ChildListCard *> OrderedChildListScreen::cards() const
{
    QList<ChildListCard *> cards;
    // The cast relies on showCards, which accepts only ChildListCard pointers; a widget of another
    // class put into the list would make it invalid.
    for (QWidget *card : m_list->cards())
        cards.append(static_cast<ChildListCard *>(card));
    return cards;
}

void OrderedChildListScreen::showCards(const QList<ChildListCard *> &cards)
{
    // The iterator pair builds a list of base class pointers, since a QList of ChildListCard
    // pointers does not convert to one by itself.
    m_list->setCards({cards.cbegin(), cards.cend()});
}

// Does not clear the list first: the present cards stay until showCards replaces them.
void OrderedChildListScreen::reload()
{
    runDetached(loadRows(this));
}

// The lambdas capture the id by value, because the reference passed in points into a list local to
// loadRows that is gone by the time a card is used. The first two actions are the same edit, which
// for a stage s1 goes to stages/s1/edit under the document. The last two move the row by -1 or +1.
ChildCardActions OrderedChildListScreen::cardActions(const QString &id)
{
    const auto edit = [this, id] {
        m_navigator.go(documentChildRoute(m_documentId, {m_kind.segment, id, QStringLiteral("edit")}, m_fromPreview));
    };
    return {edit,
            edit,
            [this, id] { remove(id); },
            [this, id] { m_navigator.go(ownerPhotoGroup(m_documentId, m_kind.photoOwner, id, m_fromPreview).groupRoute()); },
            [this, id] { move(id, -1); },
            [this, id] { move(id, +1); }};
}

// Does both kinds of change: a delta of 0 means delete, any other value means move by that much.
// The screen must exist when this starts, since the pointer is used before the first wait.
QCoro::Task<> OrderedChildListScreen::change(QPointer<OrderedChildListScreen> self, QString id, int delta)
{
    // A failure is not caught here: runDetached journals it and the list stays as it was.
    if (delta != 0) {
        auto moved = self->moveRow(id, delta);
        co_await std::move(moved);
    } else {
        auto removed = self->removeRow(id);
        co_await std::move(removed);
    }
    // The screen may have been destroyed during the write. Reading everything again, instead of
    // shifting cards, also renews the index, row count and photo count that each card was built
    // with.
    if (self)
        self->reload();
}

void OrderedChildListScreen::move(const QString &id, int delta)
{
    // Without this check a move by 0 would reach change as a deletion.
    if (delta != 0)
        runDetached(change(this, id, delta));
}

// Only asks; the deletion starts in the callback. A kind without a text key, as for stages, gets
// an empty text and no lookup.
void OrderedChildListScreen::remove(const QString &id)
{
    askToDelete(this, AppLocalizations::text(m_kind.deleteTitleKey),
                m_kind.deleteTextKey.isEmpty() ? QString() : AppLocalizations::text(m_kind.deleteTextKey),
                [self = QPointer<OrderedChildListScreen>(this), id] { runDetached(change(self, id, 0)); });
}

// ---------------------------------------------------------------------------------------

DefectsListScreen::DefectsListScreen(QString documentId, bool fromPreview, DocumentProviders &documents,
                                     Navigator &navigator, QWidget *parent)
    : OrderedChildListScreen({DocumentBlock::Defects, QStringLiteral("defects"), PhotoOwnerType::Defect,
                              QStringLiteral("blockDefects"), QStringLiteral("addDefect"), QStringLiteral("noDefects"),
                              QStringLiteral("delete_defect"), QStringLiteral("delete_defect_confirm")},
                             std::move(documentId), fromPreview, documents, navigator, parent)
{
    setObjectName(QStringLiteral("DefectsListScreen"));
    // Here the object is already a DefectsListScreen, so the virtual loadRows resolves to the
    // override below.
    reload();
}

QCoro::Task<> DefectsListScreen::loadRows(QPointer<OrderedChildListScreen> self)
{
    // Taken into locals before the first wait, because the screen, and with it this, may be gone
    // afterwards. The providers are still used for the second read, so they must outlive a running
    // load.
    DocumentProviders &documents = this->documents();
    const QString documentId = this->documentId();
    auto read = documents.defectRepositoryProvider.read().list(documentId);
    const QList<Defect> defects = co_await std::move(read);
    auto counting = documents.photoRepositoryProvider.read().countsByDefect(documentId);
    const QHash<QString, int> counts = co_await std::move(counting);
    // Checked after both reads and before any card is made, so no widgets are created for a screen
    // that no longer exists.
    if (!self)
        co_return;
    QList<ChildListCard *> cards;
    const int count = int(defects.size());
    for (int i = 0; i < count; ++i) {
        const Defect &defect = defects.at(i);
        // A defect without an entry in the counts gets 0. Of three defects, the cards receive
        // index 0, 1 and 2, each with a count of 3.
        cards.append(new DefectCard(defect, i, count, counts.value(defect.id), cardActions(defect.id)));
    }
    self->showCards(cards);
}

QCoro::Task<> DefectsListScreen::moveRow(QString id, int delta)
{
    // The step is passed on as it is; the ends of the list are not checked here.
    return documents().defectRepositoryProvider.read().move(documentId(), std::move(id), delta);
}

// The defect goes first and its photographs second, one after the other: if the first removal
// throws, the photographs are left alone. The id is copied into the first call because the second
// needs it too.
QCoro::Task<> DefectsListScreen::removeRow(QString id)
{
    DocumentProviders &documents = this->documents();
    const QString documentId = this->documentId();
    auto removal = documents.defectRepositoryProvider.read().remove(documentId, id);
    co_await std::move(removal);
    auto photos = documents.photoRepositoryProvider.read().deleteForDefect(documentId, id);
    co_await std::move(photos);
}

// ---------------------------------------------------------------------------------------

InspectionStagesListScreen::InspectionStagesListScreen(QString documentId, bool fromPreview,
                                                       DocumentProviders &documents, Navigator &navigator,
                                                       QWidget *parent)
    : OrderedChildListScreen({DocumentBlock::Stages, QStringLiteral("stages"), PhotoOwnerType::InspectionStage,
                              QStringLiteral("blockStages"), QStringLiteral("addStage"), QStringLiteral("noStages"),
                              QStringLiteral("confirmDelete"), QString()},
                             std::move(documentId), fromPreview, documents, navigator, parent)
{
    setObjectName(QStringLiteral("InspectionStagesListScreen"));
    reload();
}

// Follows the same course as the defects' loadRows, with the same rule: after a wait, nothing of
// the screen is used until self has been checked.
QCoro::Task<> InspectionStagesListScreen::loadRows(QPointer<OrderedChildListScreen> self)
{
    DocumentProviders &documents = this->documents();
    const QString documentId = this->documentId();
    auto read = documents.inspectionStageRepositoryProvider.read().list(documentId);
    const QList<InspectionStage> stages = co_await std::move(read);
    auto counting = documents.photoRepositoryProvider.read().countsByStage(documentId);
    const QHash<QString, int> counts = co_await std::move(counting);
    if (!self)
        co_return;
    QList<ChildListCard *> cards;
    const int count = int(stages.size());
    for (int i = 0; i < count; ++i) {
        const InspectionStage &stage = stages.at(i);
        // The photo count is looked up by stage id and is 0 for a stage without an entry.
        cards.append(new StageCard(stage, i, count, counts.value(stage.id), cardActions(stage.id)));
    }
    self->showCards(cards);
}

QCoro::Task<> InspectionStagesListScreen::moveRow(QString id, int delta)
{
    return documents().inspectionStageRepositoryProvider.read().move(documentId(), std::move(id), delta);
}

QCoro::Task<> InspectionStagesListScreen::removeRow(QString id)
{
    // Locals again, so that deleting the photographs does not depend on the screen still being
    // there after the stage is removed.
    DocumentProviders &documents = this->documents();
    const QString documentId = this->documentId();
    auto removal = documents.inspectionStageRepositoryProvider.read().remove(documentId, id);
    co_await std::move(removal);
    auto photos = documents.photoRepositoryProvider.read().deleteForStage(documentId, id);
    co_await std::move(photos);
}

} // namespace kelmor
