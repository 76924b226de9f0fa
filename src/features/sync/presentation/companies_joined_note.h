#pragma once

#include "features/sync/domain/joined_company.h"

#include <QFrame>
#include <QStringList>

class QLabel;
class QPushButton;

namespace kelmor {

class CompanyProfileRepository;
class SyncConfigStore;

// "Компания «…» на этом устройстве стала компанией вашей организации «…»": what a binding
// or a later fold did with the device's own companies, in one sentence, then, for each
// company whose values the organisation's company did not take, those values.
QString companiesJoinedText(const QList<JoinedCompany> &companies, const QString &organisation);

// A card on the sync screen that tells the user once which of this device's companies
// became the organisation's company (their documents and employees moved into it) and
// which of their values it did not take. They wait in the settings until the card has
// taken them; "Понятно" hides it.
class CompaniesJoinedNote : public QFrame {
    Q_OBJECT
public:
    CompaniesJoinedNote(SyncConfigStore &store, CompanyProfileRepository &companies, QWidget *parent = nullptr);

    // Takes the companies not told yet and shows them beside those the card still shows.
    // Every take is shown, also one that ends after a later one: what it took is no longer
    // in the settings.
    void refresh();
    QString text() const;

private:
    void show(const QList<JoinedCompany> &companies, const QString &organisation);

    SyncConfigStore &m_store;
    CompanyProfileRepository &m_companies;
    QLabel *m_text = nullptr;
    QPushButton *m_dismiss = nullptr;
    // What the card shows until "Понятно".
    QList<JoinedCompany> m_shown;
};

} // namespace kelmor
