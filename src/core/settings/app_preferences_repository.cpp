#include "core/settings/app_preferences_repository.h"

#include "core/settings/settings_table.h"

namespace kelmor {

QCoro::Task<std::optional<ThemeMode>> AppPreferencesRepository::themeMode()
{
    auto reading = readSetting(m_database, QString::fromLatin1(kThemeModeKey));
    const std::optional<QString> value = co_await std::move(reading);
    std::optional<ThemeMode> mode;
    if (value == QStringLiteral("light") || value == QStringLiteral("system"))
        mode = ThemeMode::Light;
    else if (value == QStringLiteral("dark"))
        mode = ThemeMode::Dark;
    co_return mode;
}

QCoro::Task<> AppPreferencesRepository::setThemeMode(ThemeMode mode)
{
    auto writing = writeSetting(m_database, QString::fromLatin1(kThemeModeKey),
                                mode == ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
    co_await std::move(writing);
}

QCoro::Task<std::optional<QString>> AppPreferencesRepository::localeCode()
{
    auto reading = readSetting(m_database, QString::fromLatin1(kLocaleKey));
    std::optional<QString> value = co_await std::move(reading);
    co_return value;
}

QCoro::Task<> AppPreferencesRepository::setLocaleCode(QString code)
{
    auto writing = writeSetting(m_database, QString::fromLatin1(kLocaleKey), code);
    co_await std::move(writing);
}

QCoro::Task<PhotoQualityProfile> AppPreferencesRepository::photoQuality()
{
    auto reading = readSetting(m_database, QString::fromLatin1(kPhotoQualityKey));
    const std::optional<QString> value = co_await std::move(reading);
    co_return photoQualityFromStorage(value);
}

QCoro::Task<> AppPreferencesRepository::setPhotoQuality(PhotoQualityProfile profile)
{
    auto writing = writeSetting(m_database, QString::fromLatin1(kPhotoQualityKey), photoQualityStorage(profile));
    co_await std::move(writing);
}

} // namespace kelmor
