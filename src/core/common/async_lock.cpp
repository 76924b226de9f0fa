#include "core/common/async_lock.h"

#include <QCoro/QCoroSignal>

namespace kelmor {

QCoro::Task<> AsyncLock::lock()
{
    while (m_locked) {
        ++m_waiters;
        auto released = qCoro(this, &AsyncLock::released);
        co_await released;
        --m_waiters;
    }
    m_locked = true;
}

void AsyncLock::unlock()
{
    m_locked = false;
    Q_EMIT released();
}

QCoro::Task<> AsyncLock::waitUntilFree()
{
    while (m_locked) {
        ++m_waiters;
        auto released = qCoro(this, &AsyncLock::released);
        co_await released;
        --m_waiters;
    }
}

} // namespace kelmor
