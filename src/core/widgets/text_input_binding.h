#pragma once

#include "core/widgets/text_input_profile.h"

#include <Qt>

class QLineEdit;
class QPlainTextEdit;

namespace kelmor {

// The input-method hints of a configuration (what a desktop can carry of it).
Qt::InputMethodHints inputMethodHints(const KelmorTextInputConfig &config);

// Gives a field its configuration: the hints, and the formatters run after every edit
// by the user (typing, pasting, deleting), each keeping the cursor where it puts it.
// Text set by the program is shown as given.
void applyTextInputConfig(QLineEdit *field, const KelmorTextInputConfig &config);
// A many-line field takes the hints only; the profiles with formatters are one-line.
void applyTextInputConfig(QPlainTextEdit *field, const KelmorTextInputConfig &config);

} // namespace kelmor
