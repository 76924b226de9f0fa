#pragma once

class QAbstractButton;
class QEvent;

namespace kelmor {

// Lets Return and Enter click a focused button, as Space already does. Qt gives Return
// only to push buttons in dialogs; tool buttons (navigation destinations, the back
// arrow) need it to work from the keyboard like every other control.
void activateOnReturn(QAbstractButton *button);

// Clicks `button` when `event` is a plain Return or Enter press and the button is enabled;
// says whether it did, so an event filter can take the key.
bool clickOnReturnPress(QAbstractButton *button, const QEvent *event);

} // namespace kelmor
