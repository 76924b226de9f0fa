/*
 * Decides how a field behaves while text is typed into it. One function maps a database column,
 * and for some names its table, to a profile; another expands a profile into capitalization,
 * keyboard, autofill, action and formatters. The column rules run from top to bottom and the first
 * match wins, so their order is part of the result.
 */
#include "core/widgets/text_input_profile.h"

namespace kelmor {

// The braced lists below fill the members by position, so they must follow the declaration order
// of the struct. Each call makes its own formatter objects, which copies of the configuration then
// share.
KelmorTextInputConfig KelmorTextInputConfig::forProfile(KelmorTextInputProfile profile,
                                                        std::optional<TextInputAction> action, bool multiline)
{
    using C = TextCapitalization;
    using K = TextKeyboardType;
    KelmorTextInputConfig c;
    switch (profile) {
    case KelmorTextInputProfile::Name:
        c = {C::Words,
             K::Name,
             true,
             true,
             QStringList{QStringLiteral("name")},
             std::nullopt,
             {std::make_shared<CapitalizeWordsTextInputFormatter>()}};
        break;
    case KelmorTextInputProfile::Organization:
        c = {C::Words, K::Text, true, true, QStringList{QStringLiteral("organizationName")}, std::nullopt, {}};
        break;
    case KelmorTextInputProfile::Sentence:
        c = {C::Sentences, multiline ? K::Multiline : K::Text, true, true, std::nullopt, std::nullopt, {}};
        break;
    case KelmorTextInputProfile::Technical:
        c = {C::None, K::Text, false, false, std::nullopt, std::nullopt, {}};
        break;
    case KelmorTextInputProfile::TechnicalUppercase:
        c = {C::Characters, K::Text, false, false, std::nullopt, std::nullopt, {}};
        break;
    case KelmorTextInputProfile::Phone:
        c = {C::None, K::Phone, false, false, QStringList{QStringLiteral("telephoneNumber")}, std::nullopt, {}};
        break;
    case KelmorTextInputProfile::Email:
        c = {C::None, K::EmailAddress, false, true, QStringList{QStringLiteral("email")}, std::nullopt, {}};
        break;
    case KelmorTextInputProfile::Number:
        c = {C::None, K::Number, false, false, std::nullopt, std::nullopt, {}};
        break;
    case KelmorTextInputProfile::Decimal:
        c = {C::None,
             K::DecimalNumber,
             false,
             false,
             std::nullopt,
             std::nullopt,
             {std::make_shared<DecimalAmountInputFormatter>()}};
        break;
    case KelmorTextInputProfile::Address:
        c = {C::Sentences,
             K::StreetAddress,
             true,
             true,
             QStringList{QStringLiteral("fullStreetAddress")},
             std::nullopt,
             {}};
        break;
    // The one profile that brings an action of its own; the others leave it unset unless the
    // caller passes one.
    case KelmorTextInputProfile::Search:
        c = {C::Sentences, K::Text, true, true, std::nullopt, TextInputAction::Search, {}};
        break;
    }
    // Done after the switch so that the caller's action also wins over the search profile's.
    if (action)
        c.action = action;
    return c;
}

// An empty argument leaves the present action as it is, so this cannot be used to clear an action.
KelmorTextInputConfig KelmorTextInputConfig::copyWith(std::optional<TextInputAction> action) const
{
    KelmorTextInputConfig copy = *this;
    if (action)
        copy.action = action;
    return copy;
}

KelmorTextInputProfile kelmorProfileForField(const QString &column, int lines, const std::optional<QString> &table)
{
    Q_UNUSED(lines) // a many-line field of an unlisted column is a sentence too
    using P = KelmorTextInputProfile;
    const QString name = column.toLower();
    // Matches the whole column name, while the next two helpers match a part of it or its end. The
    // lists must be in lower case, because the name has already been lowered.
    auto is = [&name](std::initializer_list<const char *> names) {
        for (const char *candidate : names) {
            if (name == QLatin1String(candidate))
                return true;
        }
        return false;
    };
    auto contains = [&name](std::initializer_list<const char *> parts) {
        for (const char *part : parts) {
            if (name.contains(QLatin1String(part)))
                return true;
        }
        return false;
    };
    auto endsWith = [&name](const char *suffix) { return name.endsWith(QLatin1String(suffix)); };

    if (is({"email"}) || endsWith("_email"))
        return P::Email;
    if (is({"phone"}) || endsWith("_phone"))
        return P::Phone;
    // The part match is broad: any name with "tax" in it, such as "tax_office", becomes a number
    // field.
    if (is({"inn", "registration_number"}) || contains({"tax"}))
        return P::Number;
    if (is({"quantity", "unit_price", "total_price", "labor_hours", "operating_hours", "stock_quantity"}))
        return P::Decimal;
    if (is({"address"}) || contains({"location"}))
        return P::Address;
    if (is({"vin"}))
        return P::TechnicalUppercase;
    // Must come before the "_name" rule below, which would otherwise take this column for a
    // person's name.
    if (is({"article_or_name"}))
        return P::Sentence;
    // Also stands before the name rules, so "template_name" is technical and gets no
    // capitalization.
    if (is({"article_number"}) ||
        contains({"serial", "chassis", "inventory", "state_number", "code", "path", "color", "template"}))
        return P::Technical;
    // These are people in every table, while the general "_name" ending below does not count in
    // the equipment table.
    if (is({"full_name", "person_name", "signer_name", "contact_person"}) || endsWith("_person_name") ||
        endsWith("_full_name"))
        return P::Name;
    // With no table given the comparison with "equipment" is also unequal, so "driver_name" on a
    // form without a table gets the name profile.
    if (endsWith("_name") && table != QStringLiteral("equipment"))
        return P::Name;
    // A bare "name" has no underscore and so passes the rule above. An absent table equals neither
    // literal, so there it falls through to the sentence profile.
    if (is({"name"}) && (table == QStringLiteral("companies") || table == QStringLiteral("clients")))
        return P::Organization;
    return P::Sentence;
}

} // namespace kelmor
