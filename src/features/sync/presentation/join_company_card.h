#pragma once

#include <functional>

class QFrame;
class QWidget;

namespace kelmor {

// The sync settings' card for an account that is in no company yet: it says so and, as
// one button (click, Return, Enter or Space), runs `onTap`, which opens the join screen.
QFrame *joinCompanyCard(std::function<void()> onTap, QWidget *parent);

} // namespace kelmor
