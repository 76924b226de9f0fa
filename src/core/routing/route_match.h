#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

namespace kelmor {

// A location split into its path and query. The path keeps its percent-encoded form so
// that an encoded "/" inside one segment stays inside that segment.
struct ParsedLocation {
    QString text;                         // the location as asked for
    QString encodedPath;                  // "/" when the location has no path
    QList<QPair<QString, QString>> query; // decoded, in the order given

    static ParsedLocation parse(const QString &location);
    // The decoded segments of the path; "/a//b/" gives "a", "b".
    QStringList segments() const;
    QString decodedPath() const;
};

// What a screen is built from: the matched route, its decoded path parameters, the
// query and the value handed over with the navigation.
struct RouteMatch {
    QString pattern;  // the route's path pattern, "/documents/:id/edit"
    QString path;     // the decoded path of the location
    QString location; // the location as asked for
    QHash<QString, QString> pathParameters;
    QList<QPair<QString, QString>> query;
    QVariant extra;

    // A path parameter; empty for a name the pattern does not have.
    QString param(const QString &name) const;
    // A query parameter, absent when the location does not carry it. For a name given
    // more than once the first value counts.
    std::optional<QString> queryValue(const QString &name) const;
    // Every query parameter as a map (first value per name).
    QHash<QString, QString> queryMap() const;
    // True only when the query parameter "from" is exactly "preview".
    bool fromPreview() const;
};

} // namespace kelmor
