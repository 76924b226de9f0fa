/*
 * Shows one photograph, found by its id in its group, and runs the actions on it. reload reads the
 * group and passes the answer to showGroup, which sets m_photo; chip, comment, picture decode and
 * buttons all follow from that. Delete and replace run as detached coroutines that outlive the
 * click that started them: they hold the screen weakly, clear its running flag when they end, and
 * then either go to the group's route or show a message and stay.
 */
#include "features/documents/presentation/photo_viewer_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/delete_question.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/transient_message_bar.h"
#include "core/widgets/wrap_layout.h"
#include "features/documents/application/photo_picker_service.h"
#include "features/documents/data/photo_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/presentation/photo_picture.h"
#include "features/documents/presentation/photo_zoom_view.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QEvent>
#include <QShowEvent>
#include <QFutureWatcher>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// The screen name that both error reports carry.
const QString kPhotoViewerScreen = QStringLiteral("photos");

// Deletes the photograph, then reports back to the screen if it still exists. The parameters are
// taken by value because the coroutine goes on after its caller has returned; repository,
// reporting and navigator are plain pointers and must outlive the run.
QCoro::Task<> removePhoto(QPointer<PhotoViewerScreen> screen, PhotoRepository *photos, ErrorReporting *reporting,
                          Navigator *navigator, PhotoGroupRef group, QString photoId)
{
    std::optional<QString> error;
    try {
        auto remove = photos->remove(group.documentId, photoId);
        co_await std::move(remove);
    } catch (...) {
        // Turned into text here, since the current exception is available only inside the handler.
        error = errorText(std::current_exception());
    }
    // The screen may have been destroyed during the wait. The deletion has then still run, but
    // there is nowhere to show its result, and navigating would pull the user away from another
    // place.
    if (!screen)
        co_return;
    screen->setActionRunning(false);
    if (error) {
        // The report returns the key of the message to show, which is why it comes before the
        // message.
        const QString key = reporting->reportSaveError(*error, std::nullopt, QStringLiteral("delete_photo"),
                                                       QStringLiteral("photoDeleteError"), kPhotoViewerScreen);
        TransientMessageBar::showMessage(screen, AppLocalizations::text(key));
        co_return;
    }
    // The photograph no longer exists, so its screen gives way to the group.
    navigator->go(group.groupRoute());
}

// Lets the user pick a file, puts it in place of the photograph and discards the prepared file. An
// empty pick passes through to the end: nothing is replaced, no message appears and the screen
// stays. The lifetime rules are those of removePhoto.
QCoro::Task<> replacePhoto(QPointer<PhotoViewerScreen> screen, PhotoRepository *photos, PhotoPickerService *picker,
                           ErrorReporting *reporting, Navigator *navigator, PhotoGroupRef group, QString photoId,
                           bool takePhoto)
{
    std::optional<QString> file;
    std::optional<QString> error;
    bool tooLarge = false;
    try {
        auto pick = takePhoto ? picker->takePhoto() : picker->chooseSingleFromGallery();
        // Declared outside the try block and set before the replacement starts, so a failure in
        // replace still leaves the path known for discarding. A pick that throws leaves it empty.
        file = co_await std::move(pick);
        if (file) {
            auto replace = photos->replace(group.documentId, photoId, *file);
            co_await std::move(replace);
        }
    } catch (const ImageTooLargeError &) {
        // This handler has to stand before the general one, which would otherwise catch the error
        // and send it to the journal.
        tooLarge = true;
    } catch (...) {
        error = errorText(std::current_exception());
    }
    // Comes before the screen check so that the prepared file is discarded even when the screen
    // has gone, and after success and failure alike.
    if (file)
        picker->discardPrepared(*file);
    if (!screen)
        co_return;
    screen->setActionRunning(false);
    if (tooLarge) {
        // The user's own file, refused by its size: said, not journalled.
        TransientMessageBar::showMessage(screen, tooLargePictureText());
        co_return;
    }
    if (error) {
        const QString key = reporting->reportSaveError(*error, std::nullopt, QStringLiteral("replace_photo"),
                                                       QStringLiteral("photoReplaceError"), kPhotoViewerScreen);
        TransientMessageBar::showMessage(screen, AppLocalizations::text(key));
        co_return;
    }
    // Without a file nothing changed, so the user stays on the photograph.
    if (file)
        navigator->go(group.groupRoute());
}

} // namespace

// Builds the widgets first and starts the read last, because showGroup fills the widgets.
// Providers and navigator are kept as references and must outlive the screen.
PhotoViewerScreen::PhotoViewerScreen(PhotoGroupRef group, QString photoId, CoreProviders &core,
                                     DocumentProviders &documents, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_group(std::move(group)), m_photoId(std::move(photoId)), m_core(core), m_documents(documents),
      m_navigator(navigator)
{
    setObjectName(QStringLiteral("PhotoViewerScreen"));
    setSurfaceRole(this, SurfaceRole::Page);

    m_appBar = new KelmorAppBar(m_navigator, {AppLocalizations::text(QStringLiteral("openPhoto")), m_group.groupRoute()},
                                this);

    m_pages = new LoadStatePages(this);
    // Every read that ends counts, also one whose answer came too late to show.
    m_read.setDroppedHandler([this] { ++m_readCount; });

    auto *content = new QWidget(m_pages);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 8, 16, 8);
    contentLayout->setSpacing(8);
    m_chip = new QLabel(content);
    m_chip->setObjectName(QStringLiteral("annotatedChip"));
    markChip(m_chip);
    contentLayout->addWidget(m_chip, 0, Qt::AlignLeft);
    m_view = new PhotoZoomView(content);
    // The stretch gives the picture the height that chip and comment leave.
    contentLayout->addWidget(m_view, 1);
    m_comment = new QLabel(content);
    m_comment->setObjectName(QStringLiteral("photoComment"));
    m_comment->setWordWrap(true);
    setTextStyle(m_comment, TextStyle::BodyMedium);
    contentLayout->addWidget(m_comment);
    m_pages->addContent(content);

    auto *actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("photoViewerActions"));
    auto *actionsLayout = new WrapLayout(actions, 8);
    actionsLayout->setContentsMargins(16, 8, 16, 12);
    m_annotate = new QPushButton(actions);
    m_annotate->setObjectName(QStringLiteral("annotatePhoto"));
    setButtonKind(m_annotate, ButtonKind::Outlined);
    m_replace = new QPushButton(actions);
    m_replace->setObjectName(QStringLiteral("replacePhoto"));
    setButtonKind(m_replace, ButtonKind::Outlined);
    m_delete = new QPushButton(actions);
    m_delete->setObjectName(QStringLiteral("deletePhoto"));
    setButtonKind(m_delete, ButtonKind::Text);
    for (QPushButton *button : {m_annotate, m_replace, m_delete}) {
        activateOnReturn(button);
        actionsLayout->addWidget(button);
    }
    connect(m_annotate, &QPushButton::clicked, this, &PhotoViewerScreen::annotate);
    connect(m_replace, &QPushButton::clicked, this, &PhotoViewerScreen::openReplaceSheet);
    connect(m_delete, &QPushButton::clicked, this, &PhotoViewerScreen::askDelete);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_pages, 1);
    layout->addWidget(actions);

    // The buttons were created without texts and get them here; they stay disabled until a read
    // finds the photograph.
    retranslate();
    updateActions();
    reload();
}

// Each read that ends raises m_readCount once: showGroup counts the answers it is given, failed
// ones included, and the dropped handler counts the rest.
void PhotoViewerScreen::reload()
{
    // A failed read shows as a group without the photograph.
    m_read.start<QList<DocumentPhoto>>(
        this, m_documents.photoRepositoryProvider.read().list(m_group.documentId, m_group.defectId, m_group.stageId),
        [this](QList<DocumentPhoto> photos) { showGroup(std::move(photos)); },
        [this](std::exception_ptr error) {
            qWarning().noquote() << "Photo group not read:" << errorText(error);
            showGroup({});
        });
}

void PhotoViewerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown again (the screen above it went): the group may have changed meanwhile.
    if (m_shownOnce && !event->spontaneous())
        reload();
    m_shownOnce = true;
}

// Takes over the answer of a read. An empty list, which is also what a failed read passes, leads
// to the loading page with the actions disabled.
void PhotoViewerScreen::showGroup(QList<DocumentPhoto> photos)
{
    ++m_readCount;
    std::optional<DocumentPhoto> found;
    for (const DocumentPhoto &photo : std::as_const(photos))
        if (photo.id == m_photoId) {
            found = photo;
            break;
        }
    // Worked out before m_photo is replaced, to tell below whether the shown file changed. It is
    // empty after a read that did not find the photograph, so one that turns up again is decoded
    // anew.
    const QString previousPath = m_photo ? shownPhotoPath(*m_photo) : QString();
    m_photo = std::move(found);
    m_annotated = m_photo && isPhotoAnnotated(*m_photo);
    if (!m_photo) {
        m_pages->showLoading();
        updateActions();
        return;
    }
    m_chip->setVisible(m_annotated);
    const std::optional<QString> &comment = m_photo->comment;
    m_comment->setText(comment.value_or(QString()));
    // Only photographs of a General group show their comment here, and only when it has text.
    m_comment->setVisible(m_group.ownerType() == PhotoOwnerType::General && comment && !comment->isEmpty());
    const QString path = shownPhotoPath(*m_photo);
    // A reload that finds the same path with its decode finished keeps the picture, and with it
    // the user's zoom and position, which setPicture would reset.
    if (path != previousPath || !m_pictureLoaded) {
        m_pictureLoaded = false;
        auto *watcher = new QFutureWatcher<QImage>(this);
        // The watcher belongs to the screen, so a decode that ends after the screen is destroyed
        // touches nothing.
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
            m_view->setPicture(watcher->result());
            m_pictureLoaded = true;
            watcher->deleteLater();
        });
        watcher->setFuture(loadPhotoPicture(path, kDecodeSide));
    }
    m_pages->showContent();
    // The annotate button's text depends on m_annotated, which was set above.
    retranslate();
    updateActions();
}

// Must follow each change of m_photo or m_actionRunning, the two values it reads.
void PhotoViewerScreen::updateActions()
{
    const bool ready = m_photo.has_value();
    m_annotate->setEnabled(ready);
    m_replace->setEnabled(ready && !m_actionRunning);
    m_delete->setEnabled(ready && !m_actionRunning);
}

// deletePhoto and replaceFrom set the flag, and the coroutine they start clears it on each path
// where the screen still exists. A path that left it set would keep replace and delete disabled.
void PhotoViewerScreen::setActionRunning(bool running)
{
    m_actionRunning = running;
    updateActions();
}

// Only navigates; when this screen is shown again, showEvent reads the group and picks up the
// changed record.
void PhotoViewerScreen::annotate()
{
    if (!m_photo)
        return;
    m_navigator.go(m_group.annotationRoute(m_photoId));
}

// Asks first and leaves the work to deletePhoto, which checks the same conditions again because
// they may change while the question is open.
void PhotoViewerScreen::askDelete()
{
    if (!m_photo || m_actionRunning)
        return;
    askToDelete(this, AppLocalizations::text(QStringLiteral("deletePhoto")),
                AppLocalizations::text(QStringLiteral("deletePhotoConfirm")), [this] { deletePhoto(); });
}

void PhotoViewerScreen::deletePhoto()
{
    // A second press while a delete or a replacement runs would act on a photograph that
    // is about to go.
    if (!m_photo || m_actionRunning)
        return;
    // Set before the coroutine starts: it could end without ever waiting, and its own reset has to
    // come last.
    setActionRunning(true);
    runDetached(removePhoto(this, &m_documents.photoRepositoryProvider.read(), &m_core.errorReportingProvider.read(),
                            &m_navigator, m_group, m_photoId));
}

void PhotoViewerScreen::openReplaceSheet()
{
    if (!m_photo || m_actionRunning)
        return;
    // The sheet deletes itself on closing, which also turns the guarded pointer m_sheet null.
    auto *sheet = new QMenu(this);
    sheet->setObjectName(QStringLiteral("replacePhotoSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    const ColorScheme &scheme = shownTheme(this).scheme;
    QAction *camera = sheet->addAction(DocumentIcons::camera().icon(24, scheme.onSurface),
                                       AppLocalizations::text(QStringLiteral("takePhoto")));
    camera->setObjectName(QStringLiteral("takePhoto"));
    QAction *gallery = sheet->addAction(DocumentIcons::photoLibrary().icon(24, scheme.onSurface),
                                        AppLocalizations::text(QStringLiteral("chooseFromGallery")));
    gallery->setObjectName(QStringLiteral("chooseFromGallery"));
    // Queued: the sheet closes before the file dialog opens.
    connect(camera, &QAction::triggered, this, [this] { replaceFrom(true); }, Qt::QueuedConnection);
    connect(gallery, &QAction::triggered, this, [this] { replaceFrom(false); }, Qt::QueuedConnection);
    m_sheet = sheet;
    // Marks the gallery entry as current, so the keyboard starts there.
    sheet->setActiveAction(gallery);
    // popup takes the top-left corner, so going up by the sheet's height puts its lower edge at
    // the top of the button.
    sheet->popup(m_replace->mapToGlobal(QPoint(0, -sheet->sizeHint().height())));
}

void PhotoViewerScreen::replaceFrom(bool takePhoto)
{
    // Checked again because time passes between opening the sheet and choosing: a reload may have
    // lost the photograph, or another action may have started.
    if (!m_photo || m_actionRunning)
        return;
    setActionRunning(true);
    runDetached(replacePhoto(this, &m_documents.photoRepositoryProvider.read(),
                             &m_documents.photoPickerServiceProvider.read(), &m_core.errorReportingProvider.read(),
                             &m_navigator, m_group, m_photoId, takePhoto));
}

void PhotoViewerScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Sets the texts that depend on the language or on m_annotated. The icons are redrawn too, in the
// primary colour of the theme shown at that moment.
void PhotoViewerScreen::retranslate()
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    m_appBar->setTitle(AppLocalizations::text(QStringLiteral("openPhoto")));
    m_chip->setText(AppLocalizations::text(QStringLiteral("annotated")));
    m_annotate->setText(AppLocalizations::text(m_annotated ? QStringLiteral("editAnnotation")
                                                           : QStringLiteral("annotatePhoto")));
    m_annotate->setIcon(DocumentIcons::edit().icon(20, scheme.primary));
    m_replace->setText(AppLocalizations::text(QStringLiteral("replacePhoto")));
    m_replace->setIcon(DocumentIcons::swap().icon(20, scheme.primary));
    m_delete->setText(AppLocalizations::text(QStringLiteral("deletePhoto")));
    m_delete->setIcon(DocumentIcons::deleteOutline().icon(20, scheme.primary));
}

} // namespace kelmor
