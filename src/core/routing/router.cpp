#include "core/routing/router.h"

#include "core/navigation/system_back.h"
#include "core/routing/not_found_page.h"
#include "core/widgets/activate_on_return.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLayoutItem>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextEdit>

namespace kelmor {

namespace {

Q_LOGGING_CATEGORY(lcRouter, "kelmor.router")

// The path the redirect hook judges: "/" for an empty path, no trailing "/".
QString guardPath(const ParsedLocation &location)
{
    QString path = location.decodedPath();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

// Alt+Left is the back key also where the focused control would take Left for itself (a
// button moves the focus with it).
bool isAltLeftPress(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier;
}

// A field the user types into: the best first stop of a screen that chose none.
bool isTextInput(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly();
    return qobject_cast<const QAbstractSpinBox *>(widget) != nullptr;
}

bool takesTabFocus(const QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy() && widget->isVisible() &&
           widget->isEnabled();
}

bool isBackButtonEvent(const QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease &&
        event->type() != QEvent::MouseButtonDblClick)
        return false;
    return static_cast<const QMouseEvent *>(event)->button() == Qt::BackButton;
}

} // namespace

Router::Router(RouteTable table, Redirect redirect, QWidget *parent)
    : QStackedWidget(parent), m_table(std::move(table)), m_redirect(std::move(redirect))
{
    // The router holds the focus only while its screen has no control for it (Esc still
    // goes back); Tab passes it by, since it shows no focus of its own.
    setFocusPolicy(Qt::ClickFocus);
    // The mouse's back button acts wherever the pointer is, also over widgets that
    // would take the click themselves.
    qApp->installEventFilter(this);
    // Another screen on top brings its own minimum to the window.
    connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
}

QSize Router::minimumSizeHint() const
{
    QWidget *shown = currentWidget();
    if (!shown)
        return QStackedWidget::minimumSizeHint();
    const QMargins frame = contentsMargins();
    // As a layout takes the widget: its own minimum size, else what its size policy lets
    // it shrink to.
    return QWidgetItem(shown).minimumSize().grownBy(frame);
}

Router::~Router()
{
    qApp->removeEventFilter(this);
}

Router::Resolved Router::resolve(const QString &location, const QVariant &extra) const
{
    Resolved resolved;
    QString current = location;
    QStringList trail{location};
    int redirects = 0;
    auto redirectTo = [&](const QString &next) {
        ++redirects;
        current = next;
        trail.append(next);
        return redirects <= kRedirectLimit;
    };
    for (;;) {
        const ParsedLocation parsed = ParsedLocation::parse(current);
        if (m_redirect) {
            if (const std::optional<QString> next = m_redirect(guardPath(parsed))) {
                if (!redirectTo(*next))
                    break;
                continue;
            }
        }
        RouteMatch match;
        const RouteTable::Route *route = m_table.match(parsed, &match);
        if (!route) {
            resolved.location = current;
            resolved.error = QStringLiteral("No route matches the location %1").arg(current);
            return resolved;
        }
        if (route->redirectTo) {
            if (!redirectTo(*route->redirectTo))
                break;
            continue;
        }
        match.extra = extra;
        resolved.location = current;
        resolved.match = match;
        resolved.route = route;
        return resolved;
    }
    resolved.location = current;
    resolved.error = QStringLiteral("Too many redirects: %1").arg(trail.join(QStringLiteral(" => ")));
    return resolved;
}

Router::Page Router::build(const Resolved &resolved)
{
    Page page;
    page.location = resolved.location;
    if (resolved.route && resolved.route->factory) {
        page.match = resolved.match;
        page.pattern = resolved.route->pattern;
        if (resolved.route->identity)
            page.identity = resolved.route->identity(*resolved.match);
        page.widget = resolved.route->factory(*resolved.match, *this);
    }
    if (!page.widget) {
        const QString error = resolved.error.isEmpty()
                                  ? QStringLiteral("No screen for the location %1").arg(resolved.location)
                                  : resolved.error;
        qCWarning(lcRouter).noquote() << error;
        page.match.reset();
        page.pattern.clear();
        page.identity.clear();
        page.widget = new NotFoundPage(error, *this);
    }
    return page;
}

void Router::clearPages()
{
    // A screen may be running the slot that navigates: let it go later.
    for (const Page &page : std::as_const(m_pages)) {
        if (page.widget) {
            removeWidget(page.widget);
            page.widget->deleteLater();
        }
    }
    m_pages.clear();
}

void Router::showPage(Page page)
{
    if (indexOf(page.widget) < 0)
        addWidget(page.widget);
    setCurrentWidget(page.widget);
    m_pages.append(std::move(page));
    settleFocus();
    qCInfo(lcRouter).noquote() << "location" << m_pages.last().location;
    Q_EMIT locationChanged(m_pages.last().location);
}

void Router::go(const QString &location, const QVariant &extra)
{
    replaceWith(resolve(location, extra), true);
}

void Router::goInHomeShell(const QString &location)
{
    const Resolved resolved = resolve(location, {});
    if (!resolved.route || !resolved.route->homePlace) {
        replaceWith(resolved, true);
        return;
    }
    const RouteTable::HomePlace place = *resolved.route->homePlace;
    // Always a fresh shell: the way here follows a save or a delete (also one made in the
    // shell itself, the history's preview pane), which its tabs must show.
    replaceWith(resolve(place.shellLocation, {}), false);
    if (place.overTab)
        push(resolved.location);
}

void Router::replaceWith(const Resolved &resolved, bool keepSameScreen)
{
    releaseFocus();
    // The same route with the same identity keeps the screen shown, with its state.
    if (keepSameScreen && !m_pages.isEmpty() && resolved.route && resolved.route->identity) {
        Page &top = m_pages.last();
        const QString identity = resolved.route->identity(*resolved.match);
        if (top.widget && top.pattern == resolved.route->pattern && top.match &&
            top.match->path == resolved.match->path && top.identity == identity) {
            Page kept = top;
            kept.location = resolved.location;
            kept.match = resolved.match;
            m_pages.removeLast();
            clearPages();
            showPage(std::move(kept));
            return;
        }
    }
    clearPages();
    showPage(build(resolved));
}

void Router::push(const QString &location, const QVariant &extra)
{
    releaseFocus();
    showPage(build(resolve(location, extra)));
}

void Router::pop()
{
    if (!canPop())
        return;
    releaseFocus();
    const Page top = m_pages.takeLast();
    if (top.widget) {
        removeWidget(top.widget);
        top.widget->deleteLater();
    }
    setCurrentWidget(m_pages.last().widget);
    settleFocus();
    Q_EMIT locationChanged(m_pages.last().location);
}

bool Router::canPop() const
{
    return m_pages.size() > 1;
}

QString Router::currentLocation() const
{
    return m_pages.isEmpty() ? QString() : m_pages.last().location;
}

bool Router::event(QEvent *event)
{
    // Sent before the window picks the widget that gets the focus.
    if (event->type() == QEvent::WindowActivate)
        keepFocusOnCurrentScreen();
    return QStackedWidget::event(event);
}

// A screen under the current one stays on the stack, hidden. When it gives one of its
// widgets the focus while the window is not active (a read of its data ended late), the
// window's focus points into it, and on activation the window would fall back to the
// first widget of its tab chain. The current screen's own focus widget takes it back.
void Router::keepFocusOnCurrentScreen()
{
    QWidget *screen = currentScreen();
    QWidget *focused = window()->focusWidget();
    if (!screen || !focused || !isAncestorOf(focused) || focused == screen || screen->isAncestorOf(focused))
        return;
    QWidget *own = screen->focusWidget();
    if (own && own->isVisible())
        own->setFocus(Qt::ActiveWindowFocusReason);
}

// The focus leaves the shown screen before another one is shown: Qt would otherwise move
// it to the new screen's first tab stop before that screen could choose. Where it was is
// kept for the way back.
void Router::releaseFocus()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused))
        return;
    if (!m_pages.isEmpty() && m_pages.last().widget && m_pages.last().widget->isAncestorOf(focused))
        m_pages.last().focus = focused;
    focused->clearFocus();
}

// The shown screen gets the focus where the user left it, else where the screen put it,
// else on its first text field, else on its first tab stop: the keyboard always has
// somewhere to go, and typing starts in the field a user would click first. A screen
// that places the focus later (after its data is read) still moves it.
void Router::settleFocus()
{
    QWidget *screen = currentScreen();
    if (!screen || !screen->isVisible())
        return;
    QWidget *focused = QApplication::focusWidget();
    if (focused && (screen->isAncestorOf(focused) || (focused != this && !isAncestorOf(focused))))
        return;
    for (QWidget *own : {m_pages.last().focus.data(), screen->focusWidget()}) {
        if (own && own != screen && screen->isAncestorOf(own) && takesTabFocus(own)) {
            own->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QWidget *firstStop = nullptr;
    for (QWidget *widget = screen->nextInFocusChain(); widget && widget != screen;
         widget = widget->nextInFocusChain()) {
        if (!screen->isAncestorOf(widget) || !takesTabFocus(widget))
            continue;
        if (isTextInput(widget)) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
        if (!firstStop)
            firstStop = widget;
    }
    if (firstStop)
        firstStop->setFocus(Qt::TabFocusReason);
}

QWidget *Router::currentScreen() const
{
    return m_pages.isEmpty() ? nullptr : m_pages.last().widget.data();
}

QList<QWidget *> Router::screens() const
{
    QList<QWidget *> shown;
    for (const Page &page : m_pages)
        if (page.widget)
            shown.append(page.widget.data());
    return shown;
}

std::optional<RouteMatch> Router::currentMatch() const
{
    return m_pages.isEmpty() ? std::nullopt : m_pages.last().match;
}

QString Router::currentIdentity() const
{
    return m_pages.isEmpty() ? QString() : m_pages.last().identity;
}

void Router::handleSystemBack()
{
    if (dispatchSystemBack(currentScreen()))
        return;
    pop();
}

void Router::keyPressEvent(QKeyEvent *event)
{
    const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    const bool altLeft = event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier;
    if (escape || altLeft || event->key() == Qt::Key_Back) {
        event->accept();
        handleSystemBack();
        return;
    }
    QStackedWidget::keyPressEvent(event);
}

bool Router::eventFilter(QObject *watched, QEvent *event)
{
    // Return clicks the focused button of a screen, as Space does (Qt leaves Return to
    // dialogs' default buttons). Check boxes and radio buttons keep Space alone.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (button && button->hasFocus() && !qobject_cast<QCheckBox *>(button) &&
            !qobject_cast<QRadioButton *>(button) && isAncestorOf(button) && clickOnReturnPress(button, event))
            return true;
    }
    // A control Tab reaches from outside the page it scrolls in (from the top bar, or round
    // from the last control) comes into view as well: Qt scrolls a page only for Tab
    // within it.
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        auto *widget = static_cast<QWidget *>(watched);
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && isAncestorOf(widget)) {
            for (QWidget *parent = widget->parentWidget(); parent && parent != this; parent = parent->parentWidget())
                if (auto *area = qobject_cast<QScrollArea *>(parent); area && area->widget() &&
                                                                    area->widget()->isAncestorOf(widget))
                    area->ensureWidgetVisible(widget);
        }
    }
    if ((isBackButtonEvent(event) || isAltLeftPress(event)) && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget == this || isAncestorOf(widget)) {
            if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyPress)
                handleSystemBack();
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

} // namespace kelmor
