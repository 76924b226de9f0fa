#pragma once

#include "core/sync/untouched_rows.h"
#include "features/sync/domain/joined_company.h"
#include "features/sync/domain/sync_dtos.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;

// What folding companies into the organisation's row did on this device.
struct CompanyFold {
    // This device's companies that became the organisation's row, with their values the
    // row did not take.
    QList<JoinedCompany> joined;
    // Companies that went: their logo folders go too.
    QStringList droppedLogoFolders;
    // The company whose row was re-keyed to the organisation's id: its logo files are still
    // in its old id's folder.
    std::optional<QString> logoMovedFrom;

    bool empty() const { return joined.isEmpty() && droppedLogoFolders.isEmpty() && !logoMovedFrom; }
};

// What a binding decided for the local row of the bound server company.
struct SettledCompany {
    QString id;
    // Made or re-keyed by the binding: it took the server's published profile.
    bool tookProfile = false;
    // It holds a logo file of its own.
    bool holdsLogo = false;
    CompanyFold fold;
};

// The one local company row that stands for the server company the device is bound to.
//
// The rule it keeps, whatever the order in which devices join, sign out, remove and edit:
// every device of the company holds the company's row under one id, none holds a second
// row of the same company (`isSameCompany`), no document or employee names a company that
// went, nothing is sent for a row nobody edited, and nothing a user typed goes without a
// word: a company that becomes the row fills the row's empty fields, and a value that
// differs from the row's is named (`JoinedCompany::setAside`).
//
// Only rows of this organisation are weighed (`mayJoinOrganisation`): a row of another
// organisation is never re-keyed, folded or sent here. Demo rows are sample data and never
// become the organisation's; the user's own documents and employees made under them move
// to its row. Employees that move to the row never become its primary employee: who
// fills the organisation's new documents changes only by an edit of the row's employees.
// The person a user typed into their own company before it joined is linked to their
// account instead (`account_user_id`), and fills that user's new documents alone.
//
// What a fold sets aside is written in the fold's own transaction: the note of the
// companies that joined ("sync_companies_joined_note") and the journal's entry ("sync",
// "company_fold") commit with the row or not at all. Only the logo files follow after.
class OrganisationCompany {
public:
    explicit OrganisationCompany(AppDatabase &database);

    // When a session with the company is stored, before its first pull. The company's row
    // as this device last held it comes back if it was removed here while signed out: an
    // edit made before the removal and never sent is queued again, otherwise the row is
    // clean, so the pull brings the company's newest version. From now on it is the row
    // that cannot be deleted here.
    QCoro::Task<> protect(CompanySummary summary) const;

    // After the pull that brought the company's rows. The organisation's row is the one
    // carrying the company's id, else the oldest row of this organisation that came from
    // the server and is the same company; a deletion of it comes back for every device.
    // Without one, an administrator's device re-keys its own row of the same company (else
    // the company in use) to the company's id, the server's profile over it and its own
    // values where the profile has none, and sends it: the company gets its row once. A
    // member's device makes the row from the profile and sends nothing. Then the company in
    // use until now (unless it is a row the server has) and every company that is the same
    // company fold into the row: they fill its empty fields, what names them moves to it,
    // and they go. The primary employee of a company of this device that becomes the row
    // (re-keyed or folded) is linked to the signed-in user. The row becomes active unless
    // the device has chosen another company of the organisation.
    QCoro::Task<SettledCompany> settle(CompanySummary summary) const;

    // Before every push: folds into the row `id` the copies of it made since the binding
    // and moves the user's own work made under demo companies to it. A copy that was
    // active leaves the row active.
    QCoro::Task<CompanyFold> foldCopies(QString id) const;

private:
    AppDatabase &m_database;
};

} // namespace kelmor
