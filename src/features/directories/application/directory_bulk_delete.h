#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace kelmor {

class DirectoryRepository;

// Soft-deletes the rows `ids` of `table` one after another, each awaited before the
// next; a row that fails is counted and the next one is tried. Answers the number of
// failures.
QCoro::Task<int> deleteDirectoryRows(DirectoryRepository *directories, QString table, QList<QString> ids);

} // namespace kelmor
