#pragma once

#include "core/l10n/qt_translations.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace kelmor {

class AppPreferencesRepository;

// Holds the user's language and keeps it under "ui_locale". Starts in Russian; load()
// replaces that with the stored code. Every change of code makes the code current for
// AppLocalizations and for Qt's own texts (QtTranslations), sends QEvent::LanguageChange
// to the application and emits changed(), so shown screens and Qt's dialogs retranslate
// without a restart.
class LocaleController : public QObject {
    Q_OBJECT

public:
    // `qtTranslationsFolder`: where Qt's own translations lie (tests hand their own).
    explicit LocaleController(AppPreferencesRepository &preferences,
                              QString qtTranslationsFolder = QtTranslations::systemFolder(), QObject *parent = nullptr);

    // The chosen code as stored, also one the application does not support (it then
    // shows Russian).
    QString locale() const { return m_locale; }

    // Reads the stored code; an absent or empty value, or a failed read, keeps the state.
    // A choice made with setLocale while the read is pending wins over the stored value.
    QCoro::Task<> load();

    // Applies `code` at once, then stores it without waiting; a failed write is ignored
    // (the choice holds for this run).
    void setLocale(const QString &code);

Q_SIGNALS:
    void changed();

private:
    void apply(const QString &code);

    AppPreferencesRepository &m_preferences;
    QString m_locale;
    QtTranslations m_qtTexts;
    quint64 m_choices = 0;
};

} // namespace kelmor
