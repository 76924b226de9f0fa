/*
 * Keeps routes in a list in the order they were added and finds the first one that fits a
 * location. Patterns are split once on adding, so matching compares ready segments. Adding a known
 * pattern changes its entry in place and thereby keeps its precedence. The pointers `find` and
 * `match` return lead into that list, so don't keep them across a later addition.
 */
#include "core/routing/route_table.h"

namespace kelmor {

namespace {

QStringList patternSegments(const QString &pattern)
{
    // Empty parts are skipped just as in `ParsedLocation::segments`; the two must split alike. The
    // pattern "/" has no segments and so matches the location "/".
    return pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

RouteTable::Route *RouteTable::find(const QString &pattern)
{
    for (Route &route : m_routes) {
        if (route.pattern == pattern)
            return &route;
    }
    return nullptr;
}

void RouteTable::add(const QString &pattern, Factory factory, Identity identity)
{
    if (Route *existing = find(pattern)) {
        existing->factory = std::move(factory);
        existing->identity = std::move(identity);
        // The entry may have been a redirect, and a target left behind would still mark it as one.
        // A home place set earlier stays.
        existing->redirectTo.reset();
        return;
    }
    m_routes.append(Route{pattern, patternSegments(pattern), std::move(factory), std::move(identity), std::nullopt, {}});
}

void RouteTable::addRedirect(const QString &pattern, const QString &target)
{
    if (Route *existing = find(pattern)) {
        existing->factory = {};
        existing->identity = {};
        existing->redirectTo = target;
        // A redirect shows no screen, so it has no place in the shell; `setHomePlace` refuses one
        // for the same reason.
        existing->homePlace.reset();
        return;
    }
    m_routes.append(Route{pattern, patternSegments(pattern), {}, {}, target, {}});
}

bool RouteTable::setFactory(const QString &pattern, Factory factory)
{
    Route *route = find(pattern);
    // A redirect is refused as well as an unknown pattern, so no entry gets both a target and a
    // factory.
    if (!route || route->redirectTo)
        return false;
    route->factory = std::move(factory);
    return true;
}

bool RouteTable::setHomePlace(const QString &pattern, HomePlace place)
{
    Route *route = find(pattern);
    if (!route || route->redirectTo)
        return false;
    route->homePlace = std::move(place);
    return true;
}

bool RouteTable::contains(const QString &pattern) const
{
    for (const Route &route : m_routes) {
        if (route.pattern == pattern)
            return true;
    }
    return false;
}

QStringList RouteTable::patterns() const
{
    QStringList list;
    for (const Route &route : m_routes)
        list.append(route.pattern);
    return list;
}

const RouteTable::Route *RouteTable::match(const ParsedLocation &location, RouteMatch *match) const
{
    const QStringList segments = location.segments();
    for (const Route &route : m_routes) {
        // Counts must be equal, as a pattern never matches a mere prefix: "/documents/:id" does
        // not take "/documents/7/edit".
        if (route.segments.size() != segments.size())
            continue;
        QHash<QString, QString> parameters;
        bool matches = true;
        for (qsizetype i = 0; i < segments.size() && matches; ++i) {
            const QString &expected = route.segments.at(i);
            // A parameter accepts any segment: ":id" against "42" stores "id" with "42". A literal
            // such as "/documents/new" must therefore be added before "/documents/:id", or the
            // latter takes it with the id "new".
            if (expected.startsWith(QLatin1Char(':')))
                parameters.insert(expected.mid(1), segments.at(i));
            else
                matches = expected == segments.at(i);
        }
        if (!matches)
            continue;
        // The caller may pass null to learn just the route. `extra` is not set here, and without a
        // match nothing is written.
        if (match) {
            match->pattern = route.pattern;
            match->path = location.decodedPath();
            match->location = location.text;
            match->pathParameters = parameters;
            match->query = location.query;
        }
        return &route;
    }
    return nullptr;
}

} // namespace kelmor
