/*
 * Reads a company's employees asynchronously and shows them as clickable cards above an add
 * button. A reload empties the list and starts the read, whose rows become plain card data first
 * and widgets only when the result is delivered. Clicks on a card or the button leave as one
 * signal, with an id or with none, so the receiver decides what opens. The list of live cards and
 * the busy flag are shared by the steps that build, clear and disable cards.
 */
#include "features/company_branding/presentation/company_employees_section.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/work_focus.h"
#include "features/directories/application/directory_card_text.h"
#include "features/directories/data/directory_repository.h"
#include "features/directories/presentation/directory_icons.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

const QString kEmployees = QStringLiteral("employees");

// The id parameters are taken by value, so the coroutine keeps its own copies while it is
// suspended and the caller's references may end. The repository is only pointed to and must
// outlive the read.
QCoro::Task<QList<CompanyEmployeeCard>> readEmployees(DirectoryRepository *directories, QString companyId,
                                                      std::optional<QString> primaryId)
{
    auto reading =
        directories->listForParent(kEmployees, QStringLiteral("company_id"), companyId, DirectoryScope::device());
    const QList<DirectoryEntity> rows = co_await std::move(reading);
    QList<CompanyEmployeeCard> cards;
    for (const DirectoryEntity &row : rows) {
        // Without a primary id no row is skipped.
        if (primaryId && row.id == *primaryId)
            continue;
        // A null or blank position becomes an empty string, while other text keeps its spaces: "
        // " gives "", but " Clerk " stays as it is.
        const QVariant position = row.values.value(QStringLiteral("position"));
        const QString positionText = position.isNull() ? QString() : position.toString();
        cards.append({row.id, directoryItemTitle(kEmployees, row),
                      positionText.trimmed().isEmpty() ? QString() : positionText});
    }
    co_return cards;
}

} // namespace

CompanyEmployeesSection::CompanyEmployeesSection(DirectoryRepository &directories, QWidget *parent)
    : QWidget(parent), m_directories(directories)
{
    setObjectName(QStringLiteral("companyEmployees"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_cardsLayout = new QVBoxLayout;
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(8);
    layout->addLayout(m_cardsLayout);
    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("addCompanyEmployee"));
    setButtonKind(m_add, ButtonKind::Outlined);
    activateOnReturn(m_add);
    connect(m_add, &QPushButton::clicked, this, [this] { Q_EMIT employeeOpened(std::nullopt); });
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addWidget(m_add);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    retranslate();
}

// The old cards go before the read starts, so none of a previous company's employees can be
// clicked meanwhile.
void CompanyEmployeesSection::reload(const QString &companyId, const std::optional<QString> &primaryEmployeeId)
{
    clearCards();
    // A failed read leaves only the button.
    m_read.start<QList<CompanyEmployeeCard>>(
        this, readEmployees(&m_directories, companyId, primaryEmployeeId),
        [this](QList<CompanyEmployeeCard> rows) { showRows(std::move(rows)); }, [](std::exception_ptr) {});
}

void CompanyEmployeesSection::showRows(QList<CompanyEmployeeCard> rows)
{
    clearCards();
    const ColorScheme &scheme = shownTheme(this).scheme;
    const AppAccent accent = directoryCardAccent(shownTheme(this));
    for (const CompanyEmployeeCard &row : rows) {
        auto *pencil = new QLabel;
        pencil->setPixmap(DocumentIcons::edit().pixmap(22, scheme.onSurfaceVariant));
        // The click handler outlives this loop and the list it walks, so it captures a copy of the
        // id rather than the row.
        const QString id = row.id;
        auto *card = new AppListCard({accent, directoryTableIcon(kEmployees), row.name,
                                      row.position.isEmpty() ? std::nullopt : std::optional<QString>(row.position),
                                      pencil, [this, id] { Q_EMIT employeeOpened(id); }, {}},
                                     this);
        card->setObjectName(QStringLiteral("companyEmployee"));
        card->setProperty("employeeId", id);
        // A read can finish while the form is busy; cards built then start disabled until
        // `setBusy(false)` reaches them.
        card->setEnabled(!m_busy);
        m_cardsLayout->addWidget(card);
        m_cards.append(card);
    }
    // New widgets join the end of the focus chain; Tab reaches the cards where they stand,
    // just before the button.
    QWidget *previous = m_add->previousInFocusChain();
    // With cards A and B and a widget P before the button, the order becomes P, A, B, button.
    // Without cards, P is simply linked to the button again.
    for (AppListCard *card : std::as_const(m_cards)) {
        setTabOrder(previous, card);
        previous = card;
    }
    setTabOrder(previous, m_add);
}

void CompanyEmployeesSection::clearCards()
{
    // Deletion waits for the event loop, since a card's own click handler may still be running.
    // Until then the card remains a child of this widget, so it is hidden at once.
    for (AppListCard *card : std::as_const(m_cards)) {
        m_cardsLayout->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
}

void CompanyEmployeesSection::setBusy(bool busy)
{
    // Kept for cards that a running read has yet to build.
    m_busy = busy;
    setEnabledDuringWork(m_add, !busy);
    for (AppListCard *card : std::as_const(m_cards))
        setEnabledDuringWork(card, !busy);
}

void CompanyEmployeesSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) && m_add)
        retranslate();
}

void CompanyEmployeesSection::retranslate()
{
    m_add->setText(AppLocalizations::text(QStringLiteral("add_company_employee")));
    // The icon is drawn in a theme colour, which is why a palette change runs this as well as a
    // language change.
    m_add->setIcon(DocumentIcons::personAdd().icon(20, shownTheme(this).scheme.primary));
}

} // namespace kelmor
