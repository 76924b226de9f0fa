#pragma once

#include <QString>

class QWidget;

namespace kelmor {

struct ShareOutcome;

// The duration of a message that names a path: long enough to read it.
inline constexpr int kShareNoticeDurationMs = 8000;

// Where a shared file is when its folder could not be opened (no file manager): the
// text of "shareFolderNotOpened" with the path that is on the clipboard. Empty when
// the folder opened.
QString shareOutcomeNotice(const ShareOutcome &outcome);

// After a share: when the folder did not open, shows that notice in the message bar of
// `anchor`'s window, below `shownBefore` (the screen's own message about the file, which
// the bar would otherwise replace at once). Nothing when the folder opened.
void tellShareOutcome(QWidget *anchor, const ShareOutcome &outcome, const QString &shownBefore = {});

} // namespace kelmor
