#pragma once

#include "core/layout/layout_size.h"
#include "core/navigation/nav_tab.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QStackedWidget;
class QToolButton;

namespace kelmor {

// The screen of "/dashboard": five tabs, switched by a bottom bar on a compact window
// and by a side rail otherwise (extended, labels beside the icons, on an expanded one).
// All five tab screens are built at once and kept while the shell lives, so each keeps
// its scroll position and state across switches. Choosing a tab does not change the
// location.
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

Q_SIGNALS:
    void selectedTabChanged(NavTab tab);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildBar(QButtonGroup *group, QList<QToolButton *> &buttons, bool vertical);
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
    QList<QToolButton *> m_railButtons;
    QList<QToolButton *> m_barButtons;
};

} // namespace kelmor
