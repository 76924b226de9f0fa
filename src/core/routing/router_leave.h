#pragma once

#include <functional>

class QWidget;

namespace kelmor {

// Runs `left` once, when the router takes the screen that holds `widget` off its stack
// (a pop, or a go that replaces the stack). The router does that before it builds the
// next screen and deletes the screen only later, so a write started from `left` is on
// the database's queue ahead of the next screen's first read. `widget` may be the
// screen itself or a part of it, and may be put on the router after this call; outside
// a router `left` never runs. The watch ends with `widget`.
void onLeavingRouter(QWidget *widget, std::function<void()> left);

} // namespace kelmor
