#pragma once

#include <QObject>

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

Q_SIGNALS:
    void changed();

private:
    SyncConfigStore &m_store;
    std::optional<bool> m_value;
    quint64 m_generation = 0;
};

} // namespace kelmor
