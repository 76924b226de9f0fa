#pragma once

#include <QCoro/QCoroTask>

namespace kelmor {

class AppDatabase;

// Points each live document at its newest PDF (the newest actual one, when there is
// one) when that file exists here, and the document's PDF file is missing or holds other
// bytes by the recorded hashes (a PDF generated again elsewhere, after files arrived
// from the server or another device). Only the newest PDF of a document counts: an
// older one never stands in for a newer one that is gone. Writes `pdf_path` alone,
// without the change recorder. Returns the documents relinked.
QCoro::Task<int> linkPdfsFor(AppDatabase &database);

} // namespace kelmor
