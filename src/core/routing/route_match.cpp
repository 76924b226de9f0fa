/*
 * Splits a location string into path and query and answers lookups on the outcome. The path stays
 * encoded until a caller asks for segments or for the whole text.
 */
#include "core/routing/route_match.h"

#include <QUrl>
#include <QUrlQuery>

namespace kelmor {

ParsedLocation ParsedLocation::parse(const QString &location)
{
    ParsedLocation parsed;
    parsed.text = location;
    const QUrl url(location);
    parsed.encodedPath = url.path(QUrl::FullyEncoded);
    if (parsed.encodedPath.isEmpty())
        parsed.encodedPath = QStringLiteral("/");
    const QUrlQuery query(url);
    // Percent sequences are decoded, but a "+" stays a "+" and does not become a space.
    for (const auto &item : query.queryItems(QUrl::FullyDecoded))
        parsed.query.append(item);
    return parsed;
}

QStringList ParsedLocation::segments() const
{
    QStringList decoded;
    // Splitting comes before decoding: "/a%2Fb/c" gives "a/b" and "c", where the reverse order
    // would give three segments.
    for (const QString &segment : encodedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        decoded.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    return decoded;
}

QString ParsedLocation::decodedPath() const
{
    return QUrl::fromPercentEncoding(encodedPath.toUtf8());
}

QString RouteMatch::param(const QString &name) const
{
    return pathParameters.value(name);
}

std::optional<QString> RouteMatch::queryValue(const QString &name) const
{
    for (const auto &[key, value] : query) {
        // A parameter that is present without a value gives an empty text, not an absent one.
        if (key == name)
            return value;
    }
    return std::nullopt;
}

QHash<QString, QString> RouteMatch::queryMap() const
{
    QHash<QString, QString> map;
    for (const auto &[key, value] : query) {
        // `insert` would overwrite, so the check keeps the first value as `queryValue` does:
        // "a=1&a=2" gives "1".
        if (!map.contains(key))
            map.insert(key, value);
    }
    return map;
}

bool RouteMatch::fromPreview() const
{
    // An absent parameter is an empty optional, which never equals a text.
    return queryValue(QStringLiteral("from")) == QStringLiteral("preview");
}

} // namespace kelmor
