#pragma once

#include "core/common/latest_read.h"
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
// shown them; "Понятно" hides it.
class CompaniesJoinedNote : public QFrame {
    Q_OBJECT
public:
    CompaniesJoinedNote(SyncConfigStore &store, CompanyProfileRepository &companies, QWidget *parent = nullptr);

    // Looks for companies not told yet; shows them and forgets them.
    void refresh();
    QString text() const;

private:
    void show(const QList<JoinedCompany> &companies, const QString &organisation);

    SyncConfigStore &m_store;
    CompanyProfileRepository &m_companies;
    QLabel *m_text = nullptr;
    QPushButton *m_dismiss = nullptr;
    LatestRead m_read;
};

} // namespace kelmor
