#pragma once

class QWidget;

namespace kelmor {

// Tells the user, at the bottom of `anchor`'s window, that the company every device of the
// organisation works for is not this device's to delete, and how to remove it from here.
void showBoundCompanyRefusal(QWidget *anchor);

} // namespace kelmor
