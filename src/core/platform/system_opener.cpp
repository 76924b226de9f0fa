/*
 * Passes addresses to QDesktopServices and returns its answer unchanged.
 */
#include "core/platform/system_opener.h"

#include <QDesktopServices>

namespace kelmor {

bool DesktopSystemOpener::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace kelmor
