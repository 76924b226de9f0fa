/*
 * Takes the list of joined companies from the settings, puts it into Russian sentences and shows
 * them on a card until the user dismisses it. refresh() starts a detached task that reads the
 * names and then the organisation's name, and hands both to show() if the card still exists.
 * Taking empties the stored list, so m_shown is what keeps the names between refreshes, and new
 * ones are merged into it. The text is rebuilt from that whole list each time.
 */
#include "features/sync/presentation/companies_joined_note.h"

#include "core/diagnostics/detached_task.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/presentation/account_screen_parts.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace kelmor {
namespace {

struct JoinedCompanies {
    QList<JoinedCompany> companies;
    // Stays empty when no company row is set or its profile is not found; the sentence then does
    // without a name.
    QString organisation;
};

// The names not told yet, with the name of the company they became; the names are
// forgotten as they are handed over.
QCoro::Task<JoinedCompanies> takeJoined(SyncConfigStore *store, CompanyProfileRepository *companies)
{
    JoinedCompanies joined;
    auto taking = store->takeCompaniesJoined();
    joined.companies = co_await std::move(taking);
    // With nothing to tell, the organisation's name is not looked up, and the empty list keeps the
    // card as it was.
    if (joined.companies.isEmpty())
        co_return joined;
    auto readingRow = store->companyRowId();
    const std::optional<QString> row = co_await std::move(readingRow);
    if (row) {
        auto readingCompany = companies->byId(*row);
        const std::optional<CompanyProfile> company = co_await std::move(readingCompany);
        if (company)
            joined.organisation = company->name;
    }
    co_return joined;
}

QCoro::Task<> showTaken(QPointer<CompaniesJoinedNote> note, SyncConfigStore *store, CompanyProfileRepository *companies,
                        std::function<void(JoinedCompanies)> show)
{
    auto taking = takeJoined(store, companies);
    JoinedCompanies joined = co_await std::move(taking);
    // The callback holds a bare pointer to the card, so it may run only while the guarded pointer
    // is still set.
    if (note && !joined.companies.isEmpty())
        show(std::move(joined));
}

QString quoted(const QString &name)
{
    return QStringLiteral("«") + name + QStringLiteral("»");
}

// How the field of a company is named to the user.
QString fieldLabel(const QString &column)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("name"), QStringLiteral("название")},
        {QStringLiteral("inn"), QStringLiteral("ИНН")},
        {QStringLiteral("address"), QStringLiteral("адрес")},
        {QStringLiteral("phone"), QStringLiteral("телефон")},
        {QStringLiteral("email"), QStringLiteral("e-mail")},
        {QStringLiteral("website"), QStringLiteral("сайт")},
        {QStringLiteral("brand_primary_color"), QStringLiteral("основной цвет")},
        {QStringLiteral("brand_accent_color"), QStringLiteral("акцентный цвет")},
    };
    // A column without a label is shown under its own name: "inn" becomes "ИНН", while "fax" would
    // stay "fax".
    return labels.value(column, column);
}

} // namespace

QString companiesJoinedText(const QList<JoinedCompany> &companies, const QString &organisation)
{
    QStringList quotedNames;
    QStringList setAside;
    for (const JoinedCompany &company : companies) {
        quotedNames.append(quoted(company.name));
        // Each company is named in the first sentence, but only one with set-aside values enters
        // the second. A company "А" with phone "123" gives «А» — телефон «123»; commas part the
        // values of one company and semicolons part the companies.
        QStringList values;
        for (const SetAsideValue &value : company.setAside)
            values.append(fieldLabel(value.column) + QLatin1Char(' ') + quoted(value.value));
        if (!values.isEmpty())
            setAside.append(quoted(company.name) + QStringLiteral(" — ") + values.join(QStringLiteral(", ")));
    }
    const QString target = organisation.isEmpty() ? QStringLiteral("компанией вашей организации")
                                                  : QStringLiteral("компанией вашей организации ") + quoted(organisation);
    // Both arguments go into one arg() call, which replaces them in a single pass. With chained
    // calls, a company name containing "%2" would be taken for a placeholder. One name selects the
    // singular sentence, and two or more the plural.
    QString text =
        quotedNames.size() == 1
            ? QStringLiteral("Компания %1 на этом устройстве стала %2: её документы и сотрудники теперь в ней.")
                  .arg(quotedNames.first(), target)
            : QStringLiteral("Компании %1 на этом устройстве стали %2: их документы и сотрудники теперь в ней.")
                  .arg(quotedNames.join(QStringLiteral(", ")), target);
    if (!setAside.isEmpty())
        text += QStringLiteral(" Не перенесены значения, которые в компании организации уже заполнены иначе: ") +
                setAside.join(QStringLiteral("; ")) + QLatin1Char('.');
    return text;
}

CompaniesJoinedNote::CompaniesJoinedNote(SyncConfigStore &store, CompanyProfileRepository &companies, QWidget *parent)
    : QFrame(parent), m_store(store), m_companies(companies)
{
    setObjectName(QStringLiteral("companiesJoinedNote"));
    markToneCard(this, CardTone::Secondary);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 12, 8);
    layout->setSpacing(4);
    layout->addWidget(accountText(QStringLiteral("Компания организации"), TextStyle::TitleSmall, this));
    m_text = accountText(QString(), TextStyle::BodyMedium, this);
    m_text->setObjectName(QStringLiteral("companiesJoinedText"));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text);
    m_dismiss = new QPushButton(QStringLiteral("Понятно"), this);
    m_dismiss->setObjectName(QStringLiteral("companiesJoinedDismiss"));
    setButtonKind(m_dismiss, ButtonKind::Text);
    activateOnReturn(m_dismiss);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(m_dismiss);
    layout->addLayout(actions);
    connect(m_dismiss, &QPushButton::clicked, this, [this] {
        // The focus stays on the screen instead of leaving it with the hidden card.
        if (m_dismiss->hasFocus())
            focusNextChild();
        // What was dismissed must leave the list, or the next refresh would merge new companies
        // into it and show the old ones again.
        m_shown.clear();
        hide();
    });
    // The card starts hidden and appears only once a take has brought something.
    hide();
}

void CompaniesJoinedNote::refresh()
{
    // Returns at once; the card changes later, when the reads are done. Calls may overlap, and
    // each brings its own part of the names.
    runDetached(showTaken(this, &m_store, &m_companies,
                          [this](JoinedCompanies joined) { show(joined.companies, joined.organisation); }));
}

QString CompaniesJoinedNote::text() const
{
    // Asks about the card's own hidden state, so the text is also returned while the surrounding
    // screen is not on display.
    return isHidden() ? QString() : m_text->text();
}

void CompaniesJoinedNote::show(const QList<JoinedCompany> &companies, const QString &organisation)
{
    // Merging comes before the text is built, so companies from an earlier take that are still
    // unread stay in the sentence. The organisation's name is taken from the current take alone.
    mergeJoinedCompanies(m_shown, companies);
    m_text->setText(companiesJoinedText(m_shown, organisation));
    m_text->setAccessibleName(m_text->text());
    // The base class must be named, because the two-argument show() declared in this class hides
    // QWidget's show().
    QFrame::show();
}

} // namespace kelmor
