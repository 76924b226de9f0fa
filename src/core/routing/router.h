#pragma once

#include "core/routing/navigator.h"
#include "core/routing/route_table.h"

#include <QList>
#include <QPointer>
#include <QStackedWidget>

#include <functional>
#include <optional>

namespace kelmor {

// Shows the screen of the current location and keeps the stack of pushed ones.
//
// One navigation: the redirect hook gets the location's path (never the query) and may
// name another location; then the path is matched against the table, where a
// redirect-only route names its target. Either kind of redirect starts the navigation
// again, at most kRedirectLimit times; a location that matches nothing, or one more
// redirect, shows the "Page Not Found" page. The value handed over with a navigation
// stays with it across redirects.
//
// Esc, Alt+Left and the mouse's back button are the platform's back request: a widget of
// the shown page may claim it (core/navigation/system_back.h), otherwise it pops.
class Router : public QStackedWidget, public Navigator {
    Q_OBJECT
public:
    using Redirect = std::function<std::optional<QString>(const QString &path)>;

    static constexpr int kRedirectLimit = 5;

    Router(RouteTable table, Redirect redirect, QWidget *parent = nullptr);
    ~Router() override;

    void go(const QString &location, const QVariant &extra = {}) override;
    void goInHomeShell(const QString &location) override;
    void push(const QString &location, const QVariant &extra = {}) override;
    void pop() override;
    bool canPop() const override;
    QString currentLocation() const override;

    // The screen on top; the match it was built from, none on the error page.
    QWidget *currentScreen() const;
    std::optional<RouteMatch> currentMatch() const;
    // The identity of the shown screen, empty when its route gives none.
    QString currentIdentity() const;
    int depth() const { return int(m_pages.size()); }
    // The screens on the stack, the bottom one first (those under the top are hidden).
    QList<QWidget *> screens() const;

    // The platform's back request.
    void handleSystemBack();

    // How small the shown screen may be. The screens under it do not count: each is laid
    // out again for the window's size when it shows again (a page of the stack keeps the
    // geometry and layout it was last shown with, however wide that was).
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void locationChanged(const QString &location);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Page {
        QString location;
        std::optional<RouteMatch> match; // none on the error page
        QString pattern;
        QString identity;
        QPointer<QWidget> widget;
        QPointer<QWidget> focus; // where the focus was when another screen covered this one
    };
    struct Resolved {
        QString location; // the location finally reached
        std::optional<RouteMatch> match;
        const RouteTable::Route *route = nullptr;
        QString error;
    };

    Resolved resolve(const QString &location, const QVariant &extra) const;
    Page build(const Resolved &resolved);
    // Replaces the stack with the resolved page; `keepSameScreen` keeps the shown screen
    // when it has the same route and identity (go's rule).
    void replaceWith(const Resolved &resolved, bool keepSameScreen);
    void clearPages();
    void showPage(Page page);
    void keepFocusOnCurrentScreen();
    void releaseFocus();
    void settleFocus();

    RouteTable m_table;
    Redirect m_redirect;
    QList<Page> m_pages;
};

} // namespace kelmor
