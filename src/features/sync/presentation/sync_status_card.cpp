/*
 * Draws the sync state as a card and keeps no copy of that state. The constructor builds every
 * widget once, and showState() then rewrites their texts, visibility and progress from the
 * SyncState and Context it is given, so each call fully replaces what the previous one showed. The
 * static helpers turn a summary and a time into text. The getters at the end read back from the
 * widgets what is shown, so they follow the last showState() call.
 */
#include "features/sync/presentation/sync_status_card.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/work_focus.h"
#include "features/sync/presentation/account_screen_parts.h"
#include "features/sync/presentation/sync_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {
namespace {

// These values index the texts, the styles and m_lines alike, so their order is also the order of
// the lines on the card. StatusLineCount must stay last because it sizes the arrays. A new line
// needs its style at the same position in the constructor.
enum StatusLine { ProgressText, ErrorText, ReadyText, SummaryText, LastSyncText, HintText, StatusLineCount };

// The files of the run under way, as the state tells which way they go.
QString fileProgressText(const SyncState &state)
{
    // Any direction other than Download is worded as sending.
    const char *key = state.fileTransfer == FileTransfer::Download ? "syncReceivingFiles" : "syncSendingFiles";
    return l10n(key).arg(state.filesProcessed).arg(state.filesTotal);
}

} // namespace

QString SyncStatusCard::summaryLine(const SyncSummary &summary)
{
    // With pushed 3, pulled 5, conflicts 0, uploaded 2 and downloaded 1 this gives "Отправлено 3,
    // получено 5, конфликтов 0, файлы ↑2 ↓1". Zeros are printed here, while the held part is added
    // only when it is above zero.
    QString line = QStringLiteral("Отправлено %1, получено %2, конфликтов %3, файлы ↑%4 ↓%5")
                       .arg(summary.pushed)
                       .arg(summary.pulled)
                       .arg(summary.conflicts)
                       .arg(summary.uploaded)
                       .arg(summary.downloaded);
    // Work made for another organisation stays here until the device works for it again.
    if (summary.held > 0)
        line += QStringLiteral("; ждут другой организации: %1").arg(summary.held);
    return line;
}

QString SyncStatusCard::timeText(const QDateTime &time)
{
    // Converted to the device's time zone first, and shown without a date.
    return time.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

SyncStatusCard::SyncStatusCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("syncStatusCard"));
    markCard(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(accountText(QStringLiteral("Состояние"), TextStyle::TitleMedium, this));
    m_server = new ElidedLabel(QString(), this);
    setTextStyle(m_server, TextStyle::BodySmall);
    layout->addWidget(m_server);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("syncProgress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    layout->addWidget(m_progress);
    const TextStyle styles[StatusLineCount] = {TextStyle::BodyMedium,      TextStyle::BodyMediumError,
                                               TextStyle::BodyMedium,      TextStyle::BodyMedium,
                                               TextStyle::BodyMediumMuted, TextStyle::BodyMediumMuted};
    // Appending in the order of the styles is what makes m_lines[i] the label of status line i.
    for (const TextStyle style : styles) {
        QLabel *line = accountText(QString(), style, this);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_lines.append(line);
        layout->addWidget(line);
    }
    // Under the error, the only line shown with it.
    m_askToJoin = new QPushButton(QStringLiteral("Отправить заявку в эту компанию"), this);
    m_askToJoin->setObjectName(QStringLiteral("askToJoinButton"));
    setButtonKind(m_askToJoin, ButtonKind::Tonal);
    activateOnReturn(m_askToJoin);
    layout->addWidget(m_askToJoin, 0, Qt::AlignLeft);

    // The icon and its text share one parent widget, so hiding the row hides both and takes their
    // space out of the layout.
    m_stuckRow = new QWidget(this);
    m_stuckRow->setObjectName(QStringLiteral("stuckWarning"));
    auto *stuck = new QHBoxLayout(m_stuckRow);
    stuck->setContentsMargins(0, 4, 0, 0);
    stuck->setSpacing(8);
    auto *icon = new QLabel(m_stuckRow);
    // A fixed amber, the same in both themes.
    const QColor amberColour = AppColors::of(this).syncStuckWarning;
    icon->setPixmap(SyncIcons::warning().pixmap(20, amberColour, false, devicePixelRatioF()));
    stuck->addWidget(icon, 0, Qt::AlignTop);
    m_stuckText = new QLabel(m_stuckRow);
    m_stuckText->setWordWrap(true);
    // A changed copy of the label's own palette, so that only the text colour differs from what it
    // had.
    QPalette amber = m_stuckText->palette();
    amber.setColor(QPalette::WindowText, amberColour);
    m_stuckText->setPalette(amber);
    stuck->addWidget(m_stuckText, 1);
    layout->addWidget(m_stuckRow);

    m_sync = new QPushButton(QStringLiteral("Синхронизировать"), this);
    m_sync->setObjectName(QStringLiteral("syncNowButton"));
    setButtonKind(m_sync, ButtonKind::Filled);
    layout->addWidget(m_sync);
    // Must come last: showState() uses every widget created above. It also hides the lines that
    // have no text before the card is first seen.
    showState(SyncState{}, Context{});
}

void SyncStatusCard::showState(const SyncState &state, const Context &context)
{
    m_server->setText(context.serverAddress ? QStringLiteral("Сервер: ") + *context.serverAddress : QString());
    m_server->setVisible(context.serverAddress.has_value());
    QString texts[StatusLineCount];
    // A run counts as under way here only if the context allows syncing; otherwise the hint is
    // shown without a progress bar.
    const bool syncing = context.canSync && state.phase == SyncPhase::Syncing;
    if (context.canSync) {
        switch (state.phase) {
        case SyncPhase::Syncing:
            texts[ProgressText] = state.hasFileProgress() ? fileProgressText(state) : QStringLiteral("Синхронизация…");
            break;
        case SyncPhase::Error:
            // The prefix keeps this text non-empty, so the line shows even when the state carries
            // no error message.
            texts[ErrorText] = QStringLiteral("Ошибка: ") + state.error.value_or(QString());
            break;
        case SyncPhase::Idle:
            // restoredBehind is tested before the summary, since a summary may still be present
            // and would otherwise be shown.
            if (state.restoredBehind) {
                // No run of the restored data yet: what the card told belonged to the data replaced.
                texts[ReadyText] = l10n("syncRestoredBehind");
            } else if (!state.summary) {
                texts[ReadyText] = QStringLiteral("Готово к синхронизации с активной компанией");
            } else {
                texts[SummaryText] = summaryLine(*state.summary);
                if (state.lastSyncedAt)
                    texts[LastSyncText] = QStringLiteral("Последняя синхронизация: ") + timeText(*state.lastSyncedAt);
            }
            break;
        }
    } else {
        // The temporary password takes precedence over the advice to create a company when both
        // could apply.
        texts[HintText] = context.mustChangePassword
                              ? QStringLiteral("Смените временный пароль, затем повторите синхронизацию.")
                              : QStringLiteral("Создайте компанию в разделе «Компании» и сделайте её активной — "
                                               "синхронизация пойдёт с её данными автоматически.");
    }
    // An empty text means a hidden line, so whatever the branches above left unset disappears from
    // the previous state.
    for (int i = 0; i < StatusLineCount; ++i) {
        m_lines[i]->setText(texts[i]);
        m_lines[i]->setVisible(!texts[i].isEmpty());
    }
    // An account in a company would leave it by a request: the offer is for one in none.
    m_askToJoin->setVisible(context.canSync && context.withoutCompany && state.phase == SyncPhase::Error &&
                            state.companyInnTaken);

    m_progress->setVisible(syncing);
    if (state.hasFileProgress()) {
        // The range goes first because QProgressBar ignores a value outside it: moving from 5
        // files to 10, a value of 7 would be dropped under the old range.
        m_progress->setRange(0, int(state.filesTotal));
        m_progress->setValue(int(state.filesProcessed));
    } else {
        // A range of 0 to 0 makes QProgressBar show a busy indicator, for a run whose file counts
        // are not known.
        m_progress->setRange(0, 0);
    }

    // The warning belongs to the last summary: it stays through later phases.
    const int stuck = state.summary ? state.summary->stuck : 0;
    m_stuckText->setText(stuck > 0 ? QStringLiteral("Сервер не принимает изменений: %1. Остальное отправлено. Откройте "
                                                    "эти записи и сохраните заново — попытки начнутся сначала.")
                                         .arg(stuck)
                                   : QString());
    m_stuckRow->setVisible(stuck > 0);
    // Both Idle and Error leave the button enabled, so a failed run can be started again from
    // here.
    setEnabledDuringWork(m_sync, context.canSync && state.phase != SyncPhase::Syncing);
}

QStringList SyncStatusCard::shownLines() const
{
    QStringList shown;
    // isHidden() tells whether the line itself was hidden. isVisible() would also be false while
    // the card or its window is not on screen, and the list would come out empty.
    for (const QLabel *line : m_lines) {
        if (!line->isHidden())
            shown.append(line->text());
    }
    return shown;
}

QString SyncStatusCard::stuckWarning() const { return m_stuckRow->isHidden() ? QString() : m_stuckText->text(); }

QString SyncStatusCard::serverLine() const { return m_server->isHidden() ? QString() : m_server->text(); }

} // namespace kelmor
