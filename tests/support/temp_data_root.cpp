#include "support/temp_data_root.h"

#include "core/database/app_database.h"
#include "core/storage/app_paths.h"

namespace kelmor::test {

TempDataRoot::TempDataRoot()
{
    AppPaths::initWithRoot(m_dir.path());
}

QString TempDataRoot::databasePath() const
{
    return m_dir.filePath(QString::fromLatin1(kDatabaseFileName));
}

} // namespace kelmor::test
