#include "features/directories/application/directory_bulk_delete.h"

#include "features/directories/data/directory_repository.h"

namespace kelmor {

QCoro::Task<int> deleteDirectoryRows(DirectoryRepository *directories, QString table, QList<QString> ids)
{
    int failures = 0;
    for (const QString &id : ids) {
        bool failed = false;
        try {
            auto deleting = directories->deleteRow(table, id);
            co_await std::move(deleting);
        } catch (...) {
            failed = true;
        }
        if (failed)
            ++failures;
    }
    co_return failures;
}

} // namespace kelmor
