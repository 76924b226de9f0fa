#pragma once

#include <QWidget>

namespace kelmor {

// Stands for a screen that is not built yet: it names its route.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString &route, QWidget *parent = nullptr);
};

} // namespace kelmor
