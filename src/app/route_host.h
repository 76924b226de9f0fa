#pragma once

#include "core/routing/navigator.h"

#include <QStackedWidget>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <optional>

namespace kelmor {

// A location split into its decoded path and query.
struct RouteLocation {
    QString path;
    QUrlQuery query;
    QString text; // the location as given
    QVariant extra;

    static RouteLocation parse(const QString &location, const QVariant &extra = {});
    std::optional<QString> queryValue(const QString &name) const;
};

// Shows the screen of the current location and keeps the stack of pushed ones. Each
// navigation first asks the redirect hook, at most five times in a row.
class RouteHost : public QStackedWidget, public Navigator {
    Q_OBJECT
public:
    using ScreenFactory = std::function<QWidget *(const RouteLocation &, Navigator &)>;
    using Redirect = std::function<std::optional<QString>(const QString &path)>;

    static constexpr int kRedirectLimit = 5;

    RouteHost(ScreenFactory factory, Redirect redirect, QWidget *parent = nullptr);

    void go(const QString &location, const QVariant &extra = {}) override;
    void push(const QString &location, const QVariant &extra = {}) override;
    void pop() override;
    bool canPop() const override;
    QString currentLocation() const override;

Q_SIGNALS:
    void locationChanged(const QString &location);

private:
    std::optional<RouteLocation> resolve(const QString &location, const QVariant &extra);
    void show(const RouteLocation &location, bool replaceStack);

    ScreenFactory m_factory;
    Redirect m_redirect;
    QList<RouteLocation> m_stack;
};

} // namespace kelmor
