#pragma once

#include <QString>

#include <memory>

namespace kelmor {

// The state of a text field around one edit: the text, the selection (base is where it
// started, extent where the cursor is) and the range still being composed by an input
// method (-1 when none).
struct TextEditingValue {
    QString text;
    int selectionBase = 0;
    int selectionExtent = 0;
    int composingStart = -1;
    int composingEnd = -1;

    int selectionStart() const { return std::min(selectionBase, selectionExtent); }
    int selectionEnd() const { return std::max(selectionBase, selectionExtent); }
    bool operator==(const TextEditingValue &) const = default;
};

// Turns the value after an edit into the value to show.
class TextInputFormatter {
public:
    virtual ~TextInputFormatter() = default;
    virtual TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                              const TextEditingValue &newValue) const = 0;
};

// Upper-cases the first letter of every word of a person's name; a space, line break,
// tab or hyphen starts a word. Nothing is lower-cased ("McDonald" stays).
class CapitalizeWordsTextInputFormatter : public TextInputFormatter {
public:
    TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                      const TextEditingValue &newValue) const override;
};

// Keeps digits and the first decimal separator (comma or point, left as typed) and drops
// everything else; the cursor moves back by the dropped characters that stood before it.
class DecimalAmountInputFormatter : public TextInputFormatter {
public:
    TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                      const TextEditingValue &newValue) const override;
};

} // namespace kelmor
