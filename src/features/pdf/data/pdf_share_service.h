#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace kelmor {

class ShareSink;
class SystemOpener;
struct ShareOutcome;

// Hands a written PDF to the share sheet or opens it with the system's PDF application.
class PdfShareService {
public:
    PdfShareService(ShareSink &sink, SystemOpener &opener);

    // Throws InvalidArgumentError ("path", "PDF file not found") when no file is there.
    // Answers whether the file's folder opened (the path is on the clipboard anyway).
    QCoro::Task<ShareOutcome> share(QString path);
    // Opens only a ".pdf" file that lies inside the data root (InvalidArgumentError
    // "path" otherwise, "PDF file not found" when it is missing); throws std::logic_error
    // "No application is registered to open <path>" when no application accepts it.
    QCoro::Task<> open(QString path);

private:
    ShareSink &m_sink;
    SystemOpener &m_opener;
};

} // namespace kelmor
