#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kelmor {

// Asks for the comment of a review decision in a window-modal dialog over `parent`: up
// to three lines, optional when approving, required (not blank) when returning. `done`
// gets the trimmed text on "Confirm" and is not called on "Cancel", Esc, or when
// `parent` goes away first. Return confirms, Shift+Return starts a new line.
void askReviewComment(QWidget *parent, bool approve, std::function<void(QString)> done);

} // namespace kelmor
