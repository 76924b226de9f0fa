/*
 * Lists the device's companies as rows, with an empty page in their place when there are none, and
 * carries out what the row menus ask for. Reads of the list start in `refresh` and land in
 * `showProfiles`, which rebuilds the rows only when the result differs from `m_shown`. Activating
 * and deleting run as detached coroutines that hold the screen through a QPointer, because it may
 * be destroyed while they wait. They end in `refresh`, so the rows change through a new read and
 * are not edited in place.
 */
#include "features/company_branding/presentation/companies_screen.h"

#include "core/database/local_data_revision.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/layout/layout_size.h"
#include "core/routing/navigator.h"
#include "core/sync/bound_company.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/delete_question.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/transient_message_bar.h"
#include "features/company_branding/application/company_logo_changes.h"
#include "features/company_branding/company_providers.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/company_branding/presentation/company_list_row.h"
#include "features/company_branding/presentation/company_routes_paths.h"
#include "features/directories/presentation/bound_company_refusal.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/sync_providers.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// The providers come in as pointers of their own, not through the screen: when the screen is
// destroyed during the wait, the switch still completes and the sync still starts. They must
// outlive the coroutine.
QCoro::Task<> makeActive(QPointer<CompaniesScreen> screen, CompanyProviders *companies, SyncProviders *sync, QString id)
{
    auto activating = companies->companyProfileRepositoryProvider.read().setActive(id);
    co_await std::move(activating);
    // Reached only when `setActive` did not throw; a failure leaves the coroutine before the sync
    // is started and before the list is read again.
    sync->syncControllerProvider.read().ensureSyncReadyInBackground();
    if (screen)
        screen->refresh();
}

// Only `BoundCompanyDeletion` is turned into a message here. Any other exception leaves the
// coroutine and goes to whatever `runDetached` does with it, and the list is not read again.
QCoro::Task<> deleteCompany(QPointer<CompaniesScreen> screen, CompanyProviders *companies, QString id)
{
    // Noted in the handler and acted on further down, once it is known that the screen still
    // exists to show the refusal.
    bool refused = false;
    try {
        auto deleting = deleteCompanyWithLogo(&companies->companyProfileRepositoryProvider.read(),
                                              &companies->logoStorageServiceProvider.read(), id);
        co_await std::move(deleting);
    } catch (const BoundCompanyDeletion &) {
        // Bound to the server company while the question was asked.
        refused = true;
    }
    if (!screen)
        co_return;
    if (refused)
        showBoundCompanyRefusal(screen);
    // Runs after a refusal too; when the list then turns out the same, `showProfiles` leaves the
    // rows alone.
    screen->refresh();
}

} // namespace

// Creates all widgets before `retranslate` and `refresh`, which use them. `m_add` is made after
// the app bar, the pages and the empty view, and `changeEvent` relies on that order.
CompaniesScreen::CompaniesScreen(bool embedded, CoreProviders &core, CompanyProviders &companies, SyncProviders &sync,
                                 Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_embedded(embedded), m_companies(companies), m_sync(sync), m_navigator(navigator)
{
    setObjectName(QStringLiteral("CompaniesScreen"));
    setProperty("embedded", embedded);
    setSurfaceRole(this, SurfaceRole::Page);
    // The title is left empty here, like the texts of the empty page below; `retranslate` sets
    // them.
    m_appBar =
        new KelmorAppBar(navigator, {QString(), QStringLiteral("/settings"), {}, !embedded, !embedded, {}}, this);

    m_body = new LoadStatePages(this);
    m_empty = new EmptyState({AppIcons::officeBuilding(), QString(), QString(), [this] { openNew(); }}, m_body);
    m_empty->setObjectName(QStringLiteral("companiesEmpty"));
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("companiesColumn"));
    m_rowsLayout = new QVBoxLayout(m_column);
    // The room under the last row keeps it clear of the floating button.
    m_rowsLayout->setContentsMargins(16, 16, 16, 88);
    m_rowsLayout->setSpacing(8);
    // This stretch must stay the last item of the layout: `showProfiles` inserts the rows in front
    // of it, and it pushes them to the top.
    m_rowsLayout->addStretch();
    m_listPage = centredScrollColumn(m_column, kContentMaxWidth, m_body);
    m_body->addContent(m_listPage);
    m_body->addContent(m_empty);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_body, 1);

    // A child of the screen that is in no layout, so it floats over the list; `placeAddButton`
    // gives it its size and place.
    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("companiesAdd"));
    setButtonKind(m_add, ButtonKind::Fab);
    activateOnReturn(m_add);
    connect(m_add, &QPushButton::clicked, this, &CompaniesScreen::openNew);
    auto *newKeys = new QShortcut(QKeySequence::New, this);
    // The keys work while the focus is in this screen or one of its children, so the screen does
    // not answer them from elsewhere in the window.
    newKeys->setContext(Qt::WidgetWithChildrenShortcut);
    connect(newKeys, &QShortcut::activated, this, &CompaniesScreen::openNew);
    connect(&core.localDataRevisionProvider.read(), &LocalDataRevision::changed, this, &CompaniesScreen::dataChanged);

    retranslate();
    refresh();
}

void CompaniesScreen::dataChanged()
{
    if (isVisible())
        refresh();
    else
        m_read.drop(); // a read under way may have missed the change: the next show reads
}

// Both outcomes end in `showProfiles`, so a failure also replaces rows already on show: with two
// companies listed, a failed read removes both and brings up the empty page.
void CompaniesScreen::refresh()
{
    // A failed read shows as an empty list.
    m_read.start<QList<CompanyProfile>>(
        this, m_companies.companyProfileRepositoryProvider.read().list(DirectoryScope::device()),
        [this](QList<CompanyProfile> profiles) { showProfiles(std::move(profiles)); },
        [this](std::exception_ptr) { showProfiles({}); });
}

// Makes the rows anew instead of updating them, and carries only the focus across. The focused
// company must be found before the old rows go, and the focus can be set only once the new ones
// are in place.
void CompaniesScreen::showProfiles(QList<CompanyProfile> profiles)
{
    // Read again on every show: rows made anew for the same companies would take away the
    // focus, the hover and an open menu for nothing.
    if (m_shown == profiles)
        return;
    // `m_shown` is unset until the first result, and an unset optional equals no list. An empty
    // first result therefore passes the check above and still ends the loading state.
    m_shown = profiles;
    // The focused row keeps the focus across the new read, found by its company.
    QString focusedId;
    for (CompanyListRow *row : std::as_const(m_rows)) {
        // The first test finds the focus on a child such as the menu button; the second is needed
        // because a widget is not its own ancestor.
        if (row->isAncestorOf(focusWidget()) || row->hasFocus())
            focusedId = row->profile().id;
    }
    const bool hadFocus = !focusedId.isEmpty();
    for (CompanyListRow *row : std::as_const(m_rows)) {
        m_rowsLayout->removeWidget(row);
        row->hide();
        // Deleted later, because a signal of this very row may still be on the call stack. Until
        // then it is hidden and out of the layout.
        row->deleteLater();
    }
    m_rows.clear();
    CompanyListRow *focusTarget = nullptr;
    for (const CompanyProfile &profile : profiles) {
        auto *row = new CompanyListRow(profile, m_column);
        // The connections keep copies of the id and the profile: the loop variable refers to a
        // list that is gone by the time a row is clicked.
        const QString id = profile.id;
        connect(row, &CompanyListRow::opened, this, [this, id] { openCompany(id); });
        connect(row, &CompanyListRow::actionChosen, this,
                [this, profile](const QString &action) { handleAction(action, profile); });
        // Keeps the list's order in front of the stretch: with the stretch alone count() is 1 and
        // the first row goes in at 0, then count() is 2 and the second goes in at 1.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
        m_rows.append(row);
        if (id == focusedId)
            focusTarget = row;
    }
    // The rows come after the floating button was made: Tab reaches it after them.
    if (!m_rows.isEmpty())
        setTabOrder(m_rows.constLast()->menuButton(), m_add);
    m_body->showContent(m_rows.isEmpty() ? static_cast<QWidget *>(m_empty) : m_listPage);
    m_add->setVisible(true);
    placeAddButton();
    // When the focused company is gone, the first row takes the focus, and with no rows left the
    // button of the empty page does. If no row had the focus before, it is not moved.
    if (hadFocus) {
        if (!focusTarget && !m_rows.isEmpty())
            focusTarget = m_rows.constFirst();
        if (focusTarget)
            focusTarget->setFocus();
        else if (m_empty->actionButton())
            m_empty->actionButton()->setFocus();
    }
}

// Derived from the pages on each call, so there is no second state to keep in step.
CompaniesScreen::Body CompaniesScreen::body() const
{
    if (m_body->state() == LoadStatePages::State::Loading)
        return Body::Loading;
    return m_body->currentWidget() == m_listPage ? Body::List : Body::Empty;
}

// Any other action text does nothing.
void CompaniesScreen::handleAction(const QString &action, const CompanyProfile &profile)
{
    if (action == QLatin1String("edit"))
        openCompany(profile.id);
    else if (action == QLatin1String("active"))
        runDetached(makeActive(this, &m_companies, &m_sync, profile.id));
    else if (action == QLatin1String("delete"))
        runDetached(deleteUnlessBound(profile));
}

// This check comes before the question; `deleteCompany` still handles a refusal, since the binding
// can come about while the question is open. The profile is taken by value because it is needed
// after the wait.
QCoro::Task<> CompaniesScreen::deleteUnlessBound(CompanyProfile profile)
{
    const QPointer<CompaniesScreen> self(this);
    auto checking = m_companies.companyProfileRepositoryProvider.read().isBound(profile.id);
    const bool bound = co_await std::move(checking);
    if (!self)
        co_return;
    if (bound) {
        showBoundCompanyRefusal(this);
        co_return;
    }
    askDelete(profile);
}

// The active flag changes only the wording of the question, not the deletion.
void CompaniesScreen::askDelete(const CompanyProfile &profile)
{
    askToDelete(this, AppLocalizations::text(QStringLiteral("delete_company")),
                AppLocalizations::text(profile.isActive ? QStringLiteral("delete_active_company_confirm")
                                                        : QStringLiteral("delete_company_confirm")),
                [self = QPointer<CompaniesScreen>(this), id = profile.id] {
                    runDetached(deleteCompany(self, &self->m_companies, id));
                });
}

void CompaniesScreen::openCompany(const QString &id)
{
    m_navigator.push(companyEditPath(id));
}

void CompaniesScreen::openNew()
{
    m_navigator.push(QStringLiteral("/settings/companies/new"));
}

// Needed after each change of the screen's size or the button's text. The size is adjusted first,
// as the position is derived from it: in an 800 x 600 screen a 140 x 56 button goes to x = 800 -
// 140 - 16 = 644 and y = 600 - 56 - 16 = 528. Raising it keeps it above the list.
void CompaniesScreen::placeAddButton()
{
    m_add->adjustSize();
    m_add->move(width() - m_add->width() - 16, height() - m_add->height() - 16);
    m_add->raise();
}

void CompaniesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAddButton();
}

void CompaniesScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown again (a tab chosen, the form closed): what changed meanwhile shows. A window
    // restored from the task bar is not that; at the first show the read made with the
    // screen may still be under way, and then it is the fresh one.
    if (event->spontaneous())
        return;
    // From the second show on this reads each time. At the first show it reads only if the
    // constructor's read is no longer running.
    if (m_shownBefore || !m_read.isRunning())
        refresh();
    m_shownBefore = true;
}

void CompaniesScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Events during construction (the surface role repolishes) come before the children.
    if (event->type() == QEvent::LanguageChange && m_add)
        retranslate();
    else if (event->type() == QEvent::PaletteChange && m_add)
        m_add->setIcon(DocumentIcons::plus().icon(20, shownTheme(this).scheme.onPrimary));
}

// Also gives the widgets their first texts, from the constructor. The button is placed again at
// the end because another language changes its width.
void CompaniesScreen::retranslate()
{
    m_appBar->setTitle(AppLocalizations::text(QStringLiteral("companies")));
    m_add->setText(AppLocalizations::text(QStringLiteral("add_company")));
    m_add->setIcon(DocumentIcons::plus().icon(20, shownTheme(this).scheme.onPrimary));
    m_empty->messageLabel()->setText(AppLocalizations::text(QStringLiteral("no_companies")));
    m_empty->actionButton()->setText(AppLocalizations::text(QStringLiteral("add_company")));
    placeAddButton();
}

} // namespace kelmor
