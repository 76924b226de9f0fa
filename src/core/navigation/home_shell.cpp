/*
 * Builds two bars of buttons around one stack of tab screens and keeps all three on the same tab.
 * A tab's position in allNavTabs() serves as button id, place in both button lists and page of the
 * stack, so one index addresses them all. A click goes through the button group to selectTab(),
 * which stores the tab, updates buttons and stack, then signals. Resizing and showing decide which
 * bar is visible; language and palette changes refill labels and icons.
 */
#include "core/navigation/home_shell.h"

#include "core/navigation/nav_button.h"
#include "core/theme/theme_roles.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLayoutItem>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kelmor {

namespace {

constexpr int kTabIconSize = 24;
constexpr int kNarrowRailWidth = 112;
constexpr int kExtendedRailWidth = 220;

} // namespace

HomeShell::HomeShell(NavTab initialTab, const TabFactory &factory, QWidget *parent)
    : QWidget(parent), m_selected(initialTab)
{
    setObjectName(QStringLiteral("HomeShell"));
    setSurfaceRole(this, SurfaceRole::Page);

    // Made in screen order, which is the order Tab follows: the rail at the left, the
    // content, the bottom bar below it (only one of rail and bar shows at a time).
    m_railGroup = new QButtonGroup(this);
    m_barGroup = new QButtonGroup(this);
    m_rail = buildBar(m_railGroup, m_railButtons, true);
    m_rail->setObjectName(QStringLiteral("homeShellRail"));
    setSurfaceRole(m_rail, SurfaceRole::NavigationRail);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("homeShellStack"));
    for (NavTab tab : allNavTabs()) {
        QWidget *screen = factory ? factory(tab) : nullptr;
        // A blank page stands in when there is no factory or it returns null; skipping the tab
        // would shift the stack index of those after it.
        if (!screen)
            screen = new QWidget;
        screen->setProperty("navTab", navTabName(tab));
        m_stack->addWidget(screen);
    }

    m_bottomBar = buildBar(m_barGroup, m_barButtons, false);
    m_bottomBar->setObjectName(QStringLiteral("homeShellBottomBar"));
    setSurfaceRole(m_bottomBar, SurfaceRole::BottomBar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_stack, 1);
    body->addWidget(m_bottomBar);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_rail);
    root->addLayout(body, 1);

    // These calls need the stack and both button lists complete. The initial tab is checked
    // through syncChecked(), so selectedTabChanged is not emitted for it.
    updateLabelsAndIcons();
    syncChecked();
    updateLayout();
}

QWidget *HomeShell::buildBar(QButtonGroup *group, QList<NavButton *> &buttons, bool vertical)
{
    auto *bar = new QWidget(this);
    QBoxLayout *layout =
        vertical ? static_cast<QBoxLayout *>(new QVBoxLayout(bar)) : static_cast<QBoxLayout *>(new QHBoxLayout(bar));
    // The bottom bar gives all its width to the five labels.
    layout->setContentsMargins(vertical ? 4 : 0, vertical ? 12 : 4, vertical ? 4 : 0, 4);
    layout->setSpacing(vertical ? 6 : 0);
    group->setExclusive(true);
    for (NavTab tab : allNavTabs()) {
        auto *button = new NavButton(bar);
        button->setObjectName(QStringLiteral("navTab_") + navTabName(tab));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIconSize(QSize(kTabIconSize, kTabIconSize));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The bar shares any width among its destinations; the rail sets its own width.
        button->setSizePolicy(vertical ? QSizePolicy::Expanding : QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The narrow rail's labels may take a second line; the bottom bar keeps its height.
        button->setLabelLines(vertical ? 2 : 1);
        button->setCursor(Qt::PointingHandCursor);
        group->addButton(button, int(allNavTabs().indexOf(tab)));
        layout->addWidget(button);
        buttons.append(button);
    }
    if (vertical)
        layout->addStretch();
    // idClicked comes from clicks, not from setChecked(), so syncChecked() can check buttons
    // without coming back here.
    connect(group, &QButtonGroup::idClicked, this, [this](int index) { selectTab(allNavTabs().at(index)); });
    return bar;
}

void HomeShell::selectTab(NavTab tab)
{
    // Choosing the current tab again emits nothing, but still realigns both bars and the stack.
    if (tab == m_selected) {
        syncChecked();
        return;
    }
    // Stored first because syncChecked() reads it; the signal goes last, so listeners find the
    // shell already switched.
    m_selected = tab;
    syncChecked();
    Q_EMIT selectedTabChanged(tab);
}

QWidget *HomeShell::tabScreen(NavTab tab) const
{
    return m_stack->widget(int(allNavTabs().indexOf(tab)));
}

bool HomeShell::showsBottomBar() const
{
    // isHidden() reads the bar's own flag, so the answer holds even before the shell is on screen,
    // when isVisible() would be false.
    return !m_bottomBar->isHidden();
}

bool HomeShell::showsRail() const
{
    return !m_rail->isHidden();
}

bool HomeShell::railExtended() const
{
    return showsRail() && m_layoutSize == LayoutSize::Expanded;
}

// Each group is exclusive only within itself, so the button is checked in both. The hidden bar is
// then already right when a resize brings it up.
void HomeShell::syncChecked()
{
    const int index = int(allNavTabs().indexOf(m_selected));
    m_railButtons.at(index)->setChecked(true);
    m_barButtons.at(index)->setChecked(true);
    m_stack->setCurrentIndex(index);
}

// A window 699 wide gets the bottom bar, 700 the rail at 112, and 1200 the rail at 220 with labels
// beside the icons.
void HomeShell::updateLayout()
{
    m_layoutSize = layoutSizeOf(this);
    const bool side = m_layoutSize != LayoutSize::Compact;
    const bool extended = m_layoutSize == LayoutSize::Expanded;
    m_rail->setVisible(side);
    m_bottomBar->setVisible(!side);
    m_rail->setFixedWidth(extended ? kExtendedRailWidth : kNarrowRailWidth);
    for (NavButton *button : std::as_const(m_railButtons)) {
        button->setToolButtonStyle(extended ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon);
        // Setting the same label again refits its text: the room and the allowed lines depend on
        // the button style just set, and a style change alone does not trigger that.
        button->setLabel(button->label());
    }
}

void HomeShell::updateLabelsAndIcons()
{
    // A style change while the shell is being built comes before its buttons exist.
    if (m_barButtons.size() != allNavTabs().size() || m_railButtons.size() != allNavTabs().size())
        return;
    const QColor off = palette().color(QPalette::PlaceholderText);
    const QColor on = palette().color(QPalette::Highlight);
    const QList<NavDestination> bar = navDestinations();
    const QList<NavDestination> rail = navRailDestinations();
    // One index runs through both destination lists and both button lists, so the lists must keep
    // the same tab order and length.
    for (qsizetype i = 0; i < bar.size(); ++i) {
        m_barButtons.at(i)->setLabel(bar.at(i).label);
        m_barButtons.at(i)->setIcon(bar.at(i).icon.toggleIcon(kTabIconSize, off, on));
        m_railButtons.at(i)->setLabel(rail.at(i).label);
        m_railButtons.at(i)->setIcon(rail.at(i).icon.toggleIcon(kTabIconSize, off, on));
    }
}

QSize HomeShell::minimumSizeHint() const
{
    // The rail is left out: a stack needing 300 and a bottom bar needing 340 give 340, even while
    // the rail is showing. QWidgetItem also takes into account a minimum size set on the stack and
    // its size policy.
    const int compact = std::max(QWidgetItem(m_stack).minimumSize().width(), m_bottomBar->minimumSizeHint().width());
    return {compact, QWidget::minimumSizeHint().height()};
}

void HomeShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

void HomeShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A shell built without a parent measured itself as the window, so the width class is taken
    // again once it is shown in its real one.
    updateLayout();
}

void HomeShell::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icons are made with colours read from the palette, so a palette change has to make them
    // anew.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        updateLabelsAndIcons();
}

} // namespace kelmor
