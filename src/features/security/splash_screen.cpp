/*
 * Shows a badge, two texts and an endless progress bar while a detached coroutine runs the
 * start-up check, then navigates to the location its result names. The constructor only queues
 * that coroutine, so the check starts from the event loop once the widgets exist. The coroutine
 * holds the screen through a QPointer, because the screen can be destroyed while the check is
 * pending.
 */
#include "features/security/splash_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/navigator.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/brand_badge.h"
#include "features/security/security_providers.h"
#include "features/security/startup_service.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kelmor {
namespace {

QCoro::Task<> routeFromSplash(QPointer<SplashScreen> screen, SecurityProviders *security, Navigator *navigator)
{
    StartupResult result{StartupOutcome::Error, QStringLiteral("STARTUP_FAILED")};
    try {
        auto running = security->startupServiceProvider.read().run();
        result = co_await std::move(running);
    } catch (...) {
        // An exception, also one from building the service, still becomes a result, so the splash
        // moves on to "/startup-error?code=STARTUP_FAILED" and does not turn for ever.
        result = StartupResult{StartupOutcome::Error, QStringLiteral("STARTUP_FAILED")};
    }
    // Once the screen is gone its check no longer decides where to go: navigating now would pull
    // the user off the screen that replaced it.
    if (!screen)
        co_return;
    navigator->go(result.location());
}

} // namespace

SplashScreen::SplashScreen(SecurityProviders &security, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_security(security), m_navigator(navigator)
{
    setObjectName(QStringLiteral("SplashScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();

    auto *badge = new BrandBadge(this);
    badge->setFixedSize(badge->sizeHint());
    layout->addWidget(badge, 0, Qt::AlignHCenter);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("splashTitle"));
    setTextStyle(m_title, TextStyle::BrandTitle);
    m_title->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_title);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("splashMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    setTextStyle(m_message, TextStyle::BodyMedium);
    layout->addWidget(m_message);

    auto *progress = new QProgressBar(this);
    // Equal minimum and maximum make Qt draw a running bar without a percentage, as the check has
    // no measurable progress.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    layout->addWidget(progress, 0, Qt::AlignHCenter);
    layout->addStretch();

    // Needs both labels, which it writes to unchecked, so it comes after they are created.
    retranslate();
    // The check starts right after the screen is built.
    QTimer::singleShot(0, this, [this] { runDetached(routeFromSplash(this, &m_security, &m_navigator)); });
}

void SplashScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void SplashScreen::retranslate()
{
    m_title->setText(AppLocalizations::text(QStringLiteral("dashboardTitle")));
    m_message->setText(AppLocalizations::text(QStringLiteral("startupCheck")));
}

} // namespace kelmor
