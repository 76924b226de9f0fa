#pragma once

class QWidget;

namespace kelmor {

// Enables or disables `widget` (a control, or a part of a screen holding controls) while
// work it started runs. A focused control that is disabled hands its focus to the next
// one in the chain, where a second Return would press whatever stands there (a delete,
// the next card); here the focus waits on the nearest container around `widget` that
// takes it and does nothing on Return (the screen's scroll area, the router), so Esc
// still goes back, and returns to the control once `widget` is enabled again, unless
// the user went on elsewhere meanwhile or the control is gone.
void setEnabledDuringWork(QWidget *widget, bool enabled);

} // namespace kelmor
