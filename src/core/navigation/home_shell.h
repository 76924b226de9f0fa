#pragma once

#include "core/layout/layout_size.h"
#include "core/navigation/nav_tab.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QStackedWidget;

namespace kelmor {

class NavButton;

// The screen of "/dashboard": five tabs, switched by a bottom bar on a compact window
// and by a side rail otherwise (extended, labels beside the icons, on an expanded one).
// All five tab screens are built at once and kept while the shell lives, so each keeps
// its scroll position and state across switches. Choosing a tab does not change the
// location. Tab visits the destinations in screen order (rail, then content; content,
// then bottom bar); the arrow keys move between them and Return or Space chooses one.
class HomeShell : public QWidget {
    Q_OBJECT
public:
    // Builds the content screen of a tab; the shell takes ownership.
    using TabFactory = std::function<QWidget *(NavTab)>;

    HomeShell(NavTab initialTab, const TabFactory &factory, QWidget *parent = nullptr);

    NavTab selectedTab() const { return m_selected; }
    void selectTab(NavTab tab);
    QWidget *tabScreen(NavTab tab) const;

    // The navigation shown for the current window width.
    LayoutSize layoutSize() const { return m_layoutSize; }
    bool showsBottomBar() const;
    bool showsRail() const;
    bool railExtended() const;
    // The destinations of the bottom bar and of the rail, in tab order.
    const QList<NavButton *> &barButtons() const { return m_barButtons; }
    const QList<NavButton *> &railButtons() const { return m_railButtons; }

    // The room of the tab over the bottom bar, whichever shows now: a window narrower than
    // the rail's width class gets that form (updateLayout), so the rail never holds the
    // window wider.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void selectedTabChanged(NavTab tab);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildBar(QButtonGroup *group, QList<NavButton *> &buttons, bool vertical);
    void updateLayout();
    void updateLabelsAndIcons();
    void syncChecked();

    NavTab m_selected;
    LayoutSize m_layoutSize = LayoutSize::Expanded;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_rail = nullptr;
    QWidget *m_bottomBar = nullptr;
    QButtonGroup *m_railGroup = nullptr;
    QButtonGroup *m_barGroup = nullptr;
    QList<NavButton *> m_railButtons;
    QList<NavButton *> m_barButtons;
};

} // namespace kelmor
