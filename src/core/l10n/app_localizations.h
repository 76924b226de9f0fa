#pragma once

#include <QString>
#include <QStringList>

namespace kelmor {

// Text lookup by key in the current language, Russian ("ru", the default) or English
// ("en"). Placeholders such as "{count}", "{number}" and "%d" come back untouched; the
// caller fills them in. Lookups are synchronous and work on in-memory tables only.
//
// The lookup order for a key:
//   1. the release table (English for "en", Russian for any other language);
//   2. the dictionary of the language, when there is one;
//   3. the English dictionary;
//   4. the PDF and spreadsheet table (language chosen as in 1);
//   5. the key itself.
class AppLocalizations {
public:
    // The lookup above for the current language.
    static QString text(const QString &key);
    // The lookup above for the given locale; only its language code counts ("en_GB" is "en").
    static QString text(const QString &key, const QString &localeCode);

    // The language the screens show; always one of supportedLocales().
    static QString currentLocale();
    // Makes `code` the current language. A code the application does not support
    // resolves to the first supported one, "ru", as the screens cannot show it.
    static void setCurrentLocale(const QString &code);

    // "ru", then "en".
    static QStringList supportedLocales();
    // True when the language code of `localeCode` is one of the supported ones.
    static bool isSupported(const QString &localeCode);
    // The language code of a locale name: the part before "_" or "-", lower-cased, with
    // deprecated codes replaced ("iw" reads as "he", "in" as "id" and the like).
    static QString languageCode(const QString &localeCode);
};

// Shorthand for AppLocalizations::text in the current language.
QString l10n(const char *key);

} // namespace kelmor
