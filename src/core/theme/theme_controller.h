#pragma once

#include "core/settings/theme_mode.h"

#include <QObject>

#include <QCoro/QCoroTask>

namespace kelmor {

class AppPreferencesRepository;

// Holds the user's theme mode and keeps it under "ui_theme_mode". Starts light; load()
// replaces that with the stored mode. ThemeApplier turns the mode into the shown theme.
class ThemeController : public QObject {
    Q_OBJECT

public:
    explicit ThemeController(AppPreferencesRepository &preferences, QObject *parent = nullptr);

    ThemeMode mode() const { return m_mode; }

    // Reads the stored mode ("light" and "system" read as light, "dark" as dark, anything
    // else as nothing); a failed read keeps the state. A choice made with setMode while
    // the read is pending wins over the stored value.
    QCoro::Task<> load();

    // Applies `mode` at once, then stores it without waiting; a failed write is ignored
    // (the choice holds for this run).
    void setMode(ThemeMode mode);

Q_SIGNALS:
    void changed();

private:
    void apply(ThemeMode mode);

    AppPreferencesRepository &m_preferences;
    ThemeMode m_mode = ThemeMode::Light;
    quint64 m_choices = 0;
};

} // namespace kelmor
