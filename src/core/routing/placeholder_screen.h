#pragma once

#include <QWidget>

namespace kelmor {

class KelmorAppBar;
class Navigator;

// Stands for a screen that is not built yet: it names its route. The form with a
// navigator is a page of its own: an app bar with the back arrow leads back (or to
// `fallbackRoute`), and Esc, Alt+Left and the mouse's back button do the same. The arrow
// takes the focus when the page shows, so the keys reach it.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString &route, QWidget *parent = nullptr);
    PlaceholderScreen(const QString &route, Navigator &navigator, const QString &fallbackRoute,
                      QWidget *parent = nullptr);

    KelmorAppBar *appBar() const { return m_appBar; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    KelmorAppBar *m_appBar = nullptr;
};

} // namespace kelmor
