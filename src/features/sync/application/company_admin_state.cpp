#include "features/sync/application/company_admin_state.h"

#include "core/diagnostics/detached_task.h"
#include "features/sync/data/sync_config_store.h"

#include <QPointer>

namespace kelmor {
namespace {

QCoro::Task<> readAdminFlag(QPointer<CompanyAdminState> state, SyncConfigStore *store, quint64 generation,
                            std::function<void(quint64, std::optional<bool>)> apply)
{
    std::optional<bool> flag;
    try {
        auto reading = store->isAdmin();
        flag = co_await std::move(reading);
    } catch (const std::exception &) {
        flag.reset();
    }
    if (state)
        apply(generation, flag);
}

} // namespace

CompanyAdminState::CompanyAdminState(SyncConfigStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    connect(&m_store, &SyncConfigStore::sessionChanged, this, &CompanyAdminState::refresh);
    refresh();
}

void CompanyAdminState::refresh()
{
    const quint64 generation = ++m_generation;
    runDetached(readAdminFlag(this, &m_store, generation, [this](quint64 readFor, std::optional<bool> flag) {
        // Only the newest read counts: an older one may finish last.
        if (readFor != m_generation)
            return;
        m_value = flag;
        Q_EMIT changed();
    }));
}

} // namespace kelmor
