#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace kelmor {

class AppIcon;

// A focusable icon-only button in the primary colour whose tooltip is also its
// accessible name; Return clicks it like Space.
QToolButton *makeIconToolButton(const AppIcon &icon, const QString &tooltip, const QString &objectName,
                                QWidget *parent);

} // namespace kelmor
