/*
 * Supplies the shared frame and the small widgets of the tester screens. TesterScreen puts an app
 * bar above a set of load pages; a subclass fills columnLayout() and calls showContent() once it
 * has something to show, or showReadFailure() to offer a retry. The widgets keep a text key or an
 * icon with its colour rule instead of the finished result, and work it out again in changeEvent
 * when the language or the theme changes.
 */
#include "features/pilot/presentation/tester_screen_parts.h"

#include "core/l10n/app_localizations.h"
#include "core/navigation/go_back_or_fallback.h"
#include "core/platform/share_sink.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/discard_question.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/transient_message_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelmor {
namespace {

// The column of the tester screens on a wide window.
constexpr int kTesterColumnWidth = 760;

// Icons are drawn in a theme colour, so they have to be drawn again after either event.
bool testerThemeChanged(const QEvent *event)
{
    return event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange;
}

} // namespace

TesterButton::TesterButton(AppIcon icon, QString textKey, const QString &objectName, QWidget *parent)
    : BusyButton(parent), m_icon(std::move(icon)), m_textKey(std::move(textKey))
{
    setObjectName(objectName);
    setButtonKind(this, ButtonKind::Outlined);
    activateOnReturn(this);
    refresh();
}

void TesterButton::makePrimary()
{
    // Set before refresh, which picks the icon colour by it: onPrimary on the filled button,
    // primary on the outlined one.
    m_primary = true;
    setButtonKind(this, ButtonKind::Filled);
    refresh();
}

void TesterButton::changeEvent(QEvent *event)
{
    BusyButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || testerThemeChanged(event))
        refresh();
}

void TesterButton::refresh()
{
    // Text and icon are set together, so one method serves both a new language and a new theme.
    const ColorScheme &scheme = shownTheme(this).scheme;
    setIdleContent(AppLocalizations::text(m_textKey), m_icon.icon(18, m_primary ? scheme.onPrimary : scheme.primary));
}

// The base class is initialised before m_textKey, so the key is looked up first and only then
// moved from.
KeyedLabel::KeyedLabel(QString textKey, QWidget *parent)
    : QLabel(AppLocalizations::text(textKey), parent), m_textKey(std::move(textKey))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void KeyedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setText(AppLocalizations::text(m_textKey));
}

ThemedIcon::ThemedIcon(AppIcon icon, int size, std::function<QColor(const ColorScheme &)> color, QWidget *parent)
    : QLabel(parent), m_icon(std::move(icon)), m_size(size), m_color(std::move(color))
{
    setFixedSize(size, size);
    refresh();
}

void ThemedIcon::setIcon(AppIcon icon)
{
    m_icon = std::move(icon);
    refresh();
}

void ThemedIcon::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (testerThemeChanged(event))
        refresh();
}

void ThemedIcon::refresh()
{
    // Calling an empty std::function would throw, so without a colour rule no pixmap is set.
    if (m_color)
        setPixmap(m_icon.pixmap(m_size, m_color(shownTheme(this).scheme)));
}

// The label is a key and follows the language; the value is shown as given, so the owner has to
// call setValue when it changes.
TesterTile::TesterTile(const QString &labelKey, const QString &value, const QString &objectName, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(objectName);
    markCard(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto *label = new KeyedLabel(labelKey, this);
    label->setObjectName(QStringLiteral("tileLabel"));
    setTextStyle(label, TextStyle::BodyLarge);
    m_value = new ElidedLabel(value, this);
    m_value->setObjectName(QStringLiteral("tileValue"));
    m_value->setTextFormat(Qt::PlainText);
    m_value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextStyle(m_value, TextStyle::TitleMedium);
    // The stretch gives spare width to the label and pushes the value to the right edge.
    row->addWidget(label, 1);
    row->addWidget(m_value);
}

void TesterTile::setValue(const QString &value)
{
    m_value->setText(value);
}

QString TesterTile::value() const
{
    return m_value->text();
}

TesterScreen::TesterScreen(const QString &objectName, QString titleKey, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_navigator(navigator), m_titleKey(std::move(titleKey))
{
    setObjectName(objectName);
    setSurfaceRole(this, SurfaceRole::Page);
    // Uses m_titleKey because the parameter has been moved from by now. The dashboard is the route
    // that back() falls back to.
    m_appBar = new KelmorAppBar(
        navigator, {AppLocalizations::text(m_titleKey), QStringLiteral("/dashboard"), {}, true, true, {}}, this);
    m_appBar->setBackHandler([this] { back(); });

    m_pages = new LoadStatePages(this);
    m_column = new QWidget;
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(16, 16, 16, 16);
    m_columnLayout->setSpacing(12);
    m_scroll = centredScrollColumn(m_column, kTesterColumnWidth, m_pages);
    m_pages->addContent(m_scroll);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_appBar);
    page->addWidget(m_pages, 1);
}

void TesterScreen::back()
{
    // The question may be answered after the screen is gone, so the callback holds a guarded
    // pointer and then does nothing. hasUnsavedEdits() is asked at the press, and its answer
    // decides whether there is a question at all.
    const QPointer<TesterScreen> self(this);
    leaveOrAskToDiscard(this, hasUnsavedEdits(), QStringLiteral("discardEditsQuestion"), [self] {
        if (self)
            goBackOrFallback(self->m_navigator, self->m_appBar->fallbackRoute());
    });
}

bool TesterScreen::isContentShown() const
{
    return m_pages->state() == LoadStatePages::State::Content;
}

void TesterScreen::showContent()
{
    m_pages->showContent();
}

// Returns the label that shows the message, so the caller can work on it further; retry runs when
// the error page's action is used.
QLabel *TesterScreen::showReadFailure(const QString &messageKey, std::function<void()> retry)
{
    m_pages->showError(
        {.messageKey = messageKey, .actionKey = QStringLiteral("retry"), .onAction = std::move(retry)});
    return m_pages->errorView()->messageLabel();
}

void TesterScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The app bar holds finished text, not the key, so the title is looked up again here.
    if (m_appBar && event->type() == QEvent::LanguageChange)
        m_appBar->setTitle(AppLocalizations::text(m_titleKey));
}

void addTesterLinks(QVBoxLayout *layout, QWidget *parent, Navigator &navigator, const QList<TesterLink> &links)
{
    for (const TesterLink &link : links) {
        auto *button = new TesterButton(link.icon, QString::fromLatin1(link.textKey),
                                        QString::fromLatin1(link.objectName), parent);
        // Copied into the closure, because the list of links may be a temporary that ends with the
        // call. The navigator is held by reference and must outlive the buttons.
        const QString route = QString::fromLatin1(link.route);
        QObject::connect(button, &QPushButton::clicked, button, [&navigator, route] { navigator.push(route); });
        layout->addWidget(button);
    }
}

} // namespace kelmor
