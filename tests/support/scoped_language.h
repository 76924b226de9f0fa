#pragma once

#include "core/l10n/app_localizations.h"

#include <QLocale>
#include <QString>

namespace kelmor::test {

// The application's language for one test function: puts back, when it goes, the
// language (AppLocalizations) and the default QLocale that were current when it was made,
// whether the test switched them itself, through `set`, through a LocaleController or
// through the settings screen's language selector. Declare it before the widgets and
// the composition of the test, so that they are gone when the language goes back. Qt's
// own texts follow a LocaleController's translator, which leaves the application with
// its controller.
class ScopedLanguage {
public:
    // Keeps the current language, to put it back after the code under test switched it.
    ScopedLanguage() : m_language(AppLocalizations::currentLocale()), m_defaultLocale(QLocale()) {}
    explicit ScopedLanguage(const QString &code) : ScopedLanguage() { set(code); }
    ~ScopedLanguage()
    {
        AppLocalizations::setCurrentLocale(m_language);
        if (QLocale() != m_defaultLocale)
            QLocale::setDefault(m_defaultLocale);
    }
    ScopedLanguage(const ScopedLanguage &) = delete;
    ScopedLanguage &operator=(const ScopedLanguage &) = delete;

    // Switches the application's language for the rest of the scope.
    void set(const QString &code) { AppLocalizations::setCurrentLocale(code); }

private:
    QString m_language;
    QLocale m_defaultLocale;
};

} // namespace kelmor::test
