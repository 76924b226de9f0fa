#pragma once

#include "core/settings/setting_keys.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace kelmor {

class AppDatabase;
class SyncConfigStore;

// Another account signs in while this device still holds document changes of the
// previous one that never reached the server.
class DeviceHasUnsentWork : public std::runtime_error {
public:
    DeviceHasUnsentWork(QString owner, int count);
    const QString &owner() const { return m_owner; }
    int count() const { return m_count; }

private:
    QString m_owner;
    int m_count;
};

// What the membership-ended wipe removed and what it left.
struct MembershipWipeResult {
    int removed = 0; // documents deleted with their rows
    int kept = 0;    // documents kept because of unsent or never-sent work
};

// The documents on a device belong to one account (`device_owner_account`, the e-mail
// trimmed and in lower case). A different account takes the device only after the
// previous one's document data is gone, and never while some of it is unsent.
class DeviceOwner {
public:
    static constexpr auto kOwnerKey = setting_keys::kDeviceOwnerAccount;

    DeviceOwner(AppDatabase &database, SyncConfigStore &store);

    QCoro::Task<std::optional<QString>> owner();

    // Makes `email` the owner. The first owner keeps the documents already here; a new
    // owner after another one gets an empty device. Returns the documents removed;
    // throws DeviceHasUnsentWork (and changes nothing) while the previous owner's
    // changes wait in the outbox.
    QCoro::Task<int> claimFor(QString email);

    // Outbox rows of document-owned tables, refused ones included.
    QCoro::Task<int> unsentCount();

    // Deletes every row of the document-owned tables and their outbox rows in one
    // transaction, then rewinds the pull cursor. Returns the documents there were.
    QCoro::Task<int> clearSyncedWork();

    // The wipe when the company ends the membership: removes the synchronised documents
    // that hold nothing unsent, keeps the rest for the user, and rewinds the cursor.
    QCoro::Task<MembershipWipeResult> clearSyncedWorkKeepingUnsent();

private:
    AppDatabase &m_database;
    SyncConfigStore &m_store;
};

} // namespace kelmor
