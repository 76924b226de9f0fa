#include "core/widgets/text_input_binding.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace kelmor {

namespace {

using Formatters = QList<std::shared_ptr<const TextInputFormatter>>;

TextEditingValue runFormatters(const Formatters &formatters, const TextEditingValue &oldValue, TextEditingValue value)
{
    for (const auto &formatter : formatters)
        value = formatter->formatEditUpdate(oldValue, value);
    return value;
}

TextEditingValue valueOf(const QLineEdit *field)
{
    TextEditingValue value;
    value.text = field->text();
    value.selectionExtent = field->cursorPosition();
    value.selectionBase = value.selectionExtent;
    if (field->hasSelectedText()) {
        const int start = field->selectionStart();
        const int end = field->selectionEnd();
        value.selectionBase = value.selectionExtent == start ? end : start;
    }
    return value;
}

// Runs the formatters of one field and remembers the value before each edit.
class LineEditFormatting : public QObject {
public:
    LineEditFormatting(QLineEdit *field, Formatters formatters)
        : QObject(field), m_field(field), m_formatters(std::move(formatters)), m_last(valueOf(field))
    {
        connect(field, &QLineEdit::textEdited, this, [this] { onEdited(); });
        connect(field, &QLineEdit::textChanged, this, [this] { remember(); });
        connect(field, &QLineEdit::cursorPositionChanged, this, [this] { remember(); });
        connect(field, &QLineEdit::selectionChanged, this, [this] { remember(); });
    }

private:
    void remember()
    {
        if (!m_applying)
            m_last = valueOf(m_field);
    }

    void onEdited()
    {
        const TextEditingValue edited = valueOf(m_field);
        const TextEditingValue result = runFormatters(m_formatters, m_last, edited);
        if (result != edited) {
            m_applying = true;
            if (result.text != edited.text)
                m_field->setText(result.text);
            if (result.selectionBase == result.selectionExtent)
                m_field->setCursorPosition(result.selectionExtent);
            else
                m_field->setSelection(result.selectionBase, result.selectionExtent - result.selectionBase);
            m_applying = false;
        }
        m_last = valueOf(m_field);
    }

    QLineEdit *m_field;
    Formatters m_formatters;
    TextEditingValue m_last;
    bool m_applying = false;
};

} // namespace

Qt::InputMethodHints inputMethodHints(const KelmorTextInputConfig &config)
{
    Qt::InputMethodHints hints;
    switch (config.keyboardType) {
    case TextKeyboardType::Phone:
        hints |= Qt::ImhDialableCharactersOnly;
        break;
    case TextKeyboardType::EmailAddress:
        hints |= Qt::ImhEmailCharactersOnly;
        break;
    case TextKeyboardType::Number:
        hints |= Qt::ImhDigitsOnly;
        break;
    case TextKeyboardType::DecimalNumber:
        hints |= Qt::ImhFormattedNumbersOnly;
        break;
    case TextKeyboardType::Multiline:
        hints |= Qt::ImhMultiLine;
        break;
    case TextKeyboardType::Text:
    case TextKeyboardType::Name:
    case TextKeyboardType::StreetAddress:
        break;
    }
    if (config.capitalization == TextCapitalization::None)
        hints |= Qt::ImhNoAutoUppercase;
    else if (config.capitalization == TextCapitalization::Characters)
        hints |= Qt::ImhPreferUppercase;
    if (!config.enableSuggestions || !config.autocorrect)
        hints |= Qt::ImhNoPredictiveText;
    return hints;
}

void applyTextInputConfig(QLineEdit *field, const KelmorTextInputConfig &config)
{
    field->setInputMethodHints(inputMethodHints(config));
    if (!config.inputFormatters.isEmpty())
        new LineEditFormatting(field, config.inputFormatters);
}

void applyTextInputConfig(QPlainTextEdit *field, const KelmorTextInputConfig &config)
{
    // Formatters belong to one-line fields; a many-line field only takes the hints.
    field->setInputMethodHints(inputMethodHints(config));
}

} // namespace kelmor
