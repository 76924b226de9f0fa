#pragma once

#include "core/database/document_numbers.h"
#include "features/sync/data/sync_config_store.h"

#include <QList>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

// What a restore never undoes, as the database it replaces holds it: the counters of the
// document numbers the device has given (a number may have gone to the server, or out on
// paper) and the device's session with the sync server (its token never left the
// credential store).
struct CarriedState {
    QList<DocumentNumberParts> numbers;
    SyncConfigStore::StoredSession session;
    // The rows ("table|id") whose last change here the server took: a change of them the
    // backup still holds unsent is older than what the server has, and goes no more.
    QSet<QString> sentRows;
};

// Reads it from the database at `path`, which nothing else holds open, as the file stands;
// a device's without data when there is no file. Throws when the file cannot be read.
QCoro::Task<CarriedState> readCarriedState(QString path);

// Writes it into the restored database at `path`, which nothing else holds open yet; none
// when the replaced database could not be read. The file is opened as the application
// opens it (one of an older schema is upgraded there), its counters raised to at least the
// state's, the session carried (`SyncConfigStore::carrySessionIn`), its unsent changes of
// rows that have gone to the server since forgotten (the next pull brings their newest
// version), and it is left as one
// file without a log, ready to take the database's place. Answers whether the session
// goes on.
QCoro::Task<bool> carryStateInto(QString path, std::optional<CarriedState> state);

} // namespace kelmor
