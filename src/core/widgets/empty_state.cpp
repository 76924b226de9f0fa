#include "core/widgets/empty_state.h"

#include "core/theme/theme_roles.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

constexpr int kCircleSize = 64;
constexpr int kEmptyIconSize = 30;

} // namespace

EmptyState::EmptyState(Options options, QWidget *parent) : QWidget(parent), m_icon(std::move(options.icon))
{
    setObjectName(QStringLiteral("EmptyState"));

    m_circle = new QLabel(this);
    m_circle->setObjectName(QStringLiteral("emptyStateIcon"));
    m_circle->setFixedSize(kCircleSize, kCircleSize);
    m_circle->setAlignment(Qt::AlignCenter);
    setSurfaceRole(m_circle, SurfaceRole::IconCircle);

    m_message = new QLabel(options.message, this);
    m_message->setObjectName(QStringLiteral("emptyStateMessage"));
    setTextStyle(m_message, TextStyle::BodyMediumMuted);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(m_circle, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(m_message);
    if (options.actionLabel && options.onAction) {
        m_action = new QPushButton(*options.actionLabel, this);
        m_action->setObjectName(QStringLiteral("emptyStateAction"));
        setButtonKind(m_action, ButtonKind::Filled);
        connect(m_action, &QPushButton::clicked, this, [action = std::move(options.onAction)] { action(); });
        layout->addSpacing(16);
        layout->addWidget(m_action, 0, Qt::AlignHCenter);
    }
    layout->addStretch();
    updateIcon();
}

void EmptyState::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateIcon();
}

void EmptyState::updateIcon()
{
    if (!m_circle || !m_message)
        return;
    // The circle and the message take their colours from the theme; the icon is tinted
    // in the same muted colour.
    const QColor muted = palette().color(QPalette::PlaceholderText);
    m_circle->setPixmap(m_icon.pixmap(kEmptyIconSize, muted, false, devicePixelRatioF()));
}

} // namespace kelmor
