#include "core/platform/share_sink.h"

#include "core/platform/system_opener.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace kelmor {

QCoro::Task<> DesktopShareSink::share(SharedFile file)
{
    const QFileInfo info(file.path);
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(QDir::toNativeSeparators(info.absoluteFilePath()));
    m_opener.openUrl(QUrl::fromLocalFile(info.absolutePath()));
    co_return;
}

} // namespace kelmor
