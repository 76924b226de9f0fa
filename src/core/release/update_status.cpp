/*
 * Derives whether an update is offered from two version texts, and builds the result of a failed
 * check.
 */
#include "core/release/update_status.h"

#include "core/release/version_compare.h"

namespace kelmor {

bool UpdateStatus::updateAvailable() const
{
    return latest && compareVersions(current, *latest) < 0;
}

UpdateStatus UpdateStatus::failed(QString current)
{
    UpdateStatus status;
    status.current = std::move(current);
    return status;
}

} // namespace kelmor
