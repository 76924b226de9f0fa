#pragma once

#include "core/settings/theme_mode.h"
#include "core/settings/photo_quality_profile.h"
#include "core/settings/setting_keys.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;

// The user's theme, language and photo quality, stored in `app_settings`.
class AppPreferencesRepository {
public:
    explicit AppPreferencesRepository(AppDatabase &database) : m_database(database) {}

    // "light" and "system" read as light, "dark" as dark; anything else (also "Dark") as none.
    QCoro::Task<std::optional<ThemeMode>> themeMode();
    QCoro::Task<> setThemeMode(ThemeMode mode);
    QCoro::Task<std::optional<QString>> localeCode();
    QCoro::Task<> setLocaleCode(QString code);
    QCoro::Task<PhotoQualityProfile> photoQuality();
    QCoro::Task<> setPhotoQuality(PhotoQualityProfile profile);

    static constexpr auto kThemeModeKey = setting_keys::kThemeMode;
    static constexpr auto kLocaleKey = setting_keys::kLocale;
    static constexpr auto kPhotoQualityKey = setting_keys::kPhotoQualityProfile;

private:
    AppDatabase &m_database;
};

} // namespace kelmor
