#pragma once

#include <QMainWindow>

namespace kelmor {

class ElidedLabel;
class Providers;
class Router;
class ThemeApplier;

// The application's one window: hosts the routed screens, starts automatic sync once
// and opens on the splash.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Providers &providers, QWidget *parent = nullptr);

    Router &routes() { return *m_routes; }
    // Starts the application's flow: automatic sync, the stored language and theme,
    // then the splash. All of them wait on the one database open.
    void start();

    // The notice that the sign-in is kept only for this run; null until it is shown.
    ElidedLabel *credentialNotice() const { return m_credentialNotice; }

private:
    void showCredentialNotice();

    Providers &m_providers;
    Router *m_routes = nullptr;
    ThemeApplier *m_themeApplier = nullptr;
    ElidedLabel *m_credentialNotice = nullptr;
};

} // namespace kelmor
