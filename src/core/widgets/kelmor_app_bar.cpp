#include "core/widgets/kelmor_app_bar.h"

#include "core/l10n/app_localizations.h"
#include "core/navigation/go_back_or_fallback.h"
#include "core/navigation/system_back.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/elided_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace kelmor {

KelmorAppBar::KelmorAppBar(Navigator &navigator, Options options, QWidget *parent)
    : QWidget(parent), m_navigator(navigator), m_fallbackRoute(std::move(options.fallbackRoute)),
      m_onBack(std::move(options.onBack))
{
    setObjectName(QStringLiteral("KelmorAppBar"));
    setSurfaceRole(this, SurfaceRole::AppBar);
    setFixedHeight(kHeight);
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

    // Elided with "…" (the whole title in a tooltip) when the bar is too narrow.
    m_title = new ElidedLabel(options.title, this);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    setTextStyle(m_title, TextStyle::TitleLarge);
    if (options.titleWidget) {
        m_title->hide();
        options.titleWidget->setParent(this);
        layout->addWidget(options.titleWidget, 1);
    } else {
        layout->addWidget(m_title, 1);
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

QSize KelmorAppBar::sizeHint() const
{
    return {QWidget::sizeHint().width(), kHeight};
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
