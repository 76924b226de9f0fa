/*
 * Shows a route's text as a large centred heading, optionally under an app bar. The constructor
 * with a navigator delegates to the plain one and then puts the bar into the layout built there.
 */
#include "core/routing/placeholder_screen.h"

#include "core/widgets/kelmor_app_bar.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

PlaceholderScreen::PlaceholderScreen(const QString &route, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlaceholderScreen"));
    setProperty("route", route);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(route, this);
    title->setObjectName(QStringLiteral("placeholderTitle"));
    QFont font = title->font();
    // Scales the label's own font: 10 pt becomes 16 pt.
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
}

PlaceholderScreen::PlaceholderScreen(const QString &route, Navigator &navigator, const QString &fallbackRoute,
                                     QWidget *parent)
    : PlaceholderScreen(route, parent)
{
    m_appBar = new KelmorAppBar(navigator, {route, fallbackRoute}, this);
    // The cast holds because the delegated constructor installs a QVBoxLayout; change both
    // together.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // Without margins the bar reaches the edges of the page.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->insertWidget(0, m_appBar);
}

void PlaceholderScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The form without a navigator has no bar and leaves the focus alone.
    if (m_appBar && m_appBar->backButton())
        m_appBar->backButton()->setFocus(Qt::OtherFocusReason);
}

} // namespace kelmor
