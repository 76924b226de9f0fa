/*
 * Keeps the three preferences as text rows, through readSetting and writeSetting. Theme and photo
 * quality are translated between enum and stored word, while the locale code passes through
 * unchanged.
 */
#include "core/settings/app_preferences_repository.h"

#include "core/settings/settings_table.h"

namespace kelmor {

QCoro::Task<std::optional<ThemeMode>> AppPreferencesRepository::themeMode()
{
    auto reading = readSetting(m_database, QString::fromLatin1(kThemeModeKey));
    const std::optional<QString> value = co_await std::move(reading);
    std::optional<ThemeMode> mode;
    // An empty optional equals none of these words, so a missing row leaves the mode empty and
    // differs from a stored "light".
    if (value == QStringLiteral("light") || value == QStringLiteral("system"))
        mode = ThemeMode::Light;
    else if (value == QStringLiteral("dark"))
        mode = ThemeMode::Dark;
    co_return mode;
}

QCoro::Task<> AppPreferencesRepository::setThemeMode(ThemeMode mode)
{
    // Only "light" or "dark" is written: a row holding "system" reads as Light and becomes "light"
    // when that mode is saved back.
    return writeSetting(m_database, QString::fromLatin1(kThemeModeKey),
                                mode == ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

QCoro::Task<std::optional<QString>> AppPreferencesRepository::localeCode()
{
    return readSetting(m_database, QString::fromLatin1(kLocaleKey));
}

QCoro::Task<> AppPreferencesRepository::setLocaleCode(QString code)
{
    return writeSetting(m_database, QString::fromLatin1(kLocaleKey), code);
}

QCoro::Task<PhotoQualityProfile> AppPreferencesRepository::photoQuality()
{
    auto reading = readSetting(m_database, QString::fromLatin1(kPhotoQualityKey));
    const std::optional<QString> value = co_await std::move(reading);
    // Unlike the theme, a missing row gives a value here: Standard.
    co_return photoQualityFromStorage(value);
}

QCoro::Task<> AppPreferencesRepository::setPhotoQuality(PhotoQualityProfile profile)
{
    return writeSetting(m_database, QString::fromLatin1(kPhotoQualityKey), photoQualityStorage(profile));
}

} // namespace kelmor
