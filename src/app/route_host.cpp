#include "app/route_host.h"

#include <QLabel>
#include <QLoggingCategory>

namespace kelmor {
namespace {

Q_LOGGING_CATEGORY(lcRoutes, "kelmor.routes")

} // namespace

RouteLocation RouteLocation::parse(const QString &location, const QVariant &extra)
{
    const QUrl url(location);
    RouteLocation parsed;
    parsed.path = url.path(QUrl::FullyDecoded);
    if (parsed.path.isEmpty())
        parsed.path = QStringLiteral("/");
    parsed.query = QUrlQuery(url);
    parsed.text = location;
    parsed.extra = extra;
    return parsed;
}

std::optional<QString> RouteLocation::queryValue(const QString &name) const
{
    if (!query.hasQueryItem(name))
        return std::nullopt;
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

RouteHost::RouteHost(ScreenFactory factory, Redirect redirect, QWidget *parent)
    : QStackedWidget(parent), m_factory(std::move(factory)), m_redirect(std::move(redirect))
{
}

std::optional<RouteLocation> RouteHost::resolve(const QString &location, const QVariant &extra)
{
    RouteLocation target = RouteLocation::parse(location, extra);
    for (int redirects = 0; m_redirect; ++redirects) {
        const std::optional<QString> next = m_redirect(target.path);
        if (!next)
            return target;
        if (redirects == kRedirectLimit) {
            qCWarning(lcRoutes) << "Too many redirects for" << location;
            return std::nullopt;
        }
        target = RouteLocation::parse(*next);
    }
    return target;
}

void RouteHost::show(const RouteLocation &location, bool replaceStack)
{
    QWidget *screen = m_factory(location, *this);
    if (replaceStack) {
        // Screens may be running the slot that navigates: let them go later.
        while (count() > 0) {
            QWidget *old = widget(0);
            removeWidget(old);
            old->deleteLater();
        }
        m_stack.clear();
    }
    m_stack.append(location);
    addWidget(screen);
    setCurrentWidget(screen);
    qCInfo(lcRoutes).noquote() << "location" << location.text;
    Q_EMIT locationChanged(location.text);
}

void RouteHost::go(const QString &location, const QVariant &extra)
{
    const auto target = resolve(location, extra);
    if (!target) {
        show(RouteLocation::parse(QStringLiteral("/__redirect_loop__")), true);
        return;
    }
    show(*target, true);
}

void RouteHost::push(const QString &location, const QVariant &extra)
{
    const auto target = resolve(location, extra);
    if (!target)
        return;
    show(*target, false);
}

void RouteHost::pop()
{
    if (!canPop())
        return;
    QWidget *top = widget(count() - 1);
    removeWidget(top);
    top->deleteLater();
    m_stack.removeLast();
    setCurrentIndex(count() - 1);
    Q_EMIT locationChanged(m_stack.last().text);
}

bool RouteHost::canPop() const
{
    return m_stack.size() > 1;
}

QString RouteHost::currentLocation() const
{
    return m_stack.isEmpty() ? QString() : m_stack.last().text;
}

} // namespace kelmor
