#pragma once

#include <QWidget>

namespace kelmor {

class Navigator;

// The router's page for a location that matches no route or redirects too often: the
// title "Page Not Found", what went wrong and a "Home" button that goes to "/".
class NotFoundPage : public QWidget {
    Q_OBJECT
public:
    NotFoundPage(const QString &errorText, Navigator &navigator, QWidget *parent = nullptr);
};

} // namespace kelmor
