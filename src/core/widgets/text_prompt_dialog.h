#pragma once

#include "core/widgets/text_input_profile.h"

#include <QString>

#include <functional>

class QWidget;

namespace kelmor {

struct TextPrompt {
    QString title;
    QString label;
    KelmorTextInputConfig config;
    QString objectName;
};

// Asks for one line of text in a window-modal dialog over `parent` with "Cancel" and
// "Save"; the field takes the focus and Return saves. `done` gets the trimmed text on
// Save and is not called on Cancel, Esc, or when `parent` goes away first.
void askForText(QWidget *parent, const TextPrompt &prompt, std::function<void(QString)> done);

} // namespace kelmor
