#include "core/theme/theme_applier.h"

#include "core/theme/app_theme.h"
#include "core/theme/theme_controller.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace kelmor {

namespace {

// A snapshot of the window's old look laid over it and faded out, so the switch reads as
// one smooth change; animating the palette itself would re-polish every widget per frame.
void fadeOutSnapshot(QWidget *window, const QPixmap &snapshot)
{
    auto *cover = new QLabel(window);
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    cover->setPixmap(snapshot);
    cover->setGeometry(window->rect());
    auto *effect = new QGraphicsOpacityEffect(cover);
    effect->setOpacity(1.0);
    cover->setGraphicsEffect(effect);
    cover->show();
    cover->raise();
    auto *fade = new QPropertyAnimation(effect, "opacity", cover);
    fade->setDuration(ThemeApplier::kTransitionMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InOutCubic);
    QObject::connect(fade, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
    fade->start();
}

} // namespace

ThemeApplier::ThemeApplier(ThemeController &controller, QObject *parent) : QObject(parent), m_controller(controller)
{
    // Fusion draws from the palette on every platform, which the dark theme needs.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    apply(AppTheme::forMode(controller.mode()));
    connect(&controller, &ThemeController::changed, this, &ThemeApplier::onModeChanged);
}

void ThemeApplier::apply(const AppTheme &theme)
{
    AppColors::setCurrent(theme.colors);
    QApplication::setPalette(theme.palette());
    qApp->setStyleSheet(theme.styleSheet());
}

void ThemeApplier::onModeChanged()
{
    QList<QPair<QWidget *, QPixmap>> snapshots;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->width() > 0 && window->height() > 0)
            snapshots.append({window, window->grab()});
    }
    apply(AppTheme::forMode(m_controller.mode()));
    for (const auto &[window, snapshot] : snapshots)
        fadeOutSnapshot(window, snapshot);
}

} // namespace kelmor
