/*
 * Fills a settings card with three radio rows once the stored profile has been read, and writes
 * each new choice back. The constructor starts the read in a detached coroutine; its result goes
 * to showStored(), which builds the rows and connects them to set(). The profile's integer value
 * serves as the button id throughout, linking a row, its radio button and the stored value.
 */
#include "features/sync/presentation/photo_quality_card.h"

#include "core/diagnostics/detached_task.h"
#include "core/settings/app_preferences_repository.h"
#include "core/theme/theme_roles.h"
#include "features/sync/presentation/account_screen_parts.h"
#include "features/sync/presentation/sync_icons.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelmor {
namespace {

QCoro::Task<> loadPhotoQualityCard(QPointer<PhotoQualityCard> card, AppPreferencesRepository *preferences)
{
    auto reading = preferences->photoQuality();
    const PhotoQualityProfile profile = co_await std::move(reading);
    // The card may be destroyed while the read is suspended; the QPointer is then null and the
    // result is dropped.
    if (card)
        card->showStored(profile);
}

struct PhotoQualityChoice {
    PhotoQualityProfile profile;
    const char *title;
    const char *subtitle;
};

const PhotoQualityChoice kPhotoQualityChoices[] = {
    {PhotoQualityProfile::Economy, "Экономный", "До 1600 px — минимум трафика, достаточно для документации"},
    {PhotoQualityProfile::Standard, "Стандартный", "До 2048 px — чёткие фото в PDF при небольшом размере"},
    {PhotoQualityProfile::Original, "Максимальный", "Без уменьшения — снимок целиком, трафик в разы больше"},
};

} // namespace

PhotoQualityCard::PhotoQualityCard(AppPreferencesRepository &preferences, QWidget *parent)
    : SettingsChoiceCard(SyncIcons::photoSize(), QStringLiteral("Качество фото"), parent), m_preferences(preferences)
{
    setObjectName(QStringLiteral("photoQualityCard"));
    runDetached(loadPhotoQualityCard(this, &preferences));
}

QRadioButton *PhotoQualityCard::profileButton(PhotoQualityProfile profile) const
{
    // Null until showStored() has created the group, and null for a profile that has no row.
    return m_profiles ? qobject_cast<QRadioButton *>(m_profiles->button(int(profile))) : nullptr;
}

void PhotoQualityCard::showStored(PhotoQualityProfile profile)
{
    QVBoxLayout *column = showLoaded();
    column->addWidget(accountText(
        QStringLiteral("Фото — основной источник трафика при синхронизации. Настройка действует на новые снимки."),
        TextStyle::BodyMediumMuted, this));
    m_profiles = choiceGroup();
    for (const PhotoQualityChoice &choice : kPhotoQualityChoices) {
        auto *row = new ChoiceRadioRow(QString::fromUtf8(choice.title), QString::fromUtf8(choice.subtitle), this);
        m_profiles->addButton(row->radio(), int(choice.profile));
        column->addWidget(row);
    }
    // idClicked comes from a user's click, not from checking a button in code, so showing the
    // stored profile below doesn't write it back.
    connect(m_profiles, &QButtonGroup::idClicked, this, [this](int id) { set(PhotoQualityProfile(id)); });
    m_profile = profile;
    checkOnly(m_profiles, int(profile));
    Q_EMIT loaded();
}

void PhotoQualityCard::set(PhotoQualityProfile profile)
{
    m_profile = profile;
    if (m_profiles)
        checkOnly(m_profiles, int(profile));
    runDetached(m_preferences.setPhotoQuality(profile));
}

} // namespace kelmor
