/*
 * Shows a tappable strip while the update holder reports an available version, and opens the
 * download page on a tap. The holder's changed signal drives refresh, which sets the text and
 * shows or hides the strip; a tap runs open, which asks page for the address at that moment. No
 * release data is kept here apart from the text on show, so the link follows the holder's current
 * status.
 */
#include "features/dashboard/presentation/update_banner.h"

#include "core/platform/system_opener.h"
#include "core/release/download_page.h"
#include "core/release/update_status_holder.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "features/dashboard/presentation/dashboard_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace kelmor {

// The tap handler captures this before the members are set up, so it may run only once
// construction is over.
UpdateBanner::UpdateBanner(UpdateStatusHolder &updates, SystemOpener &opener, std::function<QString()> serviceBaseUrl,
                           QWidget *parent)
    : TappableFrame([this] { open(); }, parent), m_updates(updates), m_opener(opener),
      m_serviceBaseUrl(std::move(serviceBaseUrl))
{
    setObjectName(QStringLiteral("dashboardUpdateBanner"));
    markToneCard(this, CardTone::PrimaryAction);
    setCursor(Qt::PointingHandCursor);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);
    m_icon = new QLabel(this);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("dashboardUpdateText"));
    // The version comes from the network: shown as it is written, never as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    setTextStyle(m_text, TextStyle::BodyMedium);
    m_openIcon = new QLabel(this);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_openIcon, 0, Qt::AlignVCenter);
    updateIcons();

    // Connected before watch() so that a change announced during that call is not missed. The
    // refresh between them shows what the holder already knows, or hides the strip.
    connect(&m_updates, &UpdateStatusHolder::changed, this, &UpdateBanner::refresh);
    refresh();
    m_updates.watch();
}

QString UpdateBanner::text() const
{
    return m_text->text();
}

QUrl UpdateBanner::page() const
{
    const auto &status = m_updates.status();
    if (!status || !status->updateAvailable())
        return {};
    // The base address is asked for on each call and not cached, so a changed one counts from the
    // next tap.
    return downloadPageUrl(status->page, m_serviceBaseUrl());
}

void UpdateBanner::refresh()
{
    const auto &status = m_updates.status();
    // Also guards the reading of latest below, which relies on updateAvailable() being true only
    // when a version is present.
    const bool shown = status && status->updateAvailable();
    // The text is Russian in both languages.
    m_text->setText(shown ? QStringLiteral("Доступна версия ") + *status->latest +
                                QStringLiteral(". Нажмите, чтобы открыть страницу загрузок.")
                          : QString());
    setAccessibleName(m_text->text());
    setVisible(shown);
}

void UpdateBanner::open()
{
    const QUrl url = page();
    // The status may have changed since the strip was drawn; page() is then empty and the tap does
    // nothing.
    if (!url.isEmpty())
        m_opener.openUrl(url);
}

void UpdateBanner::changeEvent(QEvent *event)
{
    TappableFrame::changeEvent(event);
    // Made after m_icon, so once it is set updateIcons can use both labels.
    if (!m_openIcon)
        return; // still being built
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateIcons();
}

void UpdateBanner::updateIcons()
{
    // A pixmap keeps the colour it was drawn with, so both are made again after each palette or
    // style change.
    const QColor color = shownTheme(this).scheme.onPrimaryContainer;
    m_icon->setPixmap(DashboardIcons::systemUpdate().pixmap(24, color));
    m_openIcon->setPixmap(DashboardIcons::openInNew().pixmap(20, color));
}

} // namespace kelmor
