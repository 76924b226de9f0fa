#include "features/pdf/data/pdf_share_service.h"

#include "core/platform/share_sink.h"
#include "core/platform/system_opener.h"
#include "core/storage/app_paths.h"
#include "features/directories/domain/directory_argument_error.h"

#include <QFileInfo>
#include <QUrl>

#include <stdexcept>

namespace kelmor {
namespace {

// Inside the root by its path, and still inside once links are followed.
bool liesInsideDataRoot(const QFileInfo &info)
{
    if (!AppPaths::isStrictlyInsideRoot(info.absoluteFilePath()))
        return false;
    const QString root = QFileInfo(AppPaths::root()).canonicalFilePath();
    const QString target = info.canonicalFilePath();
    return !root.isEmpty() && target.startsWith(root + QLatin1Char('/'));
}

void requireFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw InvalidArgumentError(QStringLiteral("path"), QStringLiteral("PDF file not found"), path);
}

} // namespace

PdfShareService::PdfShareService(ShareSink &sink, SystemOpener &opener) : m_sink(sink), m_opener(opener) {}

QCoro::Task<ShareOutcome> PdfShareService::share(QString path)
{
    requireFile(path);
    auto sharing = m_sink.share(SharedFile{path, QStringLiteral("application/pdf"), QString()});
    co_return co_await std::move(sharing);
}

QCoro::Task<> PdfShareService::open(QString path)
{
    requireFile(path);
    // The system handler runs whatever is registered for the file's type: only our own
    // PDFs under the data root are handed to it.
    const QFileInfo info(path);
    if (info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0 || !liesInsideDataRoot(info))
        throw InvalidArgumentError(QStringLiteral("path"), QStringLiteral("Only PDF files in the data folder can be opened"),
                                   path);
    if (!m_opener.openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
        throw std::logic_error(QStringLiteral("No application is registered to open %1").arg(path).toStdString());
    co_return;
}

} // namespace kelmor
