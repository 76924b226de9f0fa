#pragma once

#include "features/sync/domain/sync_dtos.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;

// The id of the local company row of a server company: the same on every device, so
// devices that bind to one company keep one row, not one each.
QString companyIdForServerCompany(const QString &orgId);

// Whether two companies are one: the same tax number (normalised) when both have one;
// two different tax numbers never are; otherwise the same name (trimmed, any case).
bool isSameCompany(const std::optional<QString> &innA, const QString &nameA, const std::optional<QString> &innB,
                   const QString &nameB);

// What a binding decided for the local row of the bound server company.
struct SettledCompany {
    QString id;
    // Made or re-keyed by the binding: it took the server's published profile.
    bool tookProfile = false;
    // It holds a logo file of its own.
    bool holdsLogo = false;
};

// The one local company row that stands for the server company the device is bound to.
// A copy of it (the same company by `isSameCompany`, made on this device before or after
// joining) never reaches the server as a company of its own: what points at the copy
// moves to that row and the copy goes. Nothing here queues a row that nobody edited: the
// active flag is this device's own, and a row made from the server's profile is the same
// on every device.
class OrganisationCompany {
public:
    explicit OrganisationCompany(AppDatabase &database);

    // After the pull that brought the company's rows. The organisation's row is the one
    // carrying the company's id, else the oldest row that came from the server and is the
    // same company (a deletion of it not yet sent is undone: removing it from the device
    // never removes it for the company). Without one, the same company made here, else
    // the active company, is re-keyed to the company's id with what points at it; without
    // either, a row is made under that id. A re-keyed or made row takes the server's
    // profile where it has a value; a row from the server keeps its own. A re-keyed row
    // with unsent content, and a made row on an administrator's device, go out; nothing
    // else does. Copies fold into it, and it becomes the only active company.
    QCoro::Task<SettledCompany> settle(CompanySummary summary) const;

    // Folds into the row `id` the copies of it made since the binding; answers how many
    // went. A copy that was active leaves the row active.
    QCoro::Task<int> foldCopies(QString id) const;
    // Makes the company `id` the only active one: this device's own choice, sent to no one.
    QCoro::Task<> activate(QString id) const;

private:
    AppDatabase &m_database;
};

} // namespace kelmor
