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
    // A field of more lines: Return confirms there too, Shift+Return starts a new line.
    int lines = 1;
    // The text key of the confirming button.
    QString confirmKey = QStringLiteral("save");
    // Confirming needs a text that is not blank.
    bool required = false;
    // The title also stands as a heading above the field.
    bool showsHeading = false;
};

// Asks for a text in a window-modal dialog over `parent` with "Cancel" and the confirming
// button ("Save" unless the prompt names another); the field takes the focus and Return
// confirms. `done` gets the trimmed text on confirming and is not called on Cancel, Esc,
// or when `parent` goes away first.
void askForText(QWidget *parent, const TextPrompt &prompt, std::function<void(QString)> done);

} // namespace kelmor
