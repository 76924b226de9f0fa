#pragma once

#include <QMainWindow>

namespace kelmor {

class ElidedLabel;
class Providers;
class Router;
class ThemeApplier;

// The application's one window: hosts the routed screens, starts automatic sync once
// and opens on the splash. Closing it asks first when a screen on the router's stack
// holds edits only an explicit save keeps, and lets the screens that save on their own
// write before it goes (core/routing/unsaved_work.h).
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

    // A close asked for is being prepared: its question is open or the screens write.
    bool isPreparingToClose() const { return m_preparingClose; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend struct WindowCloseSteps;

    void showCredentialNotice();

    Providers &m_providers;
    Router *m_routes = nullptr;
    ThemeApplier *m_themeApplier = nullptr;
    ElidedLabel *m_credentialNotice = nullptr;
    bool m_preparingClose = false;
    bool m_readyToClose = false;
};

} // namespace kelmor
