#pragma once

class QAbstractButton;

namespace kelmor {

// Lets Return and Enter click a focused button, as Space already does. Qt gives Return
// only to push buttons in dialogs; tool buttons (navigation destinations, the back
// arrow) need it to work from the keyboard like every other control.
void activateOnReturn(QAbstractButton *button);

} // namespace kelmor
