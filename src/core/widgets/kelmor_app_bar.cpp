#include "core/widgets/kelmor_app_bar.h"

#include "core/l10n/app_localizations.h"
#include "core/navigation/go_back_or_fallback.h"
#include "core/navigation/system_back.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/clamped_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace kelmor {

KelmorAppBar::KelmorAppBar(Navigator &navigator, Options options, QWidget *parent)
    : QWidget(parent), m_navigator(navigator), m_fallbackRoute(std::move(options.fallbackRoute)),
      m_onBack(std::move(options.onBack))
{
    setObjectName(QStringLiteral("KelmorAppBar"));
    setSurfaceRole(this, SurfaceRole::AppBar);
    // As high as a title of two lines needs at the bar's width (sizeHint), never lower.
    setMinimumHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 12, 4);
    layout->setSpacing(8);

    if (options.showBack) {
        m_back = new QToolButton(this);
        m_back->setObjectName(QStringLiteral("appBarBack"));
        m_back->setAutoRaise(true);
        m_back->setIconSize(QSize(24, 24));
        m_back->setFixedSize(40, 40);
        m_back->setCursor(Qt::PointingHandCursor);
        setButtonKind(m_back, ButtonKind::Icon);
        activateOnReturn(m_back);
        connect(m_back, &QToolButton::clicked, this, &KelmorAppBar::handleSystemBack);
        layout->addWidget(m_back);
    } else {
        layout->addSpacing(8);
    }
    setProperty(kInterceptsSystemBackProperty, options.showBack && options.interceptSystemBack);

    // On a second line when the bar is too narrow, then elided with "…" (the whole title in
    // a tooltip); centred in the bar at the height of its lines.
    m_title = new ClampedLabel(kTitleLines, this);
    m_title->setText(options.title);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    setTextStyle(m_title, TextStyle::TitleLarge);
    if (options.titleWidget) {
        m_title->hide();
        options.titleWidget->setParent(this);
        layout->addWidget(options.titleWidget, 1);
    } else {
        layout->addWidget(m_title, 1, Qt::AlignVCenter);
    }

    for (QWidget *action : std::as_const(options.actions)) {
        action->setParent(this);
        layout->addWidget(action);
    }
    retranslate();
    updateIcon();
}

void KelmorAppBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString KelmorAppBar::title() const
{
    return m_title->text();
}

int KelmorAppBar::heightAt(int width) const
{
    return std::max(kHeight, heightForWidth(width));
}

QSize KelmorAppBar::sizeHint() const
{
    // The fixed vertical policy keeps the bar at this height: laid out once, the height its
    // title's lines need at its width.
    const bool laidOut = testAttribute(Qt::WA_Resized) || testAttribute(Qt::WA_WState_Visible);
    return {QWidget::sizeHint().width(), laidOut ? heightAt(width()) : kHeight};
}

void KelmorAppBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Another width may take the title to a second line or back: ask for the height that
    // follows.
    if (heightAt(width()) != height())
        updateGeometry();
}

void KelmorAppBar::handleSystemBack()
{
    if (m_onBack)
        m_onBack();
    else
        goBackOrFallback(m_navigator, m_fallbackRoute);
}

void KelmorAppBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        updateIcon();
}

void KelmorAppBar::retranslate()
{
    if (m_back) {
        m_back->setToolTip(AppLocalizations::text(QStringLiteral("back")));
        m_back->setAccessibleName(m_back->toolTip());
    }
}

void KelmorAppBar::updateIcon()
{
    if (m_back)
        m_back->setIcon(AppIcons::arrowBack().icon(24, palette().color(QPalette::WindowText)));
}

} // namespace kelmor
