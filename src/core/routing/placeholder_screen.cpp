#include "core/routing/placeholder_screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelmor {

PlaceholderScreen::PlaceholderScreen(const QString &route, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlaceholderScreen"));
    setProperty("route", route);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(route, this);
    title->setObjectName(QStringLiteral("placeholderTitle"));
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
}

} // namespace kelmor
