#pragma once

#include <QString>

class QWidget;

namespace kelmor {

// Shows `text` as a one-line message bar at the bottom of `anchor`'s window; it goes
// away by itself after `durationMs`. A newer message replaces the one shown.
void showTransientMessage(QWidget *anchor, const QString &text, int durationMs = 4000);

} // namespace kelmor
