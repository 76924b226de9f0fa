/*
 * Runs the life of a record editor whose fields come from a subclass: load, show, save and leave.
 * The constructor builds the frame, startLoad() adds the photo group and the Save bar, and load()
 * ends in showForm(), which takes the first snapshot of the field texts. Both the Save button and
 * the photo group save through saveRecord(), so they share its guard, the record id and the
 * snapshot that hasChanges() compares with. Coroutines hold the screen through a QPointer, because
 * it can be destroyed while they are suspended.
 */
#include "features/documents/presentation/child_record_edit_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/layout/layout_size.h"
#include "core/navigation/go_back_or_fallback.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/discard_question.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/transient_message_bar.h"
#include "features/documents/domain/document_child_routes.h"
#include "features/documents/presentation/photo_group_section.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelmor {

namespace {


// The navigator and the route are passed in rather than read from the screen afterwards. If the
// save gives no id, or the screen has gone meanwhile, no navigation happens, so a user who has
// already left is not pulled back to the list.
QCoro::Task<> saveAndLeave(QPointer<ChildRecordEditScreen> self, Navigator *navigator, QString listRoute)
{
    auto save = ChildRecordEditScreen::saveRecord(self);
    const std::optional<QString> id = co_await std::move(save);
    if (id && self)
        navigator->go(listRoute);
}

} // namespace

ChildRecordEditScreen::ChildRecordEditScreen(ChildRecordEditKind kind, QString documentId,
                                             std::optional<QString> recordId, bool fromPreview, CoreProviders &core,
                                             DocumentProviders &documents, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_kind(std::move(kind)), m_documentId(std::move(documentId)), m_recordId(std::move(recordId)),
      m_fromPreview(fromPreview), m_core(core), m_documents(documents), m_navigator(navigator)
{
    setSurfaceRole(this, SurfaceRole::Page);
    m_appBar = new KelmorAppBar(navigator, {QString(), listRoute(), {}, true, true, {}}, this);
    m_appBar->setBackHandler([this] { back(); });
    updateTitle();

    m_pages = new LoadStatePages(this);

    m_form = new QWidget;
    m_formColumn = new QVBoxLayout(m_form);
    m_formColumn->setContentsMargins(16, 16, 16, 8);
    m_formColumn->setSpacing(0);
    m_fieldColumn = new QVBoxLayout;
    m_fieldColumn->setSpacing(12);
    m_formColumn->addLayout(m_fieldColumn);
    m_pages->addContent(centredScrollColumn(m_form, kContentMaxWidth, m_pages));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_pages, 1);
}

// Kept out of the base constructor because loading calls the subclass's virtual methods, which
// cannot be reached until the subclass's own constructor runs. It also creates m_save and
// m_bottomBar, which showForm() and setSaving() use without a null check.
void ChildRecordEditScreen::startLoad()
{
    const QPointer<ChildRecordEditScreen> self(this);
    // At most one of the two owner ids is set, following the kind's photo owner. For a new record
    // both are empty, and saveOwnerFirst is the way for the photo group to obtain an id.
    PhotoGroupSectionOptions options{
        .documentId = m_documentId,
        .defectId = m_kind.photoOwner == PhotoOwnerType::Defect ? m_recordId : std::nullopt,
        .stageId = m_kind.photoOwner == PhotoOwnerType::InspectionStage ? m_recordId : std::nullopt,
        .ownerKind = m_kind.photoOwner,
        .saveOwnerFirst = [self]() { return saveRecord(self); },
        .fromPreview = m_fromPreview,
        .showHeader = true,
        .titleKey = m_kind.photosTitleKey,
        .photoType = std::nullopt,
        .showComment = false,
        .addAtBottom = false,
    };
    m_formColumn->addSpacing(16);
    m_photos = new PhotoGroupSection(std::move(options), m_core, m_documents, m_navigator, m_form);
    m_formColumn->addWidget(m_photos);
    m_formColumn->addStretch();

    // Made after the fields so that Tab reaches Save last.
    m_bottomBar = new QWidget(this);
    m_bottomBar->setObjectName(QStringLiteral("editorSaveBar"));
    auto *barLayout = new QHBoxLayout(m_bottomBar);
    barLayout->setContentsMargins(16, 8, 16, 16);
    m_save = new QPushButton(DocumentIcons::save().icon(20, shownTheme(this).scheme.onPrimary),
                             AppLocalizations::text(QStringLiteral("save")), m_bottomBar);
    m_save->setObjectName(QStringLiteral("saveRecord"));
    setButtonKind(m_save, ButtonKind::Filled);
    m_save->setMinimumHeight(52);
    // As wide as the fields above it: the form column less its side insets.
    m_save->setMaximumWidth(kContentMaxWidth - 32);
    activateOnReturn(m_save);
    connect(m_save, &QPushButton::clicked, this, &ChildRecordEditScreen::save);
    barLayout->addWidget(m_save);

    // No Save before the record is read: a failed read leaves the progress ring alone.
    m_bottomBar->hide();
    static_cast<QVBoxLayout *>(layout())->addWidget(m_bottomBar);
    runDetached(load(this));
}

QCoro::Task<> ChildRecordEditScreen::load(QPointer<ChildRecordEditScreen> self)
{
    if (self->m_recordId) {
        // Reporting and the screen name are fetched before the read suspends, so a failure can
        // still be logged after the screen is gone.
        ErrorReporting *reporting = &self->m_core.errorReportingProvider.read();
        const QString screenName = self->m_kind.screenName;
        std::optional<QString> error;
        try {
            auto read = self->loadFields(*self->m_recordId);
            co_await std::move(read);
        } catch (...) {
            error = errorText(std::current_exception());
        }
        if (error) {
            // The progress ring stays and Save never shows: nothing half-read can be saved.
            runDetached(reporting->logError(*error, std::nullopt, QStringLiteral("load_record"), screenName));
            co_return;
        }
    }
    // A new record skips the read and comes straight here; after a read the screen may no longer
    // exist.
    if (self)
        self->showForm();
}

void ChildRecordEditScreen::showForm()
{
    // The snapshot is whatever the fields hold now, loaded or initial, so hasChanges() starts out
    // false.
    m_savedTexts = fieldTexts();
    m_loaded = true;
    m_pages->showContent();
    m_bottomBar->show();
    if (QWidget *field = firstField())
        field->setFocus();
}

bool ChildRecordEditScreen::hasChanges() const
{
    // Before the form is loaded there is nothing to lose, so leaving during the load asks no
    // question.
    return m_loaded && fieldTexts() != m_savedTexts;
}

void ChildRecordEditScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        updateTitle();
}

void ChildRecordEditScreen::updateTitle()
{
    // The title follows the id, not the way the screen was opened: a new record gets the edit
    // title after its first save.
    m_appBar->setTitle(AppLocalizations::text(m_recordId ? m_kind.editTitleKey : m_kind.addTitleKey));
}

QString ChildRecordEditScreen::listRoute() const
{
    return documentChildRoute(m_documentId, {m_kind.segment}, m_fromPreview);
}

QString ChildRecordEditScreen::storedText(const QString &text)
{
    // Trimming a null string gives null again, so it is replaced by a non-null empty text; "
    // Crack " becomes "Crack".
    const QString trimmed = text.trimmed();
    return trimmed.isNull() ? QStringLiteral("") : trimmed;
}

void ChildRecordEditScreen::setSaving(bool saving)
{
    const bool changed = m_saving != saving;
    m_saving = saving;
    m_save->setEnabled(!saving);
    // Sent last and only on a real change, so listeners find the flag and the button already
    // updated.
    if (changed)
        Q_EMIT savingChanged(saving);
}

QCoro::Task<std::optional<QString>> ChildRecordEditScreen::saveRecord(QPointer<ChildRecordEditScreen> self)
{
    // One save at a time: a second one would insert a second record while the first has
    // no id yet.
    if (!self || !self->m_loaded || self->m_saving || !self->validateFields())
        co_return std::nullopt;
    self->setSaving(true);
    ErrorReporting *reporting = &self->m_core.errorReportingProvider.read();
    const QString screenName = self->m_kind.screenName;
    // Taken before the write suspends, to record what was written. If "Crack" is being saved and
    // the user types "Crack 2" meanwhile, the snapshot becomes "Crack" and the newer text still
    // counts as an unsaved edit.
    const QStringList texts = self->fieldTexts();
    std::optional<QString> id;
    std::optional<QString> error;
    try {
        auto write = self->writeFields(self->m_recordId);
        id = co_await std::move(write);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    std::optional<QString> messageKey;
    // Reported before the check on the screen, so a failed save is not lost when the user has
    // left.
    if (error)
        messageKey = reporting->reportSaveError(*error, std::nullopt, QStringLiteral("save"),
                                                QStringLiteral("saveError"), screenName);
    if (!self)
        co_return std::nullopt;
    // Released on success and on failure alike, so that the user can try again after an error.
    self->setSaving(false);
    if (messageKey) {
        TransientMessageBar::showMessage(self, AppLocalizations::text(*messageKey));
        co_return std::nullopt;
    }
    // From here on writeFields() receives this id, so the next save updates the record instead of
    // inserting another.
    self->m_recordId = id;
    self->m_savedTexts = texts;
    self->updateTitle();
    co_return id;
}

void ChildRecordEditScreen::save()
{
    if (m_saving)
        return;
    runDetached(saveAndLeave(this, &m_navigator, listRoute()));
}

void ChildRecordEditScreen::back()
{
    // The question may be answered later, so the callback checks that the screen still exists
    // before using its navigator and route.
    const QPointer<ChildRecordEditScreen> self(this);
    leaveOrAskToDiscard(this, hasChanges(), QStringLiteral("discardEditsQuestion"), [self] {
        if (self)
            goBackOrFallback(self->m_navigator, self->listRoute());
    });
}

} // namespace kelmor
