#include "features/sync/application/company_admin_state.h"

#include "features/sync/data/sync_config_store.h"

#include <QCoro/QCoroSignal>

namespace kelmor {

CompanyAdminState::CompanyAdminState(SyncConfigStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    connect(&m_store, &SyncConfigStore::sessionChanged, this, &CompanyAdminState::refresh);
    refresh();
}

void CompanyAdminState::refresh()
{
    // Only the newest read counts: an older one may finish last.
    m_read.start<bool>(this, m_store.isAdmin(), [this](bool flag) { show(flag); },
                       [this](std::exception_ptr) { show(std::nullopt); });
}

void CompanyAdminState::show(std::optional<bool> flag)
{
    m_value = flag;
    Q_EMIT changed();
}

QCoro::Task<bool> CompanyAdminState::current()
{
    if (!m_value && !m_read.isRunning())
        refresh();
    // `changed` comes only with the newest read's answer.
    while (m_read.isRunning()) {
        auto answered = qCoro(this, &CompanyAdminState::changed);
        co_await std::move(answered);
    }
    co_return m_value.value_or(false);
}

} // namespace kelmor
