#pragma once

#include <QWidget>

class QLineEdit;

namespace kelmor {

class BusyButton;
class Navigator;
struct SyncProviders;

// "/auth/change-password": replaces the temporary password that sign-up or an
// administrator gave out; the router keeps a user who must change it here. Leads on to
// joining a company, or to the dashboard when the account has one.
class AccountChangePasswordScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumLength = 8;

    AccountChangePasswordScreen(SyncProviders &sync, Navigator &navigator, QWidget *parent = nullptr);

    void submit();

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    QLineEdit *passwordField() const { return m_password; }
    QLineEdit *repeatField() const { return m_repeat; }
    BusyButton *saveButton() const { return m_save; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    SyncProviders &m_sync;
    Navigator &m_navigator;
    bool m_busy = false;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_repeat = nullptr;
    BusyButton *m_save = nullptr;
};

} // namespace kelmor
