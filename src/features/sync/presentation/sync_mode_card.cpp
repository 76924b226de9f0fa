#include "features/sync/presentation/sync_mode_card.h"

#include "core/diagnostics/detached_task.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/wrap_layout.h"
#include "features/sync/application/auto_sync_coordinator.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/presentation/account_screen_parts.h"
#include "features/sync/presentation/sync_icons.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <deque>
#include <exception>

namespace kelmor {

// The choices waiting to be stored, shared with the coroutine that stores them so that
// it outlives the card.
struct SyncModeChanges {
    struct Change {
        std::optional<SyncMode> mode;
        std::optional<int> minutes;
    };
    std::deque<Change> pending;
    bool running = false;
    QPointer<SyncModeCard> card;
};

namespace {

QCoro::Task<> storeSyncModeChanges(std::shared_ptr<SyncModeChanges> changes, SyncConfigStore *store,
                                   AutoSyncCoordinator *coordinator)
{
    std::exception_ptr failure;
    while (!changes->pending.empty()) {
        const SyncModeChanges::Change change = changes->pending.front();
        changes->pending.pop_front();
        try {
            if (change.mode) {
                auto storing = store->setSyncMode(*change.mode);
                co_await std::move(storing);
            } else {
                auto storing = store->setSyncIntervalMinutes(*change.minutes);
                co_await std::move(storing);
            }
            auto arming = coordinator->refreshIntervalTimer();
            co_await std::move(arming);
        } catch (...) {
            // The next choice is still stored; the first failure reaches the journal.
            if (!failure)
                failure = std::current_exception();
        }
    }
    changes->running = false;
    if (changes->card)
        Q_EMIT changes->card->changesStored();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> loadSyncModeCard(QPointer<SyncModeCard> card, SyncConfigStore *store)
{
    auto readingMode = store->syncMode();
    const SyncMode mode = co_await std::move(readingMode);
    // A card closed meanwhile may have taken the store with it (a window closing).
    if (!card)
        co_return;
    auto readingMinutes = store->syncIntervalMinutes();
    const int minutes = co_await std::move(readingMinutes);
    if (card)
        card->showStored(mode, minutes);
}

struct OfferedMode {
    SyncMode mode;
    const char *title;
    const char *subtitle;
};

const OfferedMode kOfferedModes[] = {
    {SyncMode::SmartAuto, "Автоматически", "При открытии приложения, появлении сети и после готового документа"},
    {SyncMode::Interval, "По расписанию", "Автоматически + повтор с выбранным интервалом"},
    {SyncMode::Manual, "Только вручную", "Синхронизация только по кнопке"},
};

} // namespace

const QList<SyncMode> &SyncModeCard::offeredModes()
{
    static const QList<SyncMode> modes{SyncMode::SmartAuto, SyncMode::Interval, SyncMode::Manual};
    return modes;
}

const QList<int> &SyncModeCard::intervalChoices()
{
    static const QList<int> minutes{15, 30, 60, 180};
    return minutes;
}

QString SyncModeCard::intervalLabel(int minutes)
{
    return minutes < 60 ? QStringLiteral("%1 мин").arg(minutes) : QStringLiteral("%1 ч").arg(minutes / 60);
}

SyncModeCard::SyncModeCard(SyncConfigStore &store, AutoSyncCoordinator &coordinator, QWidget *parent)
    : SettingsChoiceCard(SyncIcons::sync(), QStringLiteral("Режим синхронизации"), parent), m_store(store),
      m_coordinator(coordinator), m_changes(std::make_shared<SyncModeChanges>())
{
    setObjectName(QStringLiteral("syncModeCard"));
    m_changes->card = this;
    runDetached(loadSyncModeCard(this, &store));
}

SyncModeCard::~SyncModeCard() = default;

QRadioButton *SyncModeCard::modeButton(SyncMode mode) const
{
    return m_modes ? qobject_cast<QRadioButton *>(m_modes->button(int(mode))) : nullptr;
}

QPushButton *SyncModeCard::intervalChip(int minutes) const
{
    return m_chips ? qobject_cast<QPushButton *>(m_chips->button(minutes)) : nullptr;
}

void SyncModeCard::showStored(SyncMode mode, int minutes)
{
    QVBoxLayout *column = showLoaded();
    m_modes = choiceGroup();
    for (const OfferedMode &offered : kOfferedModes) {
        auto *row = new ChoiceRadioRow(QString::fromUtf8(offered.title), QString::fromUtf8(offered.subtitle), this);
        m_modes->addButton(row->radio(), int(offered.mode));
        column->addWidget(row);
    }
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) { setMode(SyncMode(id)); });

    m_intervalRow = new QWidget(this);
    m_intervalRow->setObjectName(QStringLiteral("intervalRow"));
    auto *row = new QHBoxLayout(m_intervalRow);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(8);
    row->addWidget(accountText(QStringLiteral("Интервал:"), TextStyle::BodyMedium, m_intervalRow), 0);
    auto *chips = new WrapLayout;
    m_chips = choiceGroup();
    for (const int minutes : intervalChoices()) {
        auto *chip = new QPushButton(intervalLabel(minutes), m_intervalRow);
        setButtonKind(chip, ButtonKind::Chip);
        m_chips->addButton(chip, minutes);
        chips->addWidget(chip);
    }
    row->addLayout(chips, 1);
    connect(m_chips, &QButtonGroup::idClicked, this, &SyncModeCard::setInterval);
    column->addWidget(m_intervalRow);

    m_mode = mode;
    m_minutes = minutes;
    checkOnly(m_modes, int(mode));
    checkOnly(m_chips, minutes);
    m_intervalRow->setVisible(mode == SyncMode::Interval);
    Q_EMIT loaded();
}

void SyncModeCard::setMode(SyncMode mode)
{
    m_mode = mode;
    if (m_modes)
        checkOnly(m_modes, int(mode));
    if (m_intervalRow)
        m_intervalRow->setVisible(mode == SyncMode::Interval);
    enqueue(mode, std::nullopt);
}

void SyncModeCard::setInterval(int minutes)
{
    m_minutes = minutes;
    if (m_chips)
        checkOnly(m_chips, minutes);
    enqueue(std::nullopt, minutes);
}

void SyncModeCard::enqueue(std::optional<SyncMode> mode, std::optional<int> minutes)
{
    m_changes->pending.push_back({mode, minutes});
    if (m_changes->running)
        return;
    m_changes->running = true;
    runDetached(storeSyncModeChanges(m_changes, &m_store, &m_coordinator));
}

} // namespace kelmor
