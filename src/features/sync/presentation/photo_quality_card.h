#pragma once

#include "core/settings/photo_quality_profile.h"
#include "features/sync/presentation/sync_choice_rows.h"

#include <optional>

class QButtonGroup;
class QRadioButton;

namespace kelmor {

class AppPreferencesRepository;

// The photo quality card of the sync settings: the three profiles by which new
// photographs are reduced. It reads the stored profile once; a choice shows at once and
// is then stored (the photo picker reads it at its next pick).
class PhotoQualityCard : public SettingsChoiceCard {
    Q_OBJECT
public:
    explicit PhotoQualityCard(AppPreferencesRepository &preferences, QWidget *parent = nullptr);

    std::optional<PhotoQualityProfile> profile() const { return m_profile; }
    QRadioButton *profileButton(PhotoQualityProfile profile) const;

    // Shows `profile` as chosen, then stores it.
    void set(PhotoQualityProfile profile);
    void showStored(PhotoQualityProfile profile);

Q_SIGNALS:
    void loaded();

private:
    AppPreferencesRepository &m_preferences;
    std::optional<PhotoQualityProfile> m_profile;
    QButtonGroup *m_profiles = nullptr;
};

} // namespace kelmor
