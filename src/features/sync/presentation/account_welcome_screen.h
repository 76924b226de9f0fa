#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace kelmor {

class BusyButton;
class Navigator;
struct CoreProviders;
struct SyncProviders;

// "/auth/welcome": where every user without a session lands. Signs in to the company
// service with an e-mail address and a password ("Вход"), or signs up with an address
// alone ("Регистрация"), after which the service hands out a temporary password. Both
// go to the service address of the build. A sign-in leads on to the password change,
// to joining a company or to the dashboard.
class AccountWelcomeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSignInPage = 0;
    static constexpr int kSignUpPage = 1;

    AccountWelcomeScreen(CoreProviders &core, SyncProviders &sync, Navigator &navigator, QWidget *parent = nullptr);

    void signIn();
    void signUp();
    void openWebsite();

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    // The text of the sign-up page's notice card, none while it is hidden.
    std::optional<QString> notice() const;
    void setNotice(const std::optional<QString> &notice);
    int currentPage() const;
    void showPage(int page);
    // The sign-in page's next stop: "Войти" when the password is filled, else the password.
    void focusSignIn();

    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    QTabBar *tabs() const { return m_tabs; }
    BusyButton *signInButton() const { return m_signIn; }
    BusyButton *signUpButton() const { return m_signUp; }
    QToolButton *logoButton() const { return m_logo; }

Q_SIGNALS:
    // After each change of isBusy(), with the controls already set for it.
    void busyChanged(bool busy);

protected:
    // The address field takes the focus whenever the screen shows, so typing starts there.
    void showEvent(QShowEvent *event) override;

private:
    CoreProviders &m_core;
    SyncProviders &m_sync;
    Navigator &m_navigator;
    bool m_busy = false;
    QToolButton *m_logo = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_noticeCard = nullptr;
    QLabel *m_noticeText = nullptr;
    BusyButton *m_signIn = nullptr;
    BusyButton *m_signUp = nullptr;
};

} // namespace kelmor
