/*
 * Builds a list card from Options: an accent bar, an icon tile, a title, and optionally a subtitle
 * and a trailing control, with callbacks for tap and long press. A left press starts a timer; if
 * it runs out the long press fires, and otherwise the release counts as a tap. Keys and the
 * context menu event lead to the same callbacks. Colours reach the two painted children only
 * through applyAccent(). The height follows from the width: resizeEvent() asks for a new layout
 * when they no longer agree, and sizeHint() then gives the matching height.
 */
#include "core/widgets/app_list_card.h"

#include "core/theme/theme_roles.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/trailing_wrap_layout.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>

namespace kelmor {

namespace {

constexpr int kTileSize = 44;
constexpr int kCardIconSize = 22;
constexpr int kBarWidth = 4;

// The accent bar and the icon tile are painted in the card's own accent: a colour of the
// theme's AppColors that differs from card to card, so no style sheet rule can hold it.
class AccentBar : public QWidget {
public:
    using QWidget::QWidget;
    // Assigning it doesn't repaint; applyAccent() calls update() afterwards.
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Rounded on the left to follow the card's corners, square on the right.
        QPainterPath path;
        const QRectF r = rect();
        // Much wider than the 4 px bar, so only the outer part of each curve shows: at the bar's
        // right edge the curve is still about 3.6 px below the top.
        const qreal radius = 13;
        path.moveTo(r.right() + 1, r.top());
        path.lineTo(r.left() + radius, r.top());
        // Qt counts angles anticlockwise from three o'clock, so this runs from the top of the
        // circle to its left side; the second arc goes on from there to the bottom.
        path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 90, 90);
        path.lineTo(r.left(), r.bottom() + 1 - radius);
        path.arcTo(QRectF(r.left(), r.bottom() + 1 - 2 * radius, 2 * radius, 2 * radius), 180, 90);
        path.lineTo(r.right() + 1, r.bottom() + 1);
        path.closeSubpath();
        // The arcs reach 13 px to the right; the clip keeps only the strip that belongs to the
        // bar.
        painter.setClipRect(rect());
        painter.fillPath(path, color);
    }
};

class IconTile : public QWidget {
public:
    using QWidget::QWidget;
    QColor fill;
    QPixmap icon;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 11, 11);
        // The size in logical pixels. In device pixels, a 22 px icon at a ratio of 2 would count
        // as 44 and be placed at 0 instead of 11.
        const QSizeF size = icon.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), icon);
    }
};

} // namespace

// The icon and the callbacks are moved out of `options` here, so the body has to use the members
// for them; the remaining options are still intact.
AppListCard::AppListCard(Options options, QWidget *parent)
    : QFrame(parent), m_accent(options.accent), m_icon(std::move(options.icon)), m_onTap(std::move(options.onTap)),
      m_onLongPress(std::move(options.onLongPress))
{
    setObjectName(QStringLiteral("AppListCard"));
    markCard(this);
    // A card is as tall as its content (sizeHint), never taller with the list's free room.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A card without any action keeps the normal cursor and stays out of the Tab order.
    if (m_onTap || m_onLongPress) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    // Screen readers get the full title, even where the label has to shorten it.
    setAccessibleName(options.title);
    if (options.subtitle)
        setAccessibleDescription(*options.subtitle);

    m_bar = new AccentBar(this);
    m_bar->setObjectName(QStringLiteral("cardAccentBar"));
    m_bar->setFixedWidth(kBarWidth);

    m_tile = new IconTile(this);
    m_tile->setObjectName(QStringLiteral("cardIconTile"));
    m_tile->setFixedSize(kTileSize, kTileSize);

    m_title = new ElidedLabel(options.title, this);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    if (options.keepTitleWhole)
        m_title->setTextKeepingEnd(QString(), options.title);
    setTextStyle(m_title, TextStyle::TitleSmall);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_title);
    // With a missing or empty subtitle no label is created, and a later setSubtitle() has nothing
    // to change.
    if (options.subtitle && !options.subtitle->isEmpty()) {
        if (options.subtitleLines > 1) {
            auto *wrapped = new ClampedLabel(options.subtitleLines, this);
            wrapped->setText(*options.subtitle);
            m_subtitle = wrapped;
        } else {
            m_subtitle = new ElidedLabel(*options.subtitle, this);
        }
        m_subtitle->setObjectName(QStringLiteral("cardSubtitle"));
        setTextStyle(m_subtitle, TextStyle::BodySmall);
        texts->addWidget(m_subtitle);
    }

    // The texts and the trailing control, beside each other while the title keeps its room.
    m_texts = new TrailingWrapLayout(nullptr, 8);
    m_texts->addLayout(texts);
    if (options.trailing) {
        m_trailing = options.trailing;
        // The card becomes the parent of the control and deletes it along with itself.
        m_trailing->setParent(this);
        m_texts->addWidget(m_trailing);
    }

    auto *content = new QHBoxLayout;
    content->setContentsMargins(12, 12, 12, 12);
    content->setSpacing(0);
    content->addWidget(m_tile, 0, Qt::AlignVCenter);
    content->addSpacing(12);
    content->addLayout(m_texts, 1);

    auto *layout = new QHBoxLayout(this);
    // Keep the bar clear of the card's 1 px border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addLayout(content, 1);

    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    // Uses the platform's own press-and-hold time.
    m_hold->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(m_hold, &QTimer::timeout, this, [this] {
        // Raised before the callback runs, so a release that arrives during or after it isn't
        // taken for a tap as well.
        m_longPressed = true;
        if (m_onLongPress)
            m_onLongPress();
    });
    applyAccent();
}

void AppListCard::setAccent(const AppAccent &accent)
{
    m_accent = accent;
    applyAccent();
}

void AppListCard::setIconFilled(bool filled)
{
    m_iconFilled = filled;
    applyAccent();
}

void AppListCard::applyAccent()
{
    static_cast<AccentBar *>(m_bar)->color = m_accent.main;
    auto *tile = static_cast<IconTile *>(m_tile);
    tile->fill = m_accent.soft;
    tile->icon = m_icon.pixmap(kCardIconSize, m_accent.main, m_iconFilled, devicePixelRatioF());
    m_bar->update();
    m_tile->update();
}

// Null when the card has no subtitle or has a wrapped one; wrappedSubtitleLabel() is the
// counterpart for more than one line.
ElidedLabel *AppListCard::subtitleLabel() const
{
    return qobject_cast<ElidedLabel *>(m_subtitle);
}

ClampedLabel *AppListCard::wrappedSubtitleLabel() const
{
    return qobject_cast<ClampedLabel *>(m_subtitle);
}

// Works only on a card created with a subtitle; otherwise the accessible description stays
// unchanged too.
void AppListCard::setSubtitle(const QString &subtitle)
{
    if (!m_subtitle)
        return;
    m_subtitle->setText(subtitle);
    setAccessibleDescription(subtitle);
}

// False without a trailing control, and also before the first layout, when there is no width to
// judge by.
bool AppListCard::isTrailingBelow() const
{
    return m_trailing && m_texts->geometry().isValid() &&
           m_texts->placeFor(m_texts->geometry().width()) != TrailingPlace::Beside;
}

QSize AppListCard::sizeHint() const
{
    // The frame's own hint stands until the card has been given a size, because width() means
    // nothing before that.
    QSize hint = QFrame::sizeHint();
    // Laid out once: the height its width needs, which the fixed vertical policy keeps.
    if (testAttribute(Qt::WA_Resized) || testAttribute(Qt::WA_WState_Visible))
        hint.setHeight(heightForWidth(width()));
    return hint;
}

void AppListCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Another width may move the trailing control under the texts or back: ask for the
    // height that follows.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

void AppListCard::keyPressEvent(QKeyEvent *event)
{
    // The two usual keyboard ways to open a context menu stand in for the long press. F10 needs
    // Shift and no other modifier.
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    // Enter on the numeric pad arrives with KeypadModifier, so that one is masked out before the
    // test for no modifiers.
    const bool activate = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
                          (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                           event->key() == Qt::Key_Space);
    if (menuKey && m_onLongPress) {
        event->accept();
        m_onLongPress();
        return;
    }
    if (activate && m_onTap) {
        event->accept();
        // Last: the action may navigate away and delete the card.
        m_onTap();
        return;
    }
    // Keys without a callback go to the base class, which lets them travel on to the parent, so a
    // list can still scroll.
    QFrame::keyPressEvent(event);
}

void AppListCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    // Clears what may be left from an earlier press whose release never got here.
    m_longPressed = false;
    if (m_onLongPress)
        m_hold->start();
    event->accept();
}

void AppListCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    // Stopping the timer is what makes a short press a tap. If the interval were 800 ms, a release
    // after 300 ms would tap, while one after 900 ms would find m_longPressed set and do nothing
    // more.
    m_hold->stop();
    event->accept();
    // A release outside the card cancels the tap. The answer is stored first because the flag is
    // reset before the callback, after which no member may be touched.
    const bool tap = !m_longPressed && rect().contains(event->position().toPoint()) && m_onTap;
    m_longPressed = false;
    // Last: the action may navigate away and delete the card.
    if (tap)
        m_onTap();
}

void AppListCard::contextMenuEvent(QContextMenuEvent *event)
{
    // Without a long press action the event is left to the base class, so a parent can show its
    // own menu.
    if (!m_onLongPress) {
        QFrame::contextMenuEvent(event);
        return;
    }
    event->accept();
    m_onLongPress();
}

} // namespace kelmor
