#include "core/widgets/app_list_card.h"

#include "core/theme/theme_roles.h"
#include "core/widgets/elided_label.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>

namespace kelmor {

namespace {

constexpr int kTileSize = 44;
constexpr int kIconSize = 22;

} // namespace

AppListCard::AppListCard(Options options, QWidget *parent)
    : QFrame(parent), m_accent(options.accent), m_icon(std::move(options.icon)), m_onTap(std::move(options.onTap)),
      m_onLongPress(std::move(options.onLongPress))
{
    setObjectName(QStringLiteral("AppListCard"));
    markCard(this);
    if (m_onTap || m_onLongPress)
        setCursor(Qt::PointingHandCursor);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("cardAccentBar"));
    m_bar->setFixedWidth(4);
    m_bar->setAttribute(Qt::WA_StyledBackground, true);

    m_tile = new QLabel(this);
    m_tile->setObjectName(QStringLiteral("cardIconTile"));
    m_tile->setFixedSize(kTileSize, kTileSize);
    m_tile->setAlignment(Qt::AlignCenter);

    m_title = new ElidedLabel(options.title, this);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    setTextStyle(m_title, TextStyle::TitleSmall);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addStretch();
    texts->addWidget(m_title);
    if (options.subtitle && !options.subtitle->isEmpty()) {
        m_subtitle = new ElidedLabel(*options.subtitle, this);
        m_subtitle->setObjectName(QStringLiteral("cardSubtitle"));
        setTextStyle(m_subtitle, TextStyle::BodySmall);
        texts->addWidget(m_subtitle);
    }
    texts->addStretch();

    auto *content = new QHBoxLayout;
    content->setContentsMargins(12, 12, 12, 12);
    content->setSpacing(0);
    content->addWidget(m_tile, 0, Qt::AlignVCenter);
    content->addSpacing(12);
    content->addLayout(texts, 1);
    content->addSpacing(8);
    if (options.trailing) {
        options.trailing->setParent(this);
        content->addWidget(options.trailing, 0, Qt::AlignVCenter);
    }

    auto *layout = new QHBoxLayout(this);
    // Keep the bar clear of the card's 1 px border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addLayout(content, 1);

    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    m_hold->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(m_hold, &QTimer::timeout, this, [this] {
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

void AppListCard::applyAccent()
{
    m_bar->setStyleSheet(QStringLiteral("background: %1; border-top-left-radius: 13px; "
                                        "border-bottom-left-radius: 13px;")
                             .arg(m_accent.main.name(QColor::HexArgb)));
    m_tile->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 11px;").arg(m_accent.soft.name(QColor::HexArgb)));
    m_tile->setPixmap(m_icon.pixmap(kIconSize, m_accent.main, false, devicePixelRatioF()));
}

void AppListCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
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
    m_hold->stop();
    event->accept();
    const bool tap = !m_longPressed && rect().contains(event->position().toPoint()) && m_onTap;
    m_longPressed = false;
    // Last: the action may navigate away and delete the card.
    if (tap)
        m_onTap();
}

void AppListCard::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_onLongPress) {
        QFrame::contextMenuEvent(event);
        return;
    }
    event->accept();
    m_onLongPress();
}

} // namespace kelmor
