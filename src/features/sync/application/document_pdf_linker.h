#pragma once

#include <QCoro/QCoroTask>

namespace kelmor {

class AppDatabase;

// Points each live document whose PDF file is missing here at its newest PDF, when that
// file exists (after files arrived from the server or another device). Only the newest
// PDF of a document counts: an older one never stands in for a newer one that is gone.
// Writes `pdf_path` alone, without the change recorder. Returns the documents relinked.
QCoro::Task<int> linkPdfsFor(AppDatabase &database);

} // namespace kelmor
