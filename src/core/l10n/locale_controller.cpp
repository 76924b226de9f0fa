#include "core/l10n/locale_controller.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/settings/app_preferences_repository.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace kelmor {

namespace {

// Runs detached: it touches no controller, so it may outlive one.
QCoro::Task<> persistLocale(AppPreferencesRepository &preferences, QString code)
{
    try {
        auto writing = preferences.setLocaleCode(code);
        co_await std::move(writing);
    } catch (...) {
        // The choice stays for this run; the next start shows the stored language.
    }
}

} // namespace

LocaleController::LocaleController(AppPreferencesRepository &preferences, QString qtTranslationsFolder,
                                   QObject *parent)
    : QObject(parent), m_preferences(preferences), m_locale(QStringLiteral("ru")),
      m_qtTexts(std::move(qtTranslationsFolder), m_locale)
{
    AppLocalizations::setCurrentLocale(m_locale);
}

QCoro::Task<> LocaleController::load()
{
    const QPointer<LocaleController> self(this);
    const quint64 choicesBefore = m_choices;
    std::optional<QString> stored;
    try {
        auto reading = m_preferences.localeCode();
        stored = co_await std::move(reading);
    } catch (...) {
        co_return;
    }
    if (!self || !stored || stored->isEmpty() || m_choices != choicesBefore)
        co_return;
    apply(*stored);
}

void LocaleController::setLocale(const QString &code)
{
    ++m_choices;
    apply(code);
    runDetached(persistLocale(m_preferences, code));
}

void LocaleController::apply(const QString &code)
{
    if (code == m_locale)
        return;
    m_locale = code;
    AppLocalizations::setCurrentLocale(code);
    // The language shown: Russian also for a code the application does not support.
    m_qtTexts.setLanguage(AppLocalizations::currentLocale());
    // QApplication forwards this to every top-level widget and on to its children, so
    // widgets may retranslate in changeEvent() as well as on changed().
    if (auto *app = QCoreApplication::instance()) {
        QEvent event(QEvent::LanguageChange);
        QCoreApplication::sendEvent(app, &event);
    }
    Q_EMIT changed();
}

} // namespace kelmor
