#pragma once

#include "core/database/app_database.h"
#include "core/settings/setting_keys.h"
#include "core/settings/settings_table.h"

#include <QCoro/QCoroTask>

namespace bench {

// The device works for an organisation, as every signed-in device does: each read of the
// directories then weighs every row's organisation (`DirectoryScope`), which a device
// signed out skips.
inline void workForAnOrganisation(kelmor::AppDatabase &database)
{
    QCoro::waitFor(kelmor::writeSetting(database, QString::fromLatin1(kelmor::setting_keys::kSyncOrgId),
                                        QStringLiteral("org-bench")));
}

} // namespace bench
