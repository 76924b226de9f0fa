/*
 * Rewrites a field's text after an edit: each formatter takes the value the edit produced and
 * returns the one to show. Both ignore the old value, keep no state between calls, and hand the
 * new value back untouched, composing range included, when its text needs no change.
 */
#include "core/widgets/text_input_formatters.h"

#include <algorithm>

namespace kelmor {

TextEditingValue CapitalizeWordsTextInputFormatter::formatEditUpdate(const TextEditingValue &,
                                                                     const TextEditingValue &newValue) const
{
    QString result;
    result.reserve(newValue.text.size());
    bool wordStart = true;
    for (const QChar c : newValue.text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QLatin1Char('-')) {
            wordStart = true;
            result.append(c);
            continue;
        }
        result.append(wordStart ? c.toUpper() : c);
        wordStart = false;
    }
    if (result == newValue.text)
        return newValue;
    // Each QChar is replaced by exactly one QChar, so the length stays the same and the copied
    // selection and composing range still fit.
    TextEditingValue value = newValue;
    value.text = result;
    return value;
}

TextEditingValue DecimalAmountInputFormatter::formatEditUpdate(const TextEditingValue &,
                                                               const TextEditingValue &newValue) const
{
    QString result;
    result.reserve(newValue.text.size());
    const int selectionEnd = newValue.selectionEnd();
    int removedBeforeCursor = 0;
    bool separatorTaken = false;
    for (qsizetype i = 0; i < newValue.text.size(); ++i) {
        const QChar c = newValue.text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            result.append(c);
            continue;
        }
        if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && !separatorTaken) {
            separatorTaken = true;
            result.append(c);
            continue;
        }
        if (i < selectionEnd)
            ++removedBeforeCursor;
    }
    if (result == newValue.text)
        return newValue;
    // Pasting "1a2.3.4" with the cursor at 7 drops the "a" and the second point: the text becomes
    // "12.34" and the cursor 7 - 2 = 5. The selection collapses to that cursor and the composing
    // range is cleared.
    const int cursor = std::clamp(selectionEnd - removedBeforeCursor, 0, int(result.size()));
    return TextEditingValue{result, cursor, cursor, -1, -1};
}

} // namespace kelmor
