/*
 * Wraps a themed push button that runs a callback given once at construction, and tints its icon
 * again when the palette changes.
 */
#include "features/documents/presentation/widgets/add_item_button.h"

#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {

AddItemButton::AddItemButton(const QString &label, std::function<void()> onPressed, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AddItemButton"));
    m_button = new QPushButton(label, this);
    m_button->setObjectName(QStringLiteral("addItemButton"));
    setButtonKind(m_button, ButtonKind::Tonal);
    m_button->setMinimumHeight(48);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_button->setCursor(Qt::PointingHandCursor);
    // Focus given to this wrapper lands on the button inside it.
    setFocusProxy(m_button);
    connect(m_button, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
        // Calling an empty std::function would throw, so a button made without an action just does
        // nothing.
        if (onPressed)
            onPressed();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(m_button);
    updateIcon();
}

void AddItemButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icon is made with a fixed colour, so it has to be built again for the new theme.
    if (event->type() == QEvent::PaletteChange)
        updateIcon();
}

void AddItemButton::updateIcon()
{
    // Null until the constructor has made the button.
    if (m_button)
        m_button->setIcon(DocumentIcons::plus().icon(20, shownTheme(this).scheme.onSecondaryContainer));
}

} // namespace kelmor
