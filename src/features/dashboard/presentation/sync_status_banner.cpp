/*
 * Turns a SyncBannerStatus into a tinted icon, a headline and up to two further texts. setStatus
 * stores a changed status and refresh rebuilds everything on show from it; changeEvent runs the
 * same refresh for a new language or palette, since the labels hold finished strings and pixmaps.
 * The text accessors read the labels back instead of the status, so they report what refresh last
 * put there.
 */
#include "features/dashboard/presentation/sync_status_banner.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/trailing_wrap_layout.h"
#include "features/dashboard/presentation/dashboard_icons.h"
#include "features/sync/presentation/sync_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelmor {

namespace {

using Headline = SyncBannerStatus::Headline;

// Fills the count into the translated pattern, so each language decides where the number stands:
// "{count} waiting" with 3 becomes "3 waiting".
QString pendingText(qint64 count)
{
    return l10n("syncPending").replace(QStringLiteral("{count}"), QString::number(count));
}

} // namespace

SyncStatusBanner::SyncStatusBanner(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("dashboardSyncBanner"));
    setSurfaceRole(this, SurfaceRole::OutlinedPanel);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_text = new ElidedLabel(QString(), this);
    m_text->setObjectName(QStringLiteral("dashboardSyncText"));
    setTextStyle(m_text, TextStyle::BodyMedium);
    m_waiting = new ElidedLabel(QString(), this);
    m_waiting->setObjectName(QStringLiteral("dashboardSyncWaiting"));
    setTextStyle(m_waiting, TextStyle::BodyMedium);
    m_offline = new ElidedLabel(QString(), this);
    m_offline->setObjectName(QStringLiteral("dashboardOfflineText"));
    // Asks for its whole width, which the layout gives it beside the texts or under them.
    m_offline->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setTextStyle(m_offline, TextStyle::BodySmall);
    // The texts stay whole, the count under a failure on a line of its own; the offline
    // note keeps its place at the end while all fit and goes to a line of its own under
    // them when they do not.
    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    lines->addWidget(m_text);
    lines->addWidget(m_waiting);
    m_texts = new TrailingWrapLayout(nullptr, 10, 2);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addLayout(m_texts, 1);
    m_texts->addLayout(lines);
    m_texts->addWidget(m_offline);
    m_waiting->hide();
    m_offline->hide();
    refresh();
}

void SyncStatusBanner::setStatus(const SyncBannerStatus &status)
{
    // An equal status changes nothing on screen. Language and palette changes do not pass through
    // here, so returning early cannot leave old texts or colours behind.
    if (status == m_status)
        return;
    m_status = status;
    refresh();
}

QString SyncStatusBanner::text() const
{
    return m_text->text();
}

QString SyncStatusBanner::waitingText() const
{
    // isHidden tells whether the label itself was hidden, so the answer also holds while the
    // banner or its window is not on screen; isVisible would be false then.
    return m_waiting->isHidden() ? QString() : m_waiting->text();
}

bool SyncStatusBanner::showsOffline() const
{
    return !m_offline->isHidden();
}

QString SyncStatusBanner::offlineText() const
{
    return m_offline->text();
}

bool SyncStatusBanner::isOfflineBelow() const
{
    // The place is worked out for the width the layout was last given, so after a resize the
    // answer is current only once the layout has run.
    return !m_offline->isHidden() && m_texts->placeFor(m_texts->geometry().width()) != TrailingPlace::Beside;
}

void SyncStatusBanner::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Of the labels that refresh writes to, this one is made last; once it is set, the icon and
    // the other two texts exist as well.
    if (!m_offline)
        return; // still being built
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        refresh();
}

// Works from m_status alone and sets every label and both visibilities on each run, so nothing of
// the previous headline remains and it can be called at any time after construction.
void SyncStatusBanner::refresh()
{
    const AppColors colors = AppColors::of(this);
    QString text;
    switch (m_status.headline) {
    case Headline::NotSetUp:
        m_icon->setPixmap(SyncIcons::cloudOff().pixmap(22, colors.neutral.main));
        text = l10n("offlineMode");
        break;
    case Headline::LastRunFailed:
        m_icon->setPixmap(DashboardIcons::cloudAlert().pixmap(22, colors.danger.main));
        text = l10n("syncLastRunFailed");
        break;
    case Headline::Restored:
        m_icon->setPixmap(SyncIcons::sync().pixmap(22, colors.warning.main));
        text = l10n("syncRestoredHeadline");
        break;
    case Headline::Waiting:
        m_icon->setPixmap(DashboardIcons::cloudUpload().pixmap(22, colors.warning.main));
        text = pendingText(m_status.waiting);
        break;
    case Headline::AllSynced:
        m_icon->setPixmap(DashboardIcons::cloudDone().pixmap(22, colors.success.main));
        text = l10n("syncAllSynced");
        break;
    // The headline stays empty and the icon is cleared, but the strip itself is not hidden here.
    case Headline::None:
        m_icon->clear();
        break;
    }
    m_text->setTextKeepingEnd(QString(), text);
    const bool failed = m_status.headline == Headline::LastRunFailed;
    const bool restored = m_status.headline == Headline::Restored;
    // Under restored data, what they need rather than what waits: the run sends that too.
    m_waiting->setTextKeepingEnd(QString(), restored ? l10n("syncRestoredNeedsRun") : pendingText(m_status.waiting));
    // A failure with 3 records waiting shows the count, one with 0 does not. Under the Waiting
    // headline the line stays hidden, because the headline already gives the same count.
    m_waiting->setVisible(restored || (failed && m_status.waiting > 0));
    // Set even when the note stays hidden, because offlineText reads it from the label.
    m_offline->setText(l10n("offlineMode"));
    // Tied to a failure because the NotSetUp headline uses the same words and would otherwise say
    // them twice.
    m_offline->setVisible(failed && m_status.offline);
}

} // namespace kelmor
