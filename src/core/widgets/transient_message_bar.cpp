/*
 * Keeps one message bar per window and reuses it: showing a message looks for the bar among the
 * window's direct children and creates it if there is none. Setting the message then fills, places
 * and raises it, restarts its timer and announces it. When the timer runs out the bar deletes
 * itself, so callers should not hold on to the returned pointer without a guard.
 */
#include "core/widgets/transient_message_bar.h"

#include "core/theme/theme_roles.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace kelmor {

namespace {

constexpr int kMargin = 16;
constexpr int kMaxWidth = 560;
constexpr char kObjectName[] = "TransientMessageBar";

// Qt breaks a line only between words, and a path is one word: a Windows path would run
// out of the bar. A zero-width space after each separator lets it break there.
QString breakablePaths(QString text)
{
    // The added characters are invisible but real, so the result is for display only; a copied or
    // compared path would differ.
    const QString space(QChar(0x200B));
    text.replace(QLatin1Char('\\'), QLatin1Char('\\') + space);
    text.replace(QLatin1Char('/'), QLatin1Char('/') + space);
    return text;
}

} // namespace

TransientMessageBar::TransientMessageBar(QWidget *window) : QFrame(window)
{
    setObjectName(QString::fromLatin1(kObjectName));
    setSurfaceRole(this, SurfaceRole::SnackBar);
    setAttribute(Qt::WA_StyledBackground, true);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("transientMessage"));
    m_label->setWordWrap(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(m_label);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QObject::deleteLater);
    // Lets the bar follow the window's size. Qt drops the filter by itself when the bar is
    // destroyed.
    window->installEventFilter(this);
}

TransientMessageBar *TransientMessageBar::shownIn(QWidget *anchor)
{
    if (!anchor)
        return nullptr;
    // Searches direct children only, which is where the constructor puts the bar. The anchor may
    // be any widget in the window.
    return anchor->window()->findChild<TransientMessageBar *>(QString::fromLatin1(kObjectName),
                                                              Qt::FindDirectChildrenOnly);
}

TransientMessageBar *TransientMessageBar::showMessage(QWidget *anchor, const QString &message, int durationMs)
{
    if (!anchor)
        return nullptr;
    TransientMessageBar *bar = shownIn(anchor);
    if (!bar)
        bar = new TransientMessageBar(anchor->window());
    bar->setMessage(message, durationMs);
    return bar;
}

QString TransientMessageBar::message() const
{
    return m_message;
}

// The plain message is kept for message(), the accessible name and the signal; only the label gets
// the breakable text.
void TransientMessageBar::setMessage(const QString &message, int durationMs)
{
    m_message = message;
    m_label->setText(breakablePaths(message));
    setAccessibleName(message);
    // Follows the label's new text, since the number of wrapped lines sets the height.
    place();
    show();
    raise();
    // Starting a running timer begins it anew, so a replacing message gets its full time, not what
    // the former one left.
    m_timer->start(durationMs);
    // Lets assistive tools announce the message, as the bar never takes the focus here.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    Q_EMIT messageShown(message);
}

void TransientMessageBar::place()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    // A window narrower than the two margins would give a negative width, so it stops at 0: a
    // width of 20 gives 20 - 32 = -12.
    const int width = std::max(0, std::min(window->width() - 2 * kMargin, kMaxWidth));
    // The text wraps, so the height depends on the width just worked out; it is never less than
    // the size hint's.
    const int height = std::max(layout()->heightForWidth(width), sizeHint().height());
    setGeometry((window->width() - width) / 2, window->height() - kMargin - height, width, height);
}

bool TransientMessageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

} // namespace kelmor
