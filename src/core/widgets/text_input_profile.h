#pragma once

#include "core/widgets/text_input_formatters.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kelmor {

// What kind of text a field holds; it fixes the field's input behaviour.
enum class KelmorTextInputProfile {
    Name,
    Organization,
    Sentence,
    Technical,
    TechnicalUppercase,
    Phone,
    Email,
    Number,
    Decimal,
    Address,
    Search,
};

enum class TextCapitalization { None, Words, Sentences, Characters };
enum class TextKeyboardType { Text, Multiline, Name, Phone, EmailAddress, Number, DecimalNumber, StreetAddress };
enum class TextInputAction { Next, Done, Search, Go, Send, Newline };

// The input behaviour of one profile.
struct KelmorTextInputConfig {
    TextCapitalization capitalization = TextCapitalization::None;
    TextKeyboardType keyboardType = TextKeyboardType::Text;
    bool autocorrect = false;
    bool enableSuggestions = false;
    std::optional<QStringList> autofillHints;
    std::optional<TextInputAction> action;
    QList<std::shared_ptr<const TextInputFormatter>> inputFormatters;

    // The profile's configuration; `action` replaces the profile's own when given.
    // `multiline` matters only to the sentence profile.
    static KelmorTextInputConfig forProfile(KelmorTextInputProfile profile,
                                            std::optional<TextInputAction> action = std::nullopt,
                                            bool multiline = false);
    // A copy with `action` replaced when given.
    KelmorTextInputConfig copyWith(std::optional<TextInputAction> action = std::nullopt) const;
};

// The profile of a field that edits the database column `column` of `table` (none on
// document and work-order forms), shown with `lines` lines. The column name is compared
// in lower case.
KelmorTextInputProfile kelmorProfileForField(const QString &column, int lines = 1,
                                             const std::optional<QString> &table = std::nullopt);

} // namespace kelmor
