#include "core/theme/theme_controller.h"

#include "core/diagnostics/detached_task.h"
#include "core/settings/app_preferences_repository.h"

#include <QPointer>

namespace kelmor {

namespace {

// Runs detached: it touches no controller, so it may outlive one.
QCoro::Task<> persistThemeMode(AppPreferencesRepository &preferences, ThemeMode mode)
{
    try {
        auto writing = preferences.setThemeMode(mode);
        co_await std::move(writing);
    } catch (...) {
        // The choice stays for this run; the next start shows the stored theme.
    }
}

} // namespace

ThemeController::ThemeController(AppPreferencesRepository &preferences, QObject *parent)
    : QObject(parent), m_preferences(preferences)
{
}

QCoro::Task<> ThemeController::load()
{
    const QPointer<ThemeController> self(this);
    const quint64 choicesBefore = m_choices;
    std::optional<ThemeMode> stored;
    try {
        auto reading = m_preferences.themeMode();
        stored = co_await std::move(reading);
    } catch (...) {
        co_return;
    }
    if (!self || !stored || m_choices != choicesBefore)
        co_return;
    apply(*stored);
}

void ThemeController::setMode(ThemeMode mode)
{
    ++m_choices;
    apply(mode);
    runDetached(persistThemeMode(m_preferences, mode));
}

void ThemeController::apply(ThemeMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT changed();
}

} // namespace kelmor
