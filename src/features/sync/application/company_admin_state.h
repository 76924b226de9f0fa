#pragma once

#include "core/common/latest_read.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class SyncConfigStore;

// Whether the signed-in account administers the selected company. Computed on first
// use and again whenever the stored session changes, so that admin-only actions follow
// the account that is signed in now.
class CompanyAdminState : public QObject {
    Q_OBJECT
public:
    explicit CompanyAdminState(SyncConfigStore &store, QObject *parent = nullptr);

    // None while not yet read (or when the read failed).
    std::optional<bool> value() const { return m_value; }
    void refresh();
    // The value once the newest read has ended (one is started when none is known);
    // unknown counts as no.
    QCoro::Task<bool> current();

Q_SIGNALS:
    void changed();

private:
    void show(std::optional<bool> flag);

    SyncConfigStore &m_store;
    std::optional<bool> m_value;
    LatestRead m_read;
};

} // namespace kelmor
