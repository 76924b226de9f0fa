#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kelmor {

// The answer of a confirmation dialog: the confirm button, the cancel button, or the
// dialog closed without either (Esc, the window's close button).
enum class ConfirmAnswer { Yes, No, Dismissed };

struct ConfirmRequest {
    QString title;
    QString text;
    QString cancelLabel;
    QString confirmLabel;
};

// Asks in a window-modal dialog over `parent` and hands the answer to `done` once the
// dialog closes. Focus starts on the cancel button; Esc dismisses. When `parent` goes
// away first, the dialog goes with it and `done` is not called.
void askConfirmation(QWidget *parent, const ConfirmRequest &request, std::function<void(ConfirmAnswer)> done);

} // namespace kelmor
