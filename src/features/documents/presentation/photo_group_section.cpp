/*
 * Lists the photographs of a document, defect or stage, adds new ones from files and, where
 * wanted, edits the group's comment. Loading, adding and comment writing run as detached
 * coroutines that carry copied ids and service pointers and reach the section through a QPointer,
 * so they can outlive it. Adding and the Save button mark the section busy until they end, while
 * automatic comment saves do not. Comment writes go through takeCommentChange, which compares the
 * field with the text last requested, and commentSaveEnded settles the outcome. Leaving the router
 * or destroying the section flushes the last typing once.
 */
#include "features/documents/presentation/photo_group_section.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/routing/router_leave.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/menu_title.h"
#include "core/widgets/transient_message_bar.h"
#include "features/documents/application/photo_picker_service.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/photo_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/photo_argument_error.h"
#include "features/documents/presentation/document_block_edit_screen.h"
#include "features/documents/presentation/document_screen_load.h"
#include "features/documents/presentation/photo_picture.h"
#include "features/documents/presentation/photo_tile.h"
#include "features/documents/presentation/photo_tile_grid.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kelmor {

namespace {

const QString kPhotoGroupSectionScreen = QStringLiteral("photos");
constexpr int kPhotoGap = 12;
constexpr int kEmptyHeight = 180;

QString defaultTitleKey(PhotoOwnerType kind)
{
    switch (kind) {
    case PhotoOwnerType::Defect:
        return QStringLiteral("defectPhotos");
    case PhotoOwnerType::InspectionStage:
        return QStringLiteral("stagePhotos");
    case PhotoOwnerType::General:
        break;
    }
    return QStringLiteral("photos");
}

// An id of spaces only counts as missing, like no id at all.
bool blank(const std::optional<QString> &id)
{
    return !id || id->trimmed().isEmpty();
}

// What one section needs to read and write, copied before the first await so that the
// work can go on when the section is gone.
struct SectionWork {
    QString documentId;
    PhotoOwnerType kind = PhotoOwnerType::General;
    std::optional<QString> defectId;
    std::optional<QString> stageId;
    std::optional<QString> photoType;
    // Plain pointers: the two services must outlive the work, whereas the section need not.
    PhotoRepository *photos = nullptr;
    ErrorReporting *reporting = nullptr;
};

// The ids are asked of the section and not read from its options, because setOwnerIds and
// adoptOwnerId change them after construction. Only the id that fits the owner kind is taken, so a
// defect's work never carries a stage id.
SectionWork workOf(PhotoGroupSection *section, CoreProviders &core, DocumentProviders &documents)
{
    const PhotoGroupSectionOptions &options = section->options();
    return {options.documentId,
            options.ownerKind,
            options.ownerKind == PhotoOwnerType::Defect ? section->defectId() : std::nullopt,
            options.ownerKind == PhotoOwnerType::InspectionStage ? section->stageId() : std::nullopt,
            options.photoType,
            &documents.photoRepositoryProvider.read(),
            &core.errorReportingProvider.read()};
}

// A general group has no owner besides the document, so nothing can be missing for it.
bool ownerMissing(const SectionWork &work)
{
    return (work.kind == PhotoOwnerType::Defect && blank(work.defectId)) ||
           (work.kind == PhotoOwnerType::InspectionStage && blank(work.stageId));
}

QCoro::Task<QList<DocumentPhoto>> loadPhotos(SectionWork work)
{
    // A defect or stage that is not saved has no photographs to read.
    if (ownerMissing(work))
        co_return QList<DocumentPhoto>{};
    auto read = work.photos->list(work.documentId, work.defectId, work.stageId);
    QList<DocumentPhoto> photos = co_await std::move(read);
    co_return photos;
}

// A failed read (journalled) or a missing document leaves the comment unread: the field
// then never takes typing that a save would write over the stored text.
QCoro::Task<> loadNote(QPointer<PhotoGroupSection> section, DocumentRepository *documents, ErrorReporting *reporting,
                       QString documentId)
{
    // The error key is tested before the value is looked at. After a read without error the value
    // can still be empty, which means that no such document exists.
    auto reading = loadForDocumentScreen(documents->byId(documentId), reporting, kPhotoGroupSectionScreen);
    const DocumentScreenLoad<std::optional<DocumentRecord>> load = co_await std::move(reading);
    if (!section)
        co_return;
    if (!load.errorKey.isEmpty())
        section->showNoteUnread(load.errorKey);
    else if (!*load.value)
        section->showNoteUnread(QStringLiteral("recordNotFound"));
    else
        section->showNote((*load.value)->generalPhotoComment.value_or(QString()));
}

// Answers the work with the owner's id when photographs may be added: the owner has an
// id, or the save-first action gave it one; none otherwise.
QCoro::Task<std::optional<SectionWork>> ensureOwnerId(QPointer<PhotoGroupSection> section, SectionWork work,
                                                      SaveOwnerFirst saveFirst)
{
    // Nothing to save first: the work goes back unchanged and the section is not touched.
    if (!ownerMissing(work))
        co_return work;
    // With no way to create the owner there is nothing to attach a photograph to, so the user gets
    // a message and the run ends.
    if (!saveFirst) {
        if (section)
            section->showMessageKey(QStringLiteral("saveError"));
        co_return std::nullopt;
    }
    std::optional<QString> id;
    std::optional<QString> error;
    try {
        auto save = saveFirst();
        id = co_await std::move(save);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (error) {
        const QString key = work.reporting->reportSaveError(*error, std::nullopt, QStringLiteral("save_owner"),
                                                            QStringLiteral("saveError"), kPhotoGroupSectionScreen);
        if (section)
            section->showMessageKey(key);
        co_return std::nullopt;
    }
    // An action that ends without an error and without an id stops the adding, and no message is
    // shown here.
    if (blank(id))
        co_return std::nullopt;
    // Work with a missing owner is either a defect's or a stage's, so the other branch is the
    // stage.
    if (work.kind == PhotoOwnerType::Defect)
        work.defectId = *id;
    else
        work.stageId = *id;
    // The id goes to the work, for the files about to be added, and to the section, for later
    // reloads, viewer routes and further adding.
    if (section)
        section->adoptOwnerId(*id);
    co_return work;
}

// Picks files and adds them one after another in the order picked. A failure ends the
// run; what was added before it stays. Every prepared copy goes back to the picker,
// stored or not. Files the picker refused as too large are left out and named by one
// message once the others are stored.
QCoro::Task<> addFromGallery(QPointer<PhotoGroupSection> section, SectionWork work, SaveOwnerFirst saveFirst,
                             PhotoPickerService *picker)
{
    // Runs before the first await and so still within the call from chooseFromGallery, which makes
    // a second request see the busy flag. From here on, each way out has to free the section if it
    // still exists.
    section->setBusy(true);
    auto ensure = ensureOwnerId(section, std::move(work), std::move(saveFirst));
    const std::optional<SectionWork> owner = co_await std::move(ensure);
    // A section that was closed while the owner was being saved ends the run before the picker
    // opens.
    if (!owner || !section) {
        if (section)
            section->setBusy(false);
        co_return;
    }
    // Declared outside the try block because the part after it needs to know what was picked and
    // what was refused.
    QStringList files;
    QStringList tooLarge;
    std::optional<QString> failureKey;
    try {
        auto pick = picker->chooseFromGallery();
        PhotoPickerService::Picked picked = co_await std::move(pick);
        files = std::move(picked.paths);
        tooLarge = std::move(picked.tooLarge);
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString file = files.at(i);
            try {
                auto add = owner->photos->addFromPath(owner->documentId, file, owner->defectId, owner->stageId,
                                                      owner->photoType);
                co_await std::move(add);
            } catch (...) {
                // Gives back the failed copy and those not reached yet; the earlier ones were
                // given back in their own turn. With four files and a failure on the third, `i` is
                // 2: files 0 and 1 are stored and already discarded, and this loop discards 2 and
                // 3.
                for (qsizetype rest = i; rest < files.size(); ++rest)
                    picker->discardPrepared(files.at(rest));
                // Passed on to the outer handlers, which tell a missing file from other errors.
                throw;
            }
            picker->discardPrepared(file);
        }
    } catch (const PhotoArgumentError &) {
        // The chosen file went away before it was copied: the user's doing, not a fault.
        failureKey = QStringLiteral("photoFileMissing");
    } catch (...) {
        // Also reached when the picker itself throws, before there are files to add.
        failureKey = owner->reporting->reportSaveError(errorText(std::current_exception()), std::nullopt,
                                                       QStringLiteral("add_photo"),
                                                       QStringLiteral("galleryPermissionDenied"), kPhotoGroupSectionScreen);
    }
    // The files are stored by now; without a section there is just no list to refresh and nobody
    // to tell.
    if (!section)
        co_return;
    if (failureKey) {
        section->showMessageKey(*failureKey);
    } else {
        // The list is empty when the picker answered with no usable file, and then there is
        // nothing new to read.
        if (!files.isEmpty())
            section->reload();
        // The user's own file, refused by its size: said, not journalled.
        if (!tooLarge.isEmpty())
            TransientMessageBar::showMessage(section, tooLargePictureText());
    }
    section->setBusy(false);
}

// Writes the comment when `text` is given. `confirmed` is the Save button's run: it ends
// with "Saved" and the list read again, and frees the section. Without `reporting` (a
// section that goes with the application, whose services may be gone when the write
// ends) a failure is only logged.
QCoro::Task<> saveNote(QPointer<PhotoGroupSection> section, DocumentRepository *documents, ErrorReporting *reporting,
                       QString documentId, std::optional<QString> text, bool confirmed)
{
    std::optional<QString> error;
    // No text means that the field holds nothing new. A confirmed run still goes on to say
    // "Saved", so that the button always gets an answer.
    if (text) {
        try {
            auto save = documents->autosave(documentId, ColumnMap{{QStringLiteral("general_photo_comment"), *text}});
            co_await std::move(save);
        } catch (...) {
            error = errorText(std::current_exception());
        }
        // Balances the count raised in takeCommentChange, so it must follow each write that had a
        // text, failed ones included.
        if (section)
            section->commentSaveEnded(*text, !error);
    }
    // Automatic saves are silent only when they succeed; their failures are reported and shown
    // just like those of the Save button.
    if (error && reporting) {
        const QString key = reporting->reportSaveError(*error, std::nullopt, QStringLiteral("save_comment"),
                                                       QStringLiteral("photoSaveError"), kPhotoGroupSectionScreen);
        if (section)
            section->showMessageKey(key);
    } else if (error) {
        qWarning().noquote() << "Photo group comment not saved:" << *error;
    } else if (confirmed && section) {
        section->showMessageKey(QStringLiteral("saved"));
        section->reload();
    }
    // Stands after all branches, so a failed confirmed save frees the section too. An automatic
    // save never set the busy state and must not clear one that belongs to an add under way.
    if (confirmed && section)
        section->setBusy(false);
}

} // namespace

// The owner ids are copied from m_options because `options` has been moved from by then. This
// needs m_options to be declared before both ids in the class.
PhotoGroupSection::PhotoGroupSection(PhotoGroupSectionOptions options, CoreProviders &core,
                                     DocumentProviders &documents, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_core(core), m_documents(documents), m_navigator(navigator),
      m_defectId(m_options.defectId), m_stageId(m_options.stageId)
{
    setObjectName(QStringLiteral("PhotoGroupSection"));

    m_pages = new LoadStatePages(this);
    // Every load that ends counts, also one whose answer came too late to show.
    m_read.setDroppedHandler([this] { ++m_loadCount; });

    auto *content = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The count label always exists, and showHeader decides its place: at the end of the header
    // row, or on a line of its own under the add button's usual position.
    m_count = new QLabel(content);
    m_count->setObjectName(QStringLiteral("photoCount"));
    if (m_options.showHeader) {
        const ColorScheme &scheme = shownTheme(this).scheme;
        auto *icon = new QLabel(content);
        icon->setPixmap(DocumentIcons::photoLibrary().pixmap(24, scheme.primary));
        m_title = new QLabel(content);
        m_title->setObjectName(QStringLiteral("photoGroupTitle"));
        m_title->setWordWrap(true);
        setTextStyle(m_title, TextStyle::TitleMedium);
        setTextStyle(m_count, TextStyle::BodyMediumMuted);
        auto *header = new QHBoxLayout;
        header->setSpacing(8);
        header->addWidget(icon);
        header->addWidget(m_title, 1);
        header->addWidget(m_count);
        layout->addLayout(header);
        layout->addSpacing(kPhotoGap);
    }

    // Built here whatever its place, since retranslate and updateBusy use its button and progress
    // bar without a null check. The layout takes it at exactly one of the two spots below.
    QWidget *add = addBlock();
    if (!m_options.addAtBottom) {
        layout->addWidget(add);
        layout->addSpacing(kPhotoGap);
    }
    if (!m_options.showHeader) {
        setTextStyle(m_count, TextStyle::BodyMedium);
        layout->addWidget(m_count);
    }
    // Without a comment the field, message, timer and Save button all stay null, which is why the
    // methods that use them test for that.
    if (showsComment()) {
        layout->addSpacing(kPhotoGap);
        m_comment = new LabeledTextField(
            AppLocalizations::text(QStringLiteral("photoGroupComment")), 3,
            KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Sentence, TextInputAction::Done, true), content);
        m_comment->setObjectName(QStringLiteral("photoGroupComment"));
        // Typing starts once the stored text is in the field.
        m_comment->plainTextEdit()->setReadOnly(true);
        layout->addWidget(m_comment);
        m_commentMessage = new QLabel(content);
        m_commentMessage->setObjectName(QStringLiteral("photoGroupCommentMessage"));
        m_commentMessage->setWordWrap(true);
        setTextStyle(m_commentMessage, TextStyle::BodySmallError);
        m_commentMessage->hide();
        layout->addWidget(m_commentMessage);
        m_commentTimer = new QTimer(this);
        // Single shot and restarted by each edit, so a write starts only after the typing has
        // paused for the whole interval.
        m_commentTimer->setSingleShot(true);
        m_commentTimer->setInterval(DocumentBlockEditScreen::kAutosaveDelayMs);
        connect(m_commentTimer, &QTimer::timeout, this, &PhotoGroupSection::saveCommentQuietly);
        connect(m_comment, &LabeledTextField::textEdited, this, [this] {
            // Nothing is written over a comment that has not been read yet.
            if (m_commentLoaded && !m_commentFlushed)
                m_commentTimer->start();
        });
        layout->addSpacing(8);
        m_saveComment = new QPushButton(content);
        m_saveComment->setObjectName(QStringLiteral("saveComment"));
        setButtonKind(m_saveComment, ButtonKind::Text);
        activateOnReturn(m_saveComment);
        connect(m_saveComment, &QPushButton::clicked, this, &PhotoGroupSection::saveComment);
        layout->addWidget(m_saveComment, 0, Qt::AlignRight);
    }
    if (m_options.addAtBottom) {
        layout->addSpacing(36);
        layout->addWidget(add);
    }
    layout->addSpacing(kPhotoGap);

    // This label and the grid share one place; rebuildList shows one and hides the other.
    m_empty = new QLabel(content);
    m_empty->setObjectName(QStringLiteral("noPhotosAdded"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setFixedHeight(kEmptyHeight);
    setTextStyle(m_empty, TextStyle::BodyMediumMuted);
    layout->addWidget(m_empty);
    m_grid = new PhotoTileGrid(content);
    layout->addWidget(m_grid);
    m_pages->addContent(content);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pages);

    // All widgets exist from here on. updateBusy hides the progress bar and keeps the comment's
    // Save button disabled until the stored text has been read.
    retranslate();
    updateBusy();
    reload();
    if (showsComment() && !m_commentLoaded) {
        runDetached(loadNote(this, &m_documents.documentRepositoryProvider.read(),
                             &m_core.errorReportingProvider.read(), m_options.documentId));
        // On this way out the section still exists and the services are in use, so a failed write
        // can be reported and shown.
        onLeavingRouter(this, [this] { flushComment(true); });
    }
}

PhotoGroupSection::~PhotoGroupSection()
{
    // Only reached without leaving the router when the whole window goes, or outside one.
    flushComment(false);
}

// The block has no parent until the constructor puts it into the content layout.
QWidget *PhotoGroupSection::addBlock()
{
    auto *block = new QWidget;
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kPhotoGap);
    m_addButton = new QPushButton(block);
    m_addButton->setObjectName(QStringLiteral("addPhoto"));
    setButtonKind(m_addButton, ButtonKind::Filled);
    activateOnReturn(m_addButton);
    connect(m_addButton, &QPushButton::clicked, this, &PhotoGroupSection::openAddSheet);
    layout->addWidget(m_addButton, 0, Qt::AlignHCenter);
    m_progress = new QProgressBar(block);
    m_progress->setObjectName(QStringLiteral("photoGroupProgress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    layout->addWidget(m_progress);
    return block;
}

// Built from the current ids, so that the viewer routes fit an owner that was saved after the
// section was created.
PhotoGroupRef PhotoGroupSection::groupRef() const
{
    return {m_options.documentId, m_options.ownerKind == PhotoOwnerType::Defect ? m_defectId : std::nullopt,
            m_options.ownerKind == PhotoOwnerType::InspectionStage ? m_stageId : std::nullopt,
            m_options.fromPreview};
}

// An explicit option wins. Otherwise only a general group without ids has the comment, as the text
// is stored on the document and not per defect or stage.
bool PhotoGroupSection::showsComment() const
{
    if (m_options.showComment)
        return *m_options.showComment;
    return m_options.ownerKind == PhotoOwnerType::General && !m_options.defectId && !m_options.stageId;
}

QString PhotoGroupSection::titleKey() const
{
    return m_options.titleKey.value_or(defaultTitleKey(m_options.ownerKind));
}

const QList<PhotoTile *> &PhotoGroupSection::tiles() const
{
    return m_grid->tiles();
}

// Unchanged ids return at once, so a caller may pass them repeatedly without causing new reads.
void PhotoGroupSection::setOwnerIds(std::optional<QString> defectId, std::optional<QString> stageId)
{
    if (defectId == m_defectId && stageId == m_stageId)
        return;
    m_defectId = std::move(defectId);
    m_stageId = std::move(stageId);
    reload();
}

// Unlike setOwnerIds this does not reload, because addFromGallery does so after storing the files.
// A later setOwnerIds with the same id then finds no difference. A general group ignores the id.
void PhotoGroupSection::adoptOwnerId(const QString &id)
{
    if (m_options.ownerKind == PhotoOwnerType::Defect)
        m_defectId = id;
    else if (m_options.ownerKind == PhotoOwnerType::InspectionStage)
        m_stageId = id;
}

// The ids are copied at the moment of the call, so a change of owner needs a new reload to have an
// effect.
void PhotoGroupSection::reload()
{
    // An older load that ends late, or a failed one, keeps what is shown.
    m_read.start<QList<DocumentPhoto>>(
        this, loadPhotos(workOf(this, m_core, m_documents)),
        [this](QList<DocumentPhoto> photos) { showList(std::move(photos)); },
        [this](std::exception_ptr error) {
            qWarning().noquote() << "Photo group not read:" << errorText(error);
            showList(std::nullopt);
        });
}

// Afterwards m_photos always has a value, which rebuildList relies on. A failed read passes
// nothing: it keeps the list already shown, or gives an empty one if it was the first, so the
// section never stays on the loading page.
void PhotoGroupSection::showList(std::optional<QList<DocumentPhoto>> photos)
{
    ++m_loadCount;
    if (photos)
        m_photos = std::move(photos);
    else if (!m_photos)
        m_photos = QList<DocumentPhoto>{};
    rebuildList();
}

// Requires m_photos to be set. All tiles are made anew from the list instead of being compared
// with the old ones.
void PhotoGroupSection::rebuildList()
{
    const qsizetype count = m_photos->size();
    // The translated text carries a {count} marker, so each language can put the number where it
    // belongs.
    m_count->setText(AppLocalizations::text(QStringLiteral("photoCount")).replace(QStringLiteral("{count}"),
                                                                                 QString::number(count)));
    m_empty->setVisible(count == 0);
    m_grid->setVisible(count > 0);
    QList<PhotoTile *> tiles;
    // as_const keeps the loop from detaching the implicitly shared list, which would copy it.
    for (const DocumentPhoto &photo : std::as_const(*m_photos)) {
        auto *tile = new PhotoTile(photo);
        // The route is fixed when the tile is built and copied into the lambda, as `photo` does
        // not outlive the loop.
        const QString route = groupRef().viewerRoute(photo.id);
        connect(tile, &PhotoTile::clicked, this, [this, route] { m_navigator.push(route); });
        tiles.append(tile);
    }
    m_grid->setTiles(std::move(tiles));
    m_pages->showContent();
}

void PhotoGroupSection::showNote(const QString &text)
{
    m_commentLoaded = true;
    // Both comparison values are trimmed, like the field's text in takeCommentChange. A stored "
    // roof " is kept here as "roof" and the untouched field also trims to "roof", so showing the
    // note does not cause a write.
    m_storedComment = text.trimmed();
    m_requestedComment = m_storedComment;
    if (m_comment) {
        m_comment->setText(text);
        // The constructor locked the field; typing is possible only now that there is a stored
        // text to compare with.
        m_comment->plainTextEdit()->setReadOnly(false);
    }
    updateBusy();
}

// m_commentLoaded stays false, so the field remains read-only, its Save button disabled and
// takeCommentChange without an answer. The key is kept so that retranslate can show the message in
// a new language.
void PhotoGroupSection::showNoteUnread(const QString &messageKey)
{
    m_commentMessageKey = messageKey;
    if (!m_commentMessage)
        return;
    m_commentMessage->setText(AppLocalizations::text(messageKey));
    m_commentMessage->show();
}

// Tells of a save that waits for the typing to pause, not of a write already running.
bool PhotoGroupSection::isCommentSavePending() const
{
    return m_commentTimer && m_commentTimer->isActive();
}

// Answers the text to write, or none when nothing has changed. A text that is answered counts at
// once as requested, so the caller must start its write and see that commentSaveEnded follows;
// otherwise the text would be taken for stored.
std::optional<QString> PhotoGroupSection::takeCommentChange()
{
    // Stopped before the checks, because this call already covers the edits the timer was waiting
    // to save.
    if (m_commentTimer)
        m_commentTimer->stop();
    if (!m_comment || !m_commentLoaded)
        return std::nullopt;
    // Say "A" is stored and a write of "B" is running, so the requested text is "B". If the user
    // goes back to "A", it differs from "B" and is written again; a comparison with the stored "A"
    // would skip it and leave "B" in the database.
    const QString trimmed = m_comment->text().trimmed();
    // Compared against what the saves under way will leave: a text changed back while one
    // of them runs is written again.
    if (trimmed == m_requestedComment)
        return std::nullopt;
    m_requestedComment = trimmed;
    ++m_commentSaves;
    // Stored as empty text, never as no value.
    return trimmed.isNull() ? QStringLiteral("") : trimmed;
}

// After a failure the requested text falls back to the stored one. If "A" is stored and writing
// "B" fails, the field's "B" differs from "A" again, and the next check offers it once more.
void PhotoGroupSection::commentSaveEnded(const QString &text, bool saved)
{
    --m_commentSaves;
    if (saved)
        m_storedComment = text;
    else
        m_requestedComment = m_storedComment; // the next save tries again
}

// Serves the timer and the start of an add. It neither sets the busy state nor says "Saved".
void PhotoGroupSection::saveCommentQuietly()
{
    if (const std::optional<QString> text = takeCommentChange())
        runDetached(saveNote(this, &m_documents.documentRepositoryProvider.read(),
                             &m_core.errorReportingProvider.read(), m_options.documentId, text, false));
}

// Returns the running write instead of detaching it, so that the caller can wait for its end. With
// no change, or after the flush, the base class answers.
QCoro::Task<> PhotoGroupSection::saveBeforeClose()
{
    if (!m_commentFlushed) {
        if (std::optional<QString> text = takeCommentChange())
            return saveNote(this, &m_documents.documentRepositoryProvider.read(), &m_core.errorReportingProvider.read(),
                            m_options.documentId, std::move(text), false);
    }
    return UnsavedWork::saveBeforeClose();
}

// Works once: after leaving the router, the call from the destructor does nothing. With `report`
// false the coroutine gets neither the section, which is being destroyed, nor the error reporting.
void PhotoGroupSection::flushComment(bool report)
{
    if (m_commentFlushed)
        return;
    // Set before the write starts; it also stops later edits from starting the timer again.
    m_commentFlushed = true;
    // Started at once, so that the write is queued before the next screen reads.
    if (const std::optional<QString> text = takeCommentChange())
        runDetached(saveNote(report ? this : nullptr, &m_documents.documentRepositoryProvider.read(),
                             report ? &m_core.errorReportingProvider.read() : nullptr, m_options.documentId, text,
                             false));
}

void PhotoGroupSection::openAddSheet()
{
    if (m_busy)
        return;
    auto *sheet = new QMenu(this);
    sheet->setObjectName(QStringLiteral("addPhotoSheet"));
    // The menu is shown without blocking and deletes itself when it closes, so a new one is built
    // for each click.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setTitle(AppLocalizations::text(QStringLiteral("addPhoto")));
    const ColorScheme &scheme = shownTheme(this).scheme;
    QAction *title = addMenuTitle(sheet, AppLocalizations::text(QStringLiteral("addPhoto")));
    title->setObjectName(QStringLiteral("addPhotoTitle"));
    QAction *files = sheet->addAction(DocumentIcons::photoLibrary().icon(24, scheme.onSurface),
                                      AppLocalizations::text(QStringLiteral("chooseFiles")));
    files->setObjectName(QStringLiteral("chooseFiles"));
    // Has no handler of its own, as choosing an entry closes the menu anyway.
    QAction *cancel = sheet->addAction(DocumentIcons::close().icon(24, scheme.onSurface),
                                       AppLocalizations::text(QStringLiteral("cancel")));
    cancel->setObjectName(QStringLiteral("cancelAddPhoto"));
    // Queued: the sheet closes first, and a file dialog opened from a menu's signal
    // would run inside the menu's own loop.
    connect(files, &QAction::triggered, this, &PhotoGroupSection::chooseFromGallery, Qt::QueuedConnection);
    m_sheet = sheet;
    sheet->setActiveAction(files);
    // Opens with its top left corner at the bottom left corner of the add button.
    sheet->popup(m_addButton->mapToGlobal(QPoint(0, m_addButton->height())));
}

void PhotoGroupSection::chooseFromGallery()
{
    // Checked again although openAddSheet did so, because the call is queued and the section can
    // have become busy in between.
    if (m_busy)
        return;
    // Adding touches the document: the comment typed so far is stored first.
    saveCommentQuietly();
    runDetached(addFromGallery(this, workOf(this, m_core, m_documents), m_options.saveOwnerFirst,
                               &m_documents.photoPickerServiceProvider.read()));
}

void PhotoGroupSection::saveComment()
{
    if (!m_comment || m_busy)
        return;
    // Set before the write starts. saveNote clears it at its end because `confirmed` is true, also
    // when there was no change to write.
    setBusy(true);
    runDetached(saveNote(this, &m_documents.documentRepositoryProvider.read(), &m_core.errorReportingProvider.read(),
                         m_options.documentId, takeCommentChange(), true));
}

// The widgets are updated each time, but the signal is sent only on a real change and last, so
// listeners find the new state already in place.
void PhotoGroupSection::setBusy(bool busy)
{
    const bool changed = m_busy != busy;
    m_busy = busy;
    updateBusy();
    if (changed)
        Q_EMIT busyChanged(busy);
}

// The add button and progress bar always exist, the comment widgets do not. Saving the comment
// also needs its stored text to have been read, so the end of a busy spell alone does not enable
// that button.
void PhotoGroupSection::updateBusy()
{
    m_addButton->setEnabled(!m_busy);
    m_progress->setVisible(m_busy);
    if (m_comment)
        m_comment->setEnabled(!m_busy);
    if (m_saveComment)
        m_saveComment->setEnabled(!m_busy && m_commentLoaded);
}

void PhotoGroupSection::showMessageKey(const QString &key)
{
    TransientMessageBar::showMessage(this, AppLocalizations::text(key));
}

void PhotoGroupSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Runs at the end of the constructor and on each language change. The title, comment field and
// Save button are checked because the options may have left them out.
void PhotoGroupSection::retranslate()
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    if (m_title)
        m_title->setText(AppLocalizations::text(titleKey()));
    m_addButton->setText(AppLocalizations::text(QStringLiteral("addPhoto")));
    m_addButton->setIcon(DocumentIcons::addPhoto().icon(20, scheme.onPrimary));
    if (m_comment)
        m_comment->setLabel(AppLocalizations::text(QStringLiteral("photoGroupComment")));
    if (m_commentMessage && !m_commentMessageKey.isEmpty())
        m_commentMessage->setText(AppLocalizations::text(m_commentMessageKey));
    if (m_saveComment) {
        m_saveComment->setText(AppLocalizations::text(QStringLiteral("save")));
        m_saveComment->setIcon(DocumentIcons::save().icon(20, scheme.primary));
    }
    m_empty->setText(AppLocalizations::text(QStringLiteral("noPhotosAdded")));
    // Before the first list there is no number to show; rebuildList writes the text then.
    if (m_photos)
        m_count->setText(AppLocalizations::text(QStringLiteral("photoCount"))
                             .replace(QStringLiteral("{count}"), QString::number(m_photos->size())));
}

} // namespace kelmor
