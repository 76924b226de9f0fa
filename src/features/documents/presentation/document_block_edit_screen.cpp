/*
 * Edits one block of a document and saves it in the background. A read after construction hands
 * the document to showLoaded, which fills m_fields and m_selection, the state that outlives the
 * widgets; redraw builds the body from it, and again when a list, choice, party or language
 * changes. Edits restart a timer that runs saveNow: beginSave works out the changed columns,
 * finishSave records the outcome. m_requested holds what the saves under way will leave in the
 * row, m_stored what a successful one left. Leaving or closing goes through startFlush, whose
 * write can finish without the screen.
 */
#include "features/documents/presentation/document_block_edit_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/layout/layout_size.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/routing/router_leave.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/transient_message_bar.h"
#include "features/directories/data/directory_repository.h"
#include "features/directories/directory_providers.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/agreement_fields.h"
#include "features/documents/presentation/block_field_set.h"
#include "features/documents/presentation/directory_record_picker.h"
#include "features/documents/presentation/document_edit_screen.h"
#include "features/documents/presentation/document_screen_load.h"
#include "features/documents/presentation/party_sections.h"
#include "features/documents/presentation/repair_object_fields.h"
#include "features/documents/presentation/widgets/document_block_nav_bar.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/icon_tile.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

const QString kDocumentBlockEditScreen = QStringLiteral("document_block_edit");
constexpr int kFieldGap = 12;

bool isBlankText(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// The label of a generic field: some depend on the document type.
QString genericFieldLabel(const BlockFieldSpec &spec, DocumentType type)
{
    // For example, "inspection_basis" is labelled blockBasisDefect in a defect report and
    // blockBasisWork in a work completion act, while an inspection act keeps the label key of the
    // spec.
    QString key = spec.labelKey;
    if (spec.column == QStringLiteral("conclusion") && type == DocumentType::InspectionAct)
        key = QStringLiteral("generalConclusion");
    else if (spec.column == QStringLiteral("inspection_basis") && type == DocumentType::DefectReport)
        key = QStringLiteral("blockBasisDefect");
    else if (spec.column == QStringLiteral("inspection_basis") && type == DocumentType::WorkCompletionAct)
        key = QStringLiteral("blockBasisWork");
    return AppLocalizations::text(key);
}

QCoro::Task<> loadBlockDocument(QPointer<DocumentBlockEditScreen> screen, DocumentRepository *documents,
                                ErrorReporting *reporting, QString documentId)
{
    auto read = readDocumentForScreen(documents, reporting, documentId, QStringLiteral("load"), kDocumentBlockEditScreen);
    std::optional<DocumentRecord> document = co_await std::move(read);
    if (screen)
        screen->showLoaded(std::move(document));
}

// The save of a screen that is going away: started at once, so that it is queued on the
// database before the next screen reads the document. Without `reporting` (the screen is
// destroyed with the application, whose services may be gone when the save ends) a
// failure is only logged.
QCoro::Task<> flushBlock(DocumentRepository *documents, ErrorReporting *reporting, QString documentId,
                         ColumnMap changed)
{
    // Works only with copied values and service pointers, since the screen may be destroyed while
    // the write waits.
    std::optional<QString> error;
    try {
        auto write = documents->autosave(documentId, changed);
        co_await std::move(write);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (error && reporting)
        reporting->reportSaveError(*error, std::nullopt, QStringLiteral("autosave_on_close"),
                                   QStringLiteral("saveError"), kDocumentBlockEditScreen);
    else if (error)
        qWarning().noquote() << "Block not saved on close:" << *error;
}

// How a redraw finds the focused control in the new body: by its column, else by its
// name and those of its named ancestors (the pickers of the customer and of the owner
// have drop-downs of one name). Empty for a control it cannot tell apart.
QString redrawFocusKey(const QWidget *widget, const QWidget *body)
{
    const QString column = widget->property("blockColumn").toString();
    if (!column.isEmpty())
        return QStringLiteral("column:") + column;
    if (widget->objectName().isEmpty())
        return QString();
    QStringList names;
    // The drop-down of a block's picker gives "DirectoryRecordPicker/pickerCombo": unnamed widgets
    // in between are skipped and the body's own name is left out.
    for (const QWidget *named = widget; named && named != body; named = named->parentWidget())
        if (!named->objectName().isEmpty())
            names.prepend(named->objectName());
    return names.join(QLatin1Char('/'));
}

QCoro::Task<> saveAndNavigate(QPointer<DocumentBlockEditScreen> screen, QString route)
{
    // A failed save keeps the user on this screen with the texts still in the fields. saveNow also
    // answers true when there was nothing to write, so navigation goes ahead then.
    auto save = DocumentBlockEditScreen::saveNow(screen);
    const bool saved = co_await std::move(save);
    if (saved && screen)
        screen->navigator().go(route);
}

} // namespace

DocumentBlockEditScreen::DocumentBlockEditScreen(QString documentId, DocumentBlock block, bool fromPreview,
                                                 CoreProviders &core, DirectoryProviders &directories,
                                                 DocumentProviders &documents, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_documentId(std::move(documentId)), m_block(block), m_fromPreview(fromPreview), m_core(core),
      m_directories(directories), m_navigator(navigator), m_documents(&documents.documentRepositoryProvider.read())
{
    setObjectName(QStringLiteral("DocumentBlockEditScreen"));
    setSurfaceRole(this, SurfaceRole::Page);

    m_fields = new BlockFieldSet(blockEditColumns(m_block), this);
    connect(m_fields, &BlockFieldSet::changed, this, [this] { scheduleSave(); });
    // Single shot and restarted by each edit, so a run of keystrokes leads to one save,
    // kAutosaveDelayMs after the last of them.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kAutosaveDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] { runDetached(saveNow(this)); });

    m_indicator = new AutosaveIndicator;
    m_indicator->setSavedTextKey(QStringLiteral("autosaved"));
    m_appBar = new KelmorAppBar(m_navigator,
                                {AppLocalizations::text(QStringLiteral("edit")),
                                 documentOverviewRoute(m_documentId, m_fromPreview), {m_indicator}},
                                this);

    m_pages = new LoadStatePages(this);
    m_pages->loadingPage()->setObjectName(QStringLiteral("blockEditLoading"));
    // Leaving is noticed before the next screen is built, so that the save of the last
    // changes is on the database's queue ahead of that screen's read.
    onLeavingRouter(this, [this] { flushOnLeave(true); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_pages, 1);

    // Started once the constructors have run: a read that is answered at once would
    // otherwise build the body before a subclass's `buildBody` exists.
    QTimer::singleShot(0, this,
                       [this] { runDetached(loadBlockDocument(this, m_documents, &errorReporting(), m_documentId)); });
}

// The timer and the fields are children of this widget and still exist here, because QWidget
// deletes its children after this body. After an earlier leave m_left is set and the call does
// nothing.
DocumentBlockEditScreen::~DocumentBlockEditScreen()
{
    // Only reached without leaving when the whole window goes.
    flushOnLeave(false);
}

DirectoryRepository &DocumentBlockEditScreen::directories() const
{
    return m_directories.directoryRepositoryProvider.read();
}

DirectoryScope DocumentBlockEditScreen::pickerScope() const
{
    return DirectoryScope::namedBy(QStringLiteral("documents"), m_documentId);
}

ErrorReporting &DocumentBlockEditScreen::errorReporting() const
{
    return m_core.errorReportingProvider.read();
}

// Null until showLoaded has made the scroll area. Each redraw puts another widget here, so callers
// must not keep the pointer.
QWidget *DocumentBlockEditScreen::body() const
{
    return m_scroll ? m_scroll->widget() : nullptr;
}

// The order matters: selection and texts first, since currentValues reads both, then the snapshot,
// then m_loaded, which lets scheduleSave act. m_loaded is set without a document too, so the save
// paths also test m_document. A list read that answers early is harmless: redraw returns while
// there is no scroll area, and the redraw below shows the rows.
void DocumentBlockEditScreen::showLoaded(std::optional<DocumentRecord> document)
{
    if (document) {
        m_document = std::move(document);
        const DocumentRecord &record = *m_document;
        m_selection = blockSelectionOf(m_block, record);
        for (const QString &column : m_fields->texts().keys())
            m_fields->setText(column, documentTextColumn(record, column));
        if (m_block == DocumentBlock::Client || m_block == DocumentBlock::ResponsiblePerson ||
            m_block == DocumentBlock::WorkOrderMainInfo)
            reloadResponsibles(responsibleClientId());
        if (m_block == DocumentBlock::Employee)
            reloadEmployees(record.companyId);
        // Taken from the fields and not from the record, so that a value which currentValues would
        // write in another form does not count as an edit.
        m_stored = currentValues();
        m_requested = m_stored;
        for (const QString &column : blockIdsToComplete(m_block, record).columns())
            m_completeWithNextWrite.insert(column);
    }
    // Set only now, so that filling the texts above saved nothing.
    m_loaded = true;
    if (!m_document)
        return;

    m_content = new QWidget(m_pages);
    m_content->setObjectName(QStringLiteral("blockEditContent"));
    m_scroll = new QScrollArea(m_content);
    m_scroll->setObjectName(QStringLiteral("blockEditScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_navBar = new DocumentBlockNavBar(m_documentId, m_document->documentType, m_block, m_fromPreview,
                                       [this](const QString &route) { saveAndGo(route); }, m_content);
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_navBar);
    m_pages->addContent(m_content);
    m_pages->showContent(m_content);
    retranslate();
    redraw();
    // Set when the user comes back from a directory form. If that picker is not in the body, the
    // focus falls to the first text field below.
    if (m_returnedPicker) {
        if (DirectoryRecordPicker *picker = shownPicker(*m_returnedPicker)) {
            picker->comboBox()->setFocus(Qt::OtherFocusReason);
            // A read that ends meanwhile redraws the body: the picker shown then is scrolled to.
            QTimer::singleShot(0, this, [this, block = *m_returnedPicker] {
                if (DirectoryRecordPicker *shown = shownPicker(block))
                    scrollIntoView(shown);
            });
            return;
        }
    }
    // The first text field takes the focus, so typing can start at once.
    for (QWidget *widget : body()->findChildren<QWidget *>()) {
        if (widget->property("blockColumn").isValid()) {
            widget->setFocus();
            break;
        }
    }
}

DirectoryRecordPicker *DocumentBlockEditScreen::shownPicker(DocumentBlock pickerBlock) const
{
    if (!body())
        return nullptr;
    for (DirectoryRecordPicker *picker : body()->findChildren<DirectoryRecordPicker *>())
        if (picker->block() == pickerBlock)
            return picker;
    return nullptr;
}

void DocumentBlockEditScreen::reloadResponsibles(const std::optional<QString> &clientId)
{
    reloadDirectoryList(m_responsibles, QStringLiteral("responsibles"), QStringLiteral("client_id"), clientId);
}

void DocumentBlockEditScreen::reloadEmployees(const std::optional<QString> &companyId)
{
    reloadDirectoryList(m_employees, QStringLiteral("employees"), QStringLiteral("company_id"), companyId);
}

void DocumentBlockEditScreen::reloadDirectoryList(BlockDirectoryList &list, const QString &table,
                                                  const QString &parentColumn, const std::optional<QString> &parentId)
{
    // Without a parent id the rows are emptied at once, and redrawing is left to the caller. With
    // one, the rows of the previous parent stay in the list until the answer comes, and answered
    // is false meanwhile.
    list.requested = !isBlankText(parentId);
    list.answered = false;
    if (!list.requested) {
        list.reads.drop();
        list.rows.clear();
        return;
    }
    // The callbacks keep this pointer until the read ends, so the list has to be a member of the
    // screen, not a local of the caller.
    BlockDirectoryList *target = &list;
    list.reads.start<QList<DirectoryEntity>>(
        this, directories().listForParent(table, parentColumn, parentId->trimmed(), pickerScope()),
        [this, target](QList<DirectoryEntity> rows) { showDirectoryList(*target, std::move(rows)); },
        [this, target](std::exception_ptr error) {
            // A list that cannot be read shows no entries.
            qWarning().noquote() << "Directory list not read:" << errorText(error);
            showDirectoryList(*target, {});
        });
}

void DocumentBlockEditScreen::showDirectoryList(BlockDirectoryList &list, QList<DirectoryEntity> rows)
{
    list.answered = true;
    list.rows = std::move(rows);
    redraw();
}

ColumnMap DocumentBlockEditScreen::currentValues() const
{
    // The save paths check m_document before they call this, so the InspectionAct fallback does
    // not reach a write.
    return blockSaveValues(m_block, m_fields->texts(), m_selection,
                           m_document ? m_document->documentType : DocumentType::InspectionAct);
}

// Works out the columns of one write. Those in m_writeAnyway go in even when equal to the saved
// value; those in m_completeWithNextWrite only join a write that has another reason. With one
// missing id waiting, untouched fields give an empty map and no write, while one edited text gives
// two columns. Columns that this block does not save are skipped.
ColumnMap DocumentBlockEditScreen::changesAgainst(const ColumnMap &values, const ColumnMap &saved) const
{
    ColumnMap changed = changedBlockValues(values, saved);
    for (const QString &column : std::as_const(m_writeAnyway))
        if (values.contains(column))
            changed.set(column, values.value(column));
    // Ids the row still lacks ride along with a write, so that only looking writes nothing.
    if (!changed.isEmpty())
        for (const QString &column : std::as_const(m_completeWithNextWrite))
            if (values.contains(column))
                changed.set(column, values.value(column));
    return changed;
}

std::optional<QString> DocumentBlockEditScreen::responsibleClientId() const
{
    // In the main block of a work order the client is the picked record, which m_document need not
    // hold yet; elsewhere it is the client of the document.
    if (m_block == DocumentBlock::WorkOrderMainInfo)
        return m_selection.recordId;
    return m_document ? m_document->clientId : std::nullopt;
}

void DocumentBlockEditScreen::clearResponsiblePerson()
{
    // Stored empty, also where the row held NULL.
    m_selection.responsibleId.reset();
    // Clearing a field that is already empty may not show up as a difference, so m_writeAnyway
    // forces the column until a save that wrote it succeeds.
    for (const QString &column : responsiblePersonColumns()) {
        m_fields->setText(column, QString());
        m_writeAnyway.insert(column);
    }
}

void DocumentBlockEditScreen::scheduleSave()
{
    // Changes are ignored while showLoaded fills the fields, and after leaving, when the flush has
    // already taken the last values.
    if (!m_loaded || m_left || !m_document)
        return;
    m_timer->start();
}

bool DocumentBlockEditScreen::isSavePending() const
{
    return m_timer->isActive();
}

// Takes a snapshot that saveNow can go on using when the screen is gone. No plan means that no
// document is loaded; a plan without changes means that there is nothing to write. m_savesRunning
// is raised only when there are changes, so only then may finishSave follow.
std::optional<DocumentBlockEditScreen::SavePlan> DocumentBlockEditScreen::beginSave()
{
    if (!m_loaded || !m_document)
        return std::nullopt;
    SavePlan plan;
    plan.documents = m_documents;
    plan.reporting = &errorReporting();
    plan.documentId = m_documentId;
    plan.values = currentValues();
    // Against what the saves under way will leave in the row: a value changed back while
    // one of them runs is written again, not taken as stored.
    plan.changed = changesAgainst(plan.values, m_requested);
    if (!plan.changed.isEmpty()) {
        ++m_savesRunning;
        // Say "A" is stored and the user types "B": m_requested becomes "B" while the write runs.
        // Going back to "A" now differs from "B" and is written. Compared with m_stored, which is
        // still "A", it would be missed.
        m_requested = plan.values;
        updateIndicator();
    }
    return plan;
}

// Must run exactly once for each beginSave that had changes, or the count of running saves goes
// wrong. A failure starts no retry by itself: the next save, be it from an edit, a navigation or
// leaving, picks the values up again.
void DocumentBlockEditScreen::finishSave(const SavePlan &plan, std::optional<DocumentRecord> reread,
                                         const std::optional<QString> &error)
{
    --m_savesRunning;
    if (error) {
        m_lastSaveFailed = true;
        // The next save tries again everything the row does not hold yet.
        m_requested = m_stored;
        const QString key = plan.reporting->reportSaveError(*error, std::nullopt, QStringLiteral("autosave"),
                                                            QStringLiteral("saveError"), kDocumentBlockEditScreen);
        TransientMessageBar::showMessage(this, AppLocalizations::text(key));
    } else {
        m_lastSaveFailed = false;
        m_stored = plan.values;
        for (const QString &column : plan.changed.columns()) {
            m_writeAnyway.remove(column);
            m_completeWithNextWrite.remove(column);
        }
        if (reread) {
            // Compared before m_document is replaced. A redraw after each save would rebuild the
            // fields while the user types, so only a changed client or company causes one.
            const bool partyChanged =
                reread->clientId != m_document->clientId || reread->companyId != m_document->companyId;
            m_document = std::move(reread);
            // The sections read the client and the company from the document.
            if (partyChanged)
                redraw();
        }
    }
    updateIndicator();
}

// Static and with a guarded pointer because the coroutine can outlive the screen: after the awaits
// it uses the plan, and the screen only if it still exists. The answer is true when the values
// were written or nothing had changed, and false without a screen, without a loaded document or
// after an error.
QCoro::Task<bool> DocumentBlockEditScreen::saveNow(QPointer<DocumentBlockEditScreen> screen)
{
    if (!screen)
        co_return false;
    const std::optional<SavePlan> started = screen->beginSave();
    if (!started)
        co_return false;
    const SavePlan plan = *started;
    if (plan.changed.isEmpty())
        co_return true; // the row already holds these values
    std::optional<DocumentRecord> reread;
    std::optional<QString> error;
    try {
        auto write = plan.documents->autosave(plan.documentId, plan.changed);
        co_await std::move(write);
        auto read = plan.documents->byId(plan.documentId);
        reread = co_await std::move(read);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    // Without a screen there is no message bar or indicator to update, but the failure is still
    // reported.
    if (screen)
        screen->finishSave(plan, std::move(reread), error);
    else if (error)
        plan.reporting->reportSaveError(*error, std::nullopt, QStringLiteral("autosave"), QStringLiteral("saveError"),
                                        kDocumentBlockEditScreen);
    co_return !error;
}

QCoro::Task<> DocumentBlockEditScreen::saveSelection(QPointer<DocumentBlockEditScreen> screen, QString id)
{
    if (!screen)
        co_return;
    // Has to be compared before the selection is overwritten. A first choice, with no record
    // before it, counts as a change too.
    const bool clientChanged = screen->m_block == DocumentBlock::Client && screen->m_selection.recordId != id;
    screen->m_selection.recordId = id;
    // The person of the previous client goes.
    if (clientChanged)
        screen->clearResponsiblePerson();
    // The new client and the cleared person go out in one write, so the row does not pair the new
    // client with the old person. The answer is not examined, as finishSave has already shown a
    // failure.
    auto save = saveNow(screen);
    co_await std::move(save);
    if (!screen)
        co_return;
    if (clientChanged)
        screen->reloadResponsibles(id);
    // The picker shows the choice and offers to edit it.
    screen->redraw();
}

void DocumentBlockEditScreen::saveAndGo(const QString &route)
{
    runDetached(saveAndNavigate(this, route));
}

// A running save outranks a failed one: with two under way, a failure of the first still shows
// Saving. Once none is running, the save that finished last decides.
void DocumentBlockEditScreen::updateIndicator()
{
    m_indicator->setState(m_savesRunning > 0 ? AutosaveIndicator::State::Saving
                          : m_lastSaveFailed ? AutosaveIndicator::State::Error
                                             : AutosaveIndicator::State::Saved);
}

// Only the first call has an effect, so the destructor adds nothing after a normal leave. m_left
// also keeps scheduleSave from starting the timer again.
void DocumentBlockEditScreen::flushOnLeave(bool report)
{
    if (m_left)
        return;
    m_left = true;
    if (std::optional<QCoro::Task<>> flush = startFlush(report))
        runDetached(std::move(*flush));
}

QCoro::Task<> DocumentBlockEditScreen::saveBeforeClose()
{
    // m_left is not set here, so edits made after this call are still saved. If the screen was
    // already left, flushOnLeave has taken the changes and only the base class is asked.
    std::optional<QCoro::Task<>> flush;
    if (!m_left)
        flush = startFlush(true);
    if (flush)
        return std::move(*flush);
    return UnsavedWork::saveBeforeClose();
}

// A QCoro task starts running when it is called, so the write is already under way when the task
// is returned. m_requested moves forward, so a later call compares with what this one writes. The
// save count and the indicator stay untouched, because flushBlock does not report back to the
// screen.
std::optional<QCoro::Task<>> DocumentBlockEditScreen::startFlush(bool report)
{
    m_timer->stop();
    if (!m_loaded || !m_document)
        return std::nullopt;
    const ColumnMap changed = changesAgainst(currentValues(), m_requested);
    if (changed.isEmpty())
        return std::nullopt;
    m_requested = currentValues();
    return flushBlock(m_documents, report ? &errorReporting() : nullptr, m_documentId, changed);
}

void DocumentBlockEditScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Labels get their text when they are created, so a new language needs a new body as well as a
    // new title.
    if (event->type() == QEvent::LanguageChange && m_appBar) {
        retranslate();
        redraw();
    }
}

QString DocumentBlockEditScreen::titleWithoutDocument() const
{
    return AppLocalizations::text(QStringLiteral("edit"));
}

void DocumentBlockEditScreen::retranslate()
{
    m_appBar->setTitle(m_document ? DocumentBlockLabels::label(m_block, appTranslate(), m_document->documentType)
                                  : titleWithoutDocument());
}

// Replaces the whole body with one built from the current state. Typed texts survive because
// m_fields keeps them apart from the widgets; focus and scroll position are carried over by hand.
// Pointers to controls of the old body must not be used afterwards.
void DocumentBlockEditScreen::redraw()
{
    if (!m_scroll || !m_document)
        return;
    QString focusedKey;
    if (QWidget *focused = body() ? body()->focusWidget() : nullptr) {
        if (body()->isAncestorOf(focused))
            focusedKey = redrawFocusKey(focused, body());
    }

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("blockEditBody"));
    auto *column = new QWidget(content);
    column->setMaximumWidth(kContentMaxWidth);
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(16, 16, 16, 24);
    outer->addWidget(column);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildBody(layout);
    layout->addStretch();
    // The previous body may be running the slot that asked for this redraw: it goes later.
    // The page stays where it was scrolled to.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // QScrollArea::setWidget deletes the widget it held at once. Taking that widget out first
    // keeps it alive until control is back in the event loop.
    if (QWidget *previous = m_scroll->takeWidget())
        previous->deleteLater();
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrolled);

    // Tab runs from the back arrow through the body to the navigation bar.
    QWidget *previous = m_appBar->backButton();
    for (QWidget *widget : content->findChildren<QWidget *>()) {
        // Popups of drop-downs are windows of their own.
        if (widget->window() != window() || widget->isWindow())
            continue;
        // A widget with a focus proxy hands its focus on, so it takes no place of its own in the
        // chain.
        if (widget->focusPolicy() & Qt::TabFocus && !widget->focusProxy()) {
            if (previous)
                setTabOrder(previous, widget);
            previous = widget;
        }
    }
    if (previous && m_navBar) {
        setTabOrder(previous, m_navBar->backButton());
        setTabOrder(m_navBar->backButton(), m_navBar->nextButton());
    }

    if (focusedKey.isEmpty())
        return;
    // The first control with the same key takes the focus. If the new body has no such control,
    // the focus is not restored.
    for (QWidget *widget : content->findChildren<QWidget *>()) {
        if (redrawFocusKey(widget, content) == focusedKey) {
            widget->setFocus();
            break;
        }
    }
}

// Blocks with a directory table get their picker first, then the fields of the block follow.
// Company and equipment end with the picker, as the default case adds nothing. m_document must be
// set, which redraw has checked.
void DocumentBlockEditScreen::buildBody(QVBoxLayout *layout)
{
    if (pickerTable(m_block)) {
        DirectoryRecordPicker::Options options;
        options.block = m_block;
        options.documentId = m_documentId;
        options.fromPreview = m_fromPreview;
        options.clientId = m_document->clientId;
        options.selectedId = m_selection.recordId;
        // The rows of the last read, kept by onRowsRead below, so that a redraw does not show an
        // empty drop-down until the new picker has read.
        options.shownRows = m_pickerRows;
        options.onChosen = [this](const QString &id) { runDetached(saveSelection(this, id)); };
        // Unlike the navigation bar, this does not wait for a save: leaving the screen writes
        // pending changes through flushOnLeave.
        options.onNavigate = [this](const QString &route) { m_navigator.go(route); };
        options.onRowsRead = [this](const QList<DirectoryRowTitle> &rows) { m_pickerRows = rows; };
        layout->addWidget(new DirectoryRecordPicker(std::move(options), directories()));
    }
    switch (m_block) {
    case DocumentBlock::InspectionBasis:
    case DocumentBlock::InspectionLocation:
    case DocumentBlock::Conclusion:
        addGenericFields(layout);
        break;
    case DocumentBlock::Photos:
        addGenericFields(layout);
        layout->addWidget(photosCard());
        break;
    case DocumentBlock::Client:
        layout->addWidget(new PartySection(PartySection::Kind::ClientResponsible, *this));
        break;
    case DocumentBlock::ResponsiblePerson:
        layout->addWidget(new PartySection(PartySection::Kind::Responsible, *this));
        break;
    case DocumentBlock::Employee:
        layout->addWidget(new PartySection(PartySection::Kind::Employee, *this));
        break;
    case DocumentBlock::RepairObject:
        layout->addWidget(new RepairObjectFields(*m_fields, directories(), pickerScope()));
        break;
    case DocumentBlock::Agreement:
        layout->addWidget(new AgreementFields(*m_fields, this));
        layout->addSpacing(kFieldGap);
        break;
    default:
        break;
    }
}

void DocumentBlockEditScreen::addGenericFields(QVBoxLayout *layout)
{
    const QList<BlockFieldSpec> specs = blockFieldSpecs(m_block);
    for (qsizetype i = 0; i < specs.size(); ++i) {
        const BlockFieldSpec &spec = specs.at(i);
        // The last field gets Done and the others Next: with three specs, indexes 0 and 1 get Next
        // and index 2 gets Done.
        const TextInputAction action = i + 1 < specs.size() ? TextInputAction::Next : TextInputAction::Done;
        const KelmorTextInputConfig config = KelmorTextInputConfig::forProfile(
            kelmorProfileForField(spec.column, spec.lines), action, spec.lines > 1);
        auto *field = new LabeledTextField(genericFieldLabel(spec, m_document->documentType), spec.lines, config);
        field->setObjectName(QStringLiteral("field_") + spec.column);
        m_fields->bind(field, spec.column);
        layout->addWidget(field);
        layout->addSpacing(kFieldGap);
    }
}

QWidget *DocumentBlockEditScreen::photosCard()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("blockPhotosCard"));
    markCard(card);
    const ColorScheme &scheme = shownTheme(this).scheme;
    auto *icon = new IconTile(40, 10, 24, card);
    icon->setIcon(DocumentIcons::photoLibrary());
    icon->setColors(scheme.primaryContainer, scheme.onPrimaryContainer);
    // Only the title depends on the document type; below it the card shows a placeholder text, not
    // photographs.
    const bool defectReport = m_document->documentType == DocumentType::DefectReport;
    auto *title = new QLabel(
        AppLocalizations::text(defectReport ? QStringLiteral("photosBeforeDefectInspection") : QStringLiteral("blockPhotos")),
        card);
    title->setWordWrap(true);
    setTextStyle(title, TextStyle::TitleMedium);
    auto *placeholder = new QLabel(AppLocalizations::text(QStringLiteral("photosPlaceholder")), card);
    placeholder->setWordWrap(true);
    setTextStyle(placeholder, TextStyle::BodyMediumMuted);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(title);
    text->addWidget(placeholder);
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(14);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
    return card;
}

} // namespace kelmor
