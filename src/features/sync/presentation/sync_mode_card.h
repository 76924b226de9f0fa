#pragma once

#include "features/sync/domain/sync_mode.h"
#include "features/sync/presentation/sync_choice_rows.h"

#include <QList>

#include <memory>
#include <optional>

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace kelmor {

class AutoSyncCoordinator;
class SyncConfigStore;
struct SyncModeChanges;

// The automatic-sync card of the sync settings: the offered modes (automatic, on a
// schedule, manual) and, on a schedule, the interval chips. It reads the stored mode and
// interval once; a choice shows at once, is stored, and then the coordinator re-arms its
// timer. Choices are stored one after the other in the order they were made, also when
// the card closes meanwhile.
class SyncModeCard : public SettingsChoiceCard {
    Q_OBJECT
public:
    static const QList<SyncMode> &offeredModes();
    static const QList<int> &intervalChoices();
    // "15 мин", "30 мин"; whole hours from 60 on: "1 ч", "3 ч".
    static QString intervalLabel(int minutes);

    SyncModeCard(SyncConfigStore &store, AutoSyncCoordinator &coordinator, QWidget *parent = nullptr);
    ~SyncModeCard() override;

    std::optional<SyncMode> mode() const { return m_mode; }
    int intervalMinutes() const { return m_minutes; }
    // The row of an offered mode, the chip of an interval choice; null before the load.
    QRadioButton *modeButton(SyncMode mode) const;
    QPushButton *intervalChip(int minutes) const;
    QWidget *intervalRow() const { return m_intervalRow; }

    void setMode(SyncMode mode);
    void setInterval(int minutes);
    // Shows the stored values, once they are read.
    void showStored(SyncMode mode, int minutes);

Q_SIGNALS:
    void loaded();
    // Every choice made so far is stored and the timer re-armed.
    void changesStored();

private:
    void enqueue(std::optional<SyncMode> mode, std::optional<int> minutes);

    SyncConfigStore &m_store;
    AutoSyncCoordinator &m_coordinator;
    std::shared_ptr<SyncModeChanges> m_changes;
    std::optional<SyncMode> m_mode;
    int m_minutes = 30;
    QButtonGroup *m_modes = nullptr;
    QButtonGroup *m_chips = nullptr;
    QWidget *m_intervalRow = nullptr;
};

} // namespace kelmor
