/*
 * Puts the file's absolute path on the clipboard, then has the SystemOpener open the folder that
 * holds it. The path is copied first and returned even when the folder does not open.
 */
#include "core/platform/share_sink.h"

#include "core/platform/system_opener.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace kelmor {

QCoro::Task<ShareOutcome> DesktopShareSink::share(SharedFile file)
{
    const QFileInfo info(file.path);
    ShareOutcome outcome;
    outcome.copiedPath = QDir::toNativeSeparators(info.absoluteFilePath());
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(outcome.copiedPath);
    outcome.folderOpened = m_opener.openUrl(QUrl::fromLocalFile(info.absolutePath()));
    co_return outcome;
}

} // namespace kelmor
