#pragma once

#include "core/routing/route_match.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace kelmor {

class Navigator;

// The path patterns the router knows, in matching order, each with the factory of its
// screen and optionally an identity, or with the target of a redirect-only route.
// Patterns are full paths whose segments are either literal or ":name" parameters.
class RouteTable {
public:
    using Factory = std::function<QWidget *(const RouteMatch &, Navigator &)>;
    // A text that tells screens of one route apart: a navigation to the same route with
    // the same identity keeps the screen shown, any other builds a fresh one.
    using Identity = std::function<QString(const RouteMatch &)>;

    // Where a route's screen stands in the home shell, for the navigations that replace
    // the stack and land there (Navigator::goInHomeShell): the shell's location on the
    // tab, and whether the screen goes over that tab (a list opened from it) or the tab
    // itself shows the screen.
    struct HomePlace {
        QString shellLocation;
        bool overTab = false;
    };

    struct Route {
        QString pattern;
        QStringList segments;
        Factory factory;
        Identity identity;
        std::optional<QString> redirectTo;
        std::optional<HomePlace> homePlace;
    };

    // Adds a route; a pattern added twice replaces the earlier factory and identity.
    void add(const QString &pattern, Factory factory, Identity identity = {});
    // A route that builds nothing and leads to `target`.
    void addRedirect(const QString &pattern, const QString &target);
    // Replaces the factory of a known route; false when the table has no such pattern.
    bool setFactory(const QString &pattern, Factory factory);
    // Gives a route with a screen its place in the home shell; false when the table has
    // no such route.
    bool setHomePlace(const QString &pattern, HomePlace place);

    bool contains(const QString &pattern) const;
    QStringList patterns() const;
    int size() const { return int(m_routes.size()); }

    // The first route whose pattern matches the location's path, with the match filled.
    const Route *match(const ParsedLocation &location, RouteMatch *match) const;

private:
    Route *find(const QString &pattern);

    QList<Route> m_routes;
};

} // namespace kelmor
