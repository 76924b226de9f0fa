#include "features/dashboard/presentation/sync_status_banner.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/trailing_wrap_layout.h"
#include "features/dashboard/presentation/dashboard_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace kelmor {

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
    m_offline = new ElidedLabel(QString(), this);
    m_offline->setObjectName(QStringLiteral("dashboardOfflineText"));
    // Asks for its whole width, which the layout gives it beside the text or under it.
    m_offline->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setTextStyle(m_offline, TextStyle::BodySmall);
    // The count stays whole; the offline note keeps its place at the end while both fit
    // and goes to a line of its own under the count when they do not.
    m_texts = new TrailingWrapLayout(nullptr, 10, 2);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addLayout(m_texts, 1);
    m_texts->addWidget(m_text);
    m_texts->addWidget(m_offline);
    m_offline->hide();
    refresh();
}

void SyncStatusBanner::setWaitingCount(qint64 count)
{
    m_count = count;
    refresh();
}

void SyncStatusBanner::setOffline(bool offline)
{
    m_offlineShown = offline;
    m_offline->setVisible(offline);
}

QString SyncStatusBanner::text() const
{
    return m_text->text();
}

QString SyncStatusBanner::offlineText() const
{
    return m_offline->text();
}

bool SyncStatusBanner::isOfflineBelow() const
{
    return !m_offline->isHidden() && m_texts->placeFor(m_texts->geometry().width()) != TrailingPlace::Beside;
}

void SyncStatusBanner::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (!m_offline)
        return; // still being built
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        refresh();
}

void SyncStatusBanner::refresh()
{
    const AppColors colors = AppColors::of(this);
    if (m_count > 0) {
        m_icon->setPixmap(DashboardIcons::cloudUpload().pixmap(22, colors.warning.main));
        m_text->setTextKeepingEnd(QString(),
                                  l10n("syncPending").replace(QStringLiteral("{count}"), QString::number(m_count)));
    } else {
        m_icon->setPixmap(DashboardIcons::cloudDone().pixmap(22, colors.success.main));
        m_text->setTextKeepingEnd(QString(), l10n("syncAllSynced"));
    }
    m_offline->setText(l10n("offlineMode"));
}

} // namespace kelmor
