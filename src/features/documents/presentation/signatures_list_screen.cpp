/*
 * Shows a document's signature slots as cards and keeps them in step with the repository. reload()
 * starts a detached load that lets the repository complete the slots and passes the resulting rows
 * to showSignatures, which builds a new set of cards. Deleting follows the same loop: the
 * question, the removal, then another reload, so the cards are not edited by hand. Both tasks hold
 * the screen through a QPointer and drop their result if it is gone.
 */
#include "features/documents/presentation/signatures_list_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/navigator.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/delete_question.h"
#include "core/widgets/kelmor_app_bar.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/signature_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/document_child_routes.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/domain/signature_party.h"
#include "features/documents/presentation/widgets/document_child_list.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/document_review_save_bar.h"
#include "features/documents/presentation/widgets/list_card_icons.h"

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// The document's slots with the default pair completed. A failure propagates: the
// screen keeps its progress ring.
QCoro::Task<> loadSignatures(QPointer<SignaturesListScreen> screen, DocumentRepository *documents,
                             SignatureRepository *signatures, QString documentId)
{
    // Runs in two steps, because the document's type and people decide how its slots are
    // completed.
    auto read = documents->byId(documentId);
    const std::optional<DocumentRecord> document = co_await std::move(read);
    QList<Signature> rows;
    // Work orders have their own completion call, which takes no defaults from here. Any other
    // type goes to the other branch, and so does a document that was not found.
    if (document && document->documentType == DocumentType::WorkOrder) {
        auto ensure = signatures->ensureWorkOrderSignatures(documentId);
        rows = co_await std::move(ensure);
    } else {
        // Without a document there are no people to prefill from, so the slots are completed with
        // empty defaults.
        const SignatureDefaults defaults = document ? employeeSignatureDefaults(*document) : SignatureDefaults{};
        auto ensure = signatures->ensureDefaultSignatures(documentId, defaults);
        rows = co_await std::move(ensure);
    }
    // The screen may have been closed during the awaits; the slots completed in the repository
    // stay, and just the display is skipped.
    if (screen)
        screen->showSignatures(rows);
}

QCoro::Task<> removeSignature(QPointer<SignaturesListScreen> screen, SignatureRepository *signatures,
                              QString documentId, QString signatureId)
{
    // If the removal throws, the reload below is not reached and the cards stay as they were.
    auto removal = signatures->remove(documentId, signatureId);
    co_await std::move(removal);
    if (screen)
        screen->reload();
}

} // namespace

// documentId is moved into m_documentId, so the routes and the save bar below are built from the
// member.
SignaturesListScreen::SignaturesListScreen(QString documentId, bool fromPreview, DocumentProviders &documents,
                                           Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_documentId(std::move(documentId)), m_fromPreview(fromPreview), m_documents(documents),
      m_navigator(navigator)
{
    setObjectName(QStringLiteral("SignaturesListScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    m_appBar = new KelmorAppBar(navigator,
                                {AppLocalizations::text(QStringLiteral("blockSignatures")),
                                 documentOverviewRoute(m_documentId, m_fromPreview), {}, true, true},
                                this);
    m_list = new DocumentChildList(AppLocalizations::text(QStringLiteral("addSignature")),
                                   AppLocalizations::text(QStringLiteral("noSignatures")),
                                   [this] {
                                       // Uses "new" where the route of an existing slot has its
                                       // id, and carries m_fromPreview along as the other routes
                                       // here do.
                                       m_navigator.go(documentChildRoute(
                                           m_documentId, {QStringLiteral("signatures"), QStringLiteral("new")},
                                           m_fromPreview));
                                   },
                                   this);
    m_saveBar = new DocumentReviewSaveBar(m_documentId, documents.documentRepositoryProvider.read(), navigator, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_saveBar);
    // Comes last because the load ends in showSignatures, which writes to m_list; the list has to
    // exist before a load can start.
    reload();
}

bool SignaturesListScreen::isLoaded() const
{
    // Becomes true through the list once it has been given its cards, so it is false while the
    // first load is running.
    return m_list->hasList();
}

QList<AppListCard *> SignaturesListScreen::cards() const
{
    QList<AppListCard *> cards;
    // The cast relies on showSignatures, which puts nothing but AppListCard objects into the list.
    // Another kind of card there would make it invalid.
    for (QWidget *card : m_list->cards())
        cards.append(static_cast<AppListCard *>(card));
    return cards;
}

void SignaturesListScreen::reload()
{
    // Returns before anything is read. The document id is copied into the task, and the
    // repositories are passed as pointers that must outlive it.
    runDetached(loadSignatures(this, &m_documents.documentRepositoryProvider.read(),
                               &m_documents.signatureRepositoryProvider.read(), m_documentId));
}

void SignaturesListScreen::showSignatures(const QList<Signature> &signatures)
{
    // Translation and colours are fetched once per load and shared by the cards built in the loop.
    const Translate translate = appTranslate();
    const AppColors colors = AppColors::of(this);
    const QColor iconColor = shownTheme(this).scheme.onSurfaceVariant;
    QList<QWidget *> cards;
    for (const Signature &slot : signatures) {
        // A slot counts as signed when it has a signing time; this one flag picks the colour, the
        // icon fill and the "signed" property of the card.
        const bool signed_ = slot.signedAt.has_value();
        const QString side = signaturePartyLabel(translate, slot.signatureType);
        const QString position = slot.personPosition.value_or(QString());
        auto *remove = new QToolButton;
        remove->setObjectName(QStringLiteral("deleteSignature"));
        remove->setAutoRaise(true);
        remove->setIconSize(QSize(22, 22));
        remove->setFixedSize(40, 40);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setFocusPolicy(Qt::StrongFocus);
        remove->setIcon(DocumentIcons::deleteOutline().icon(22, iconColor));
        remove->setToolTip(AppLocalizations::text(QStringLiteral("delete")));
        // The button shows an icon without text, so the tooltip doubles as the name that assistive
        // tools read.
        remove->setAccessibleName(remove->toolTip());
        setButtonKind(remove, ButtonKind::Icon);
        activateOnReturn(remove);
        // Copied by value because the handlers run on a later click, when the list that slot
        // refers to may no longer exist.
        const QString id = slot.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { deleteSignature(id); });
        // The side takes the title's place when no person is named. With a name and a position,
        // the title is the name and the line below reads "side · position"; with neither, both
        // show the side.
        auto *card = new AppListCard({signed_ ? colors.success : colors.neutral, ListCardIcons::pen(),
                                      slot.personName.isEmpty() ? side : slot.personName,
                                      position.isEmpty() ? side : side + QStringLiteral(" · ") + position, remove,
                                      [this, id] {
                                          m_navigator.go(documentChildRoute(
                                              m_documentId, {QStringLiteral("signatures"), id, QStringLiteral("edit")},
                                              m_fromPreview));
                                      },
                                      {}});
        card->setIconFilled(signed_);
        // Dynamic properties tie the card to its slot, so it can be identified without reading its
        // texts.
        card->setProperty("signatureId", id);
        card->setProperty("signed", signed_);
        cards.append(card);
    }
    // Handed over in one call after the loop, so the old cards stay up until the full new set is
    // ready. An empty list is passed on too.
    m_list->setCards(cards);
}

void SignaturesListScreen::deleteSignature(const QString &signatureId)
{
    // Nothing is removed here directly: the work sits in the callback given to the question, and
    // the list changes only through the reload that follows a successful removal.
    askToDeleteRecord(this, [self = QPointer<SignaturesListScreen>(this), signatureId] {
        runDetached(removeSignature(self, &self->m_documents.signatureRepositoryProvider.read(), self->m_documentId,
                                    signatureId));
    });
}

} // namespace kelmor
