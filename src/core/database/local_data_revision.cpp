/*
 * Stores the new count before signalling, so listeners calling `value()` see it.
 */
#include "core/database/local_data_revision.h"

namespace kelmor {

int LocalDataRevision::bump()
{
    ++m_value;
    Q_EMIT changed(m_value);
    return m_value;
}

} // namespace kelmor
