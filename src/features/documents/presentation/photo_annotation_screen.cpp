/*
 * Loads one photograph with its stored marks, lets the user draw arrows and rectangles over it,
 * and writes the result back. The constructor builds just the bar and the page stack and starts a
 * detached coroutine, whose answer comes back through showLoaded; that creates the edit session
 * first, then the canvas and toolbar that work on it. Toolbar actions change the session and then
 * call onEdited, which brings the widgets in line with it. Saving hands a copy of the marks to a
 * second coroutine that ends in finishSave. Both coroutines hold the screen through a QPointer,
 * since it may be gone when they end.
 */
#include "features/documents/presentation/photo_annotation_screen.h"

#include "core/common/image_reading.h"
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
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/transient_message_bar.h"
#include "core/widgets/wrap_layout.h"
#include "features/documents/application/photo_annotation_service.h"
#include "features/documents/data/photo_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/presentation/annotation_canvas.h"
#include "features/documents/presentation/photo_picture.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

namespace kelmor {

namespace {

// The size the rendered copy will have: the decoded picture's, read from the header.
// Invalid when the file is gone.
std::optional<QSizeF> pictureSizeOf(const QString &path, std::optional<qint64> storedWidth,
                                    std::optional<qint64> storedHeight)
{
    // A missing file gives no size, which the load treats as no photograph. A file that exists but
    // has an unreadable header still gets a size below.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QImageReader reader(path);
    const QSize upright = uprightImageSize(reader);
    if (upright.isValid() && !upright.isEmpty())
        return QSizeF(upright);
    // A stored side that is absent, zero or negative becomes 1, so the size never has an empty
    // side: a stored 0 by 600 gives 1 by 600, and no stored values give 1 by 1.
    return QSizeF(double(storedWidth.value_or(1) > 0 ? storedWidth.value_or(1) : 1),
                  double(storedHeight.value_or(1) > 0 ? storedHeight.value_or(1) : 1));
}

// Reads the record, then measures the file, then reads the marks; each step runs only if the one
// before found something. A missing record, an empty path, a missing file and an exception all
// leave `state` empty, so showLoaded has just one kind of failure to handle. The id is taken by
// value because the coroutine needs it after the caller has returned.
QCoro::Task<> loadAnnotation(QPointer<PhotoAnnotationScreen> screen, PhotoRepository *photos,
                             PhotoAnnotationService *annotations, QString photoId)
{
    std::optional<AnnotationLoadState> state;
    try {
        auto read = photos->byId(photoId);
        const std::optional<DocumentPhoto> photo = co_await std::move(read);
        if (photo && photo->originalPath && !photo->originalPath->isEmpty()) {
            const QString path = *photo->originalPath;
            const std::optional<qint64> width = photo->width;
            const std::optional<qint64> height = photo->height;
            // Opening the file may be slow, so it happens on a pool thread. The lambda copies its
            // three values and touches neither the screen nor the repositories.
            auto measure = QtConcurrent::run([path, width, height] { return pictureSizeOf(path, width, height); });
            const std::optional<QSizeF> size = co_await measure;
            if (size) {
                auto marks = annotations->list(photoId);
                QList<PhotoAnnotationElement> elements = co_await std::move(marks);
                state = AnnotationLoadState{path, *size, std::move(elements)};
            }
        }
    } catch (...) {
        // A read that fails reads as a photograph that is not there.
        qWarning().noquote() << "Annotation not loaded:" << errorText(std::current_exception());
    }
    // The QPointer is tested after the last await, because the screen can be destroyed during each
    // of them.
    if (screen)
        screen->showLoaded(std::move(state));
}

// Turns whatever the save throws into a message key, so finishSave is reached on success and
// failure alike and the saving state always ends while the screen lives. The marks, ids and
// service pointers are held by the coroutine itself, so the write goes on when the screen is gone.
QCoro::Task<> saveAnnotation(QPointer<PhotoAnnotationScreen> screen, PhotoAnnotationService *annotations,
                             ErrorReporting *reporting, QString documentId, QList<PhotoAnnotationElement> elements,
                             QString photoId)
{
    std::optional<QString> errorKey;
    try {
        auto save = annotations->save(documentId, elements, photoId);
        co_await std::move(save);
    } catch (...) {
        errorKey = reporting->reportSaveError(errorText(std::current_exception()), std::nullopt,
                                              QStringLiteral("save"), QStringLiteral("annotationSaveError"),
                                              QStringLiteral("photo_annotation"));
    }
    if (screen)
        screen->finishSave(errorKey);
}

// A filled circle of the colour with a thin outline, as the colour button and menu show.
QIcon colorDot(const QString &color, const QColor &outline)
{
    // Drawn at double density: 18 by 18 times 2.0 gives a pixmap of 36 by 36 pixels. With the
    // ratio set before the painter starts, the drawing below still uses coordinates from 0 to 18.
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(18, 18) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so the corners outside the circle must be cleared before
    // drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill(color);
    // A string that QColor cannot parse is shown in the ink colour instead of being handed to the
    // brush as an invalid colour.
    painter.setBrush(fill.isValid() ? fill : AppColors::of().ink);
    painter.setPen(QPen(outline, 1));
    // The pen is centred on the edge, so the circle is inset by half its width: it runs from 0.5
    // to 17.5 and the outline reaches exactly 0 and 18 without being cut off.
    painter.drawEllipse(QRectF(0.5, 0.5, 17, 17));
    return QIcon(pixmap);
}

} // namespace

// The load is started last because a QCoro task runs at once up to its first suspension, and its
// answer needs m_pages. The `group` and `photoId` parameters have been moved from by then, so the
// body reads the members.
PhotoAnnotationScreen::PhotoAnnotationScreen(PhotoGroupRef group, QString photoId, CoreProviders &core,
                                             DocumentProviders &documents, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_group(std::move(group)), m_photoId(std::move(photoId)), m_core(core), m_documents(documents),
      m_navigator(navigator)
{
    setObjectName(QStringLiteral("PhotoAnnotationScreen"));
    setSurfaceRole(this, SurfaceRole::Page);

    m_saveButton = new QPushButton;
    m_saveButton->setObjectName(QStringLiteral("saveAnnotation"));
    setButtonKind(m_saveButton, ButtonKind::Text);
    activateOnReturn(m_saveButton);
    // The button can be clicked while the photograph is still loading; save() ignores it until
    // there is a session.
    connect(m_saveButton, &QPushButton::clicked, this, &PhotoAnnotationScreen::save);
    // The arrow, Esc and the system back all run the same leave check.
    QPointer<PhotoAnnotationScreen> self(this);
    m_appBar = new KelmorAppBar(m_navigator,
                                {.title = AppLocalizations::text(QStringLiteral("photoAnnotation")),
                                 .fallbackRoute = viewerRoute(),
                                 .actions = {m_saveButton},
                                 .onBack =
                                     [self] {
                                         if (self)
                                             self->handleBack();
                                     }},
                                this);

    m_pages = new LoadStatePages(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_pages, 1);

    // Sets the bar's texts only, as the toolbar does not exist yet and retranslate returns before
    // reaching it.
    retranslate();
    // The services are looked up here and passed as plain pointers, so the coroutine never has to
    // reach through a screen that may be gone.
    runDetached(loadAnnotation(this, &m_documents.photoRepositoryProvider.read(),
                               &m_documents.photoAnnotationServiceProvider.read(), m_photoId));
}

// The members are destroyed before the child widgets, so the session goes before the canvas that
// was given a reference to it. The canvas must therefore not use the session in its own
// destructor.
PhotoAnnotationScreen::~PhotoAnnotationScreen() = default;

void PhotoAnnotationScreen::showLoaded(std::optional<AnnotationLoadState> state)
{
    // Without a state m_session stays null. That is what makes the editing actions and save() do
    // nothing and lets handleBack leave without a question.
    if (!state) {
        m_loadFailed = true;
        m_pages->showError({.messageKey = QStringLiteral("photoNotFound")});
        return;
    }
    // The session must exist before buildEditor, which passes a reference to it to the canvas.
    m_session = std::make_unique<AnnotationEditSession>(state->elements);
    QWidget *editor = buildEditor(*state);
    m_pages->addContent(editor);
    m_pages->showContent(editor);
    // Gives the delete button and the colour dot their first state, which buildToolbar does not
    // set.
    onEdited();
    m_canvas->setFocus(Qt::OtherFocusReason);
}

// Lays out canvas, saving bar and toolbar from top to bottom and starts decoding the picture. The
// canvas gets the picture's size now and its pixels later, so the editor can be shown before the
// decoding ends.
QWidget *PhotoAnnotationScreen::buildEditor(const AnnotationLoadState &state)
{
    auto *editor = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_canvas = new AnnotationCanvas(*m_session, state.pictureSize, editor);
    connect(m_canvas, &AnnotationCanvas::edited, this, &PhotoAnnotationScreen::onEdited);
    layout->addWidget(m_canvas, 1);
    m_progress = new QProgressBar(editor);
    m_progress->setObjectName(QStringLiteral("annotationSaving"));
    // A range from 0 to 0 makes Qt show a moving bar without a percentage, as a save gives no
    // progress figures.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->setVisible(false);
    layout->addWidget(m_progress);
    layout->addWidget(buildToolbar());

    // The watcher belongs to the screen: if the screen is closed during the decoding, watcher and
    // connection go with it and the lambda never runs on a dead canvas.
    auto *watcher = new QFutureWatcher<QImage>(this);
    // Connected before setFuture, so that the end of a future that is already finished is not
    // missed.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        m_canvas->setPicture(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(loadPhotoPicture(state.originalPath, kDecodeSide));
    return editor;
}

QWidget *PhotoAnnotationScreen::buildToolbar()
{
    // The tools wrap onto a second row when the window is narrower than all of them: each
    // keeps the width of its label, and all stay in view.
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("annotationToolbar"));
    setSurfaceRole(row, SurfaceRole::Page);
    auto *layout = new WrapLayout(row, 8);
    layout->setContentsMargins(12, 8, 12, 8);

    auto button = [row, layout](const QString &name, ButtonKind kind) {
        auto *b = new QPushButton(row);
        b->setObjectName(name);
        setButtonKind(b, kind);
        activateOnReturn(b);
        layout->addWidget(b);
        return b;
    };
    m_arrowButton = button(QStringLiteral("addArrow"), ButtonKind::Filled);
    m_rectangleButton = button(QStringLiteral("addRectangle"), ButtonKind::Filled);
    m_colorButton = button(QStringLiteral("annotationColor"), ButtonKind::Outlined);
    m_deleteButton = button(QStringLiteral("deleteSelected"), ButtonKind::Outlined);
    m_resetButton = button(QStringLiteral("resetAnnotation"), ButtonKind::Text);
    connect(m_arrowButton, &QPushButton::clicked, this, &PhotoAnnotationScreen::addArrow);
    connect(m_rectangleButton, &QPushButton::clicked, this, &PhotoAnnotationScreen::addRectangle);
    connect(m_deleteButton, &QPushButton::clicked, this, &PhotoAnnotationScreen::deleteSelected);
    connect(m_resetButton, &QPushButton::clicked, this, &PhotoAnnotationScreen::reset);

    // setMenu does not take ownership, so the button is made the menu's parent to have it deleted
    // along with it.
    m_colorMenu = new QMenu(m_colorButton);
    m_colorMenu->setObjectName(QStringLiteral("annotationPalette"));
    // The entries start without text. retranslate finds the colour again in the action's data to
    // choose the label and draw the dot, so the data must hold the same value that setColor
    // receives.
    for (const AnnotationPaletteColor &entry : AnnotationEditSession::palette()) {
        QAction *action = m_colorMenu->addAction(QString());
        action->setObjectName(QStringLiteral("color_") + entry.labelKey);
        action->setData(entry.value);
        // The value is copied into the lambda because `entry` is only valid during its turn of the
        // loop.
        connect(action, &QAction::triggered, this, [this, value = entry.value] { setColor(value); });
    }
    m_colorButton->setMenu(m_colorMenu);

    // Must follow the last button and the menu: with m_arrowButton set, retranslate no longer
    // returns early and uses all of them without further checks.
    retranslate();
    return row;
}

// The pattern of all toolbar actions: do nothing without a session, change the session, then call
// onEdited. The session does not update the widgets through this class by itself, so a new action
// that leaves out the last step shows stale state.
void PhotoAnnotationScreen::addArrow()
{
    if (!m_session)
        return;
    m_session->addArrow();
    onEdited();
}

void PhotoAnnotationScreen::addRectangle()
{
    if (!m_session)
        return;
    m_session->addRectangle();
    onEdited();
}

// The dot on the button is redrawn from the session's current colour, not from `color`, so it
// shows what the session holds after the call.
void PhotoAnnotationScreen::setColor(const QString &color)
{
    if (!m_session)
        return;
    m_session->setColor(color);
    onEdited();
}

void PhotoAnnotationScreen::deleteSelected()
{
    if (!m_session)
        return;
    m_session->deleteSelected();
    onEdited();
}

void PhotoAnnotationScreen::reset()
{
    if (!m_session)
        return;
    QPointer<PhotoAnnotationScreen> self(this);
    askConfirmation(this,
                    {AppLocalizations::text(QStringLiteral("resetAnnotation")),
                     AppLocalizations::text(QStringLiteral("resetAnnotationConfirm")),
                     AppLocalizations::text(QStringLiteral("cancel")),
                     AppLocalizations::text(QStringLiteral("resetAnnotation"))},
                    [self](ConfirmAnswer answer) {
                        // The answer arrives through a callback, so the screen and its session are
                        // checked again. An answer other than Yes leaves the marks alone.
                        if (!self || answer != ConfirmAnswer::Yes || !self->m_session)
                            return;
                        // Empties the session only. No write is started here; the stored marks
                        // change with the next save.
                        self->m_session->clear();
                        self->onEdited();
                    });
}

// The m_saving check is needed besides the disabled button, because the leave dialog calls save()
// directly and could otherwise start a second write during the first. There is no test for
// changes, so an unchanged session is written too.
void PhotoAnnotationScreen::save()
{
    if (!m_session || m_saving)
        return;
    m_saving = true;
    m_saveButton->setEnabled(false);
    m_progress->setVisible(true);
    runDetached(saveAnnotation(this, &m_documents.photoAnnotationServiceProvider.read(),
                               &m_core.errorReportingProvider.read(), m_group.documentId, m_session->elements(),
                               m_photoId));
}

void PhotoAnnotationScreen::finishSave(const std::optional<QString> &errorKey)
{
    m_saving = false;
    m_saveButton->setEnabled(true);
    m_progress->setVisible(false);
    // A failure stays on the screen with the session untouched, so the user can simply save again.
    if (errorKey) {
        TransientMessageBar::showMessage(this, AppLocalizations::text(*errorKey));
        return;
    }
    TransientMessageBar::showMessage(this, AppLocalizations::text(QStringLiteral("annotationSaved")));
    // Calls leave() and not handleBack(), since nothing here marks the session as stored and the
    // question about unsaved changes could appear right after the save.
    leave();
}

void PhotoAnnotationScreen::handleBack()
{
    if (!m_session || !m_session->isDirty()) {
        leave();
        return;
    }
    // A second Esc or back while the question is open must not stack another dialog. The pointer
    // clears itself once the closed dialog has been deleted, so the question can be asked again
    // later.
    if (m_leaveDialog)
        return;
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("annotationLeaveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString title = AppLocalizations::text(QStringLiteral("saveChangesQuestion"));
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto *heading = new QLabel(title, dialog);
    heading->setWordWrap(true);
    setTextStyle(heading, TextStyle::TitleLarge);
    layout->addWidget(heading);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Each entry holds the object name, the text key, the button kind and the answer. The order
    // here is the order from left to right.
    const QList<std::tuple<QString, QString, ButtonKind, AnnotationExitAction>> choices{
        {QStringLiteral("cancelButton"), QStringLiteral("cancel"), ButtonKind::Text, AnnotationExitAction::Cancel},
        {QStringLiteral("discardButton"), QStringLiteral("discardChanges"), ButtonKind::Text,
         AnnotationExitAction::Discard},
        {QStringLiteral("saveButton"), QStringLiteral("saveAnnotation"), ButtonKind::Filled,
         AnnotationExitAction::Save},
    };
    QPointer<PhotoAnnotationScreen> self(this);
    QPushButton *first = nullptr;
    for (const auto &[name, key, kind, action] : choices) {
        auto *button = new QPushButton(AppLocalizations::text(key), dialog);
        button->setObjectName(name);
        setButtonKind(button, kind);
        activateOnReturn(button);
        buttons->addWidget(button);
        if (!first)
            first = button;
        // `action = action` copies the structured binding, which C++17 does not allow to be
        // captured directly.
        connect(button, &QPushButton::clicked, dialog, [dialog, self, action = action] {
            // The dialog closes first for all three answers, and Qt deletes it later, not inside
            // this call. Cancel then matches neither test below, so the editor stays as it was.
            dialog->close();
            if (!self)
                return;
            if (action == AnnotationExitAction::Save)
                self->save();
            else if (action == AnnotationExitAction::Discard)
                self->leave();
        });
    }
    layout->addLayout(buttons);
    m_leaveDialog = dialog;
    // The first choice is Cancel, so the keyboard starts on the answer that neither writes nor
    // loses anything.
    first->setFocus();
    // open() returns at once and runs no event loop of its own, so the answer is handled in the
    // button lambdas.
    dialog->open();
}

// Checks nothing itself: callers must have settled unsaved edits before, by finding none, by
// saving or by the user's choice to discard.
void PhotoAnnotationScreen::leave()
{
    m_navigator.go(viewerRoute());
}

// Runs after changes from the toolbar and after the canvas's own edited signal. It derives the
// delete button's state and the colour dot from the session, so neither needs to be kept up to
// date elsewhere.
void PhotoAnnotationScreen::onEdited()
{
    if (!m_session)
        return;
    if (m_canvas)
        m_canvas->update();
    if (m_deleteButton)
        m_deleteButton->setEnabled(m_session->selected().has_value());
    if (m_colorButton)
        m_colorButton->setIcon(colorDot(m_session->currentColor(), shownTheme(this).scheme.outline));
}

void PhotoAnnotationScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void PhotoAnnotationScreen::retranslate()
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    m_appBar->setTitle(AppLocalizations::text(QStringLiteral("photoAnnotation")));
    m_saveButton->setText(AppLocalizations::text(QStringLiteral("saveAnnotation")));
    m_saveButton->setIcon(DocumentIcons::save().icon(20, scheme.primary));
    // There is no toolbar while the photograph loads or after a failed load, yet the language can
    // change then too.
    if (!m_arrowButton)
        return;
    m_arrowButton->setText(AppLocalizations::text(QStringLiteral("arrow")));
    m_arrowButton->setIcon(DocumentIcons::arrowOutward().icon(20, scheme.onPrimary));
    m_rectangleButton->setText(AppLocalizations::text(QStringLiteral("rectangle")));
    m_rectangleButton->setIcon(DocumentIcons::square().icon(20, scheme.onPrimary));
    m_colorButton->setText(AppLocalizations::text(QStringLiteral("color")));
    m_deleteButton->setText(AppLocalizations::text(QStringLiteral("deleteSelected")));
    m_deleteButton->setIcon(DocumentIcons::deleteOutline().icon(20, scheme.primary));
    m_resetButton->setText(AppLocalizations::text(QStringLiteral("resetAnnotation")));
    m_resetButton->setIcon(DocumentIcons::refresh().icon(20, scheme.primary));
    for (QAction *action : m_colorMenu->actions()) {
        const QString value = action->data().toString();
        action->setText(AppLocalizations::text(AnnotationEditSession::colorLabelKey(value)));
        action->setIcon(colorDot(value, scheme.outline));
    }
}

} // namespace kelmor
