#pragma once

#include "core/common/latest_read.h"
#include "features/company_branding/data/company_profile.h"
#include "features/sync/application/sync_controller.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kelmor {

class AppListCard;
class CompaniesJoinedNote;
class BusyButton;
class ElidedButton;
class LoadStatePages;
class Navigator;
class PhotoQualityCard;
struct CompanyProviders;
struct CoreProviders;
struct SyncProviders;
class SyncModeCard;
class SyncStatusCard;

// "/settings/sync": without a stored session the sign-in form (with the way to register
// an organisation); signed in, the account's panel: the temporary-password prompt, the
// card of an account in no company yet (it opens the join screen over this one), the
// sync status with "sync now" (and, under a refusal of the active company's tax number,
// the request to join the company that has it), the active company, the automatic-sync
// mode, the photo quality and the two sign-outs. It follows the account record, the active company and
// the controller's state; what it last read stays shown while they are read again.
class SyncSettingsScreen : public QWidget {
    Q_OBJECT
public:
    enum class Body { Loading, AccountError, SignIn, SignedIn };
    enum class CompanyLoad { Loading, Failed, Loaded };

    SyncSettingsScreen(CoreProviders &core, CompanyProviders &companies, SyncProviders &sync, Navigator &navigator,
                       QWidget *parent = nullptr);
    ~SyncSettingsScreen() override;

    Body body() const { return m_body; }
    bool isBusy() const { return m_busy; }
    const std::optional<SyncAccount> &account() const { return m_account; }

    // The sign-in form.
    QLineEdit *addressField() const { return m_address; }
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    // The address rule's message under its field; empty when none shows.
    QString addressError() const;
    BusyButton *signInButton() const { return m_signIn; }
    ElidedButton *registerButton() const { return m_register; }
    // The failure of reading the account, as shown.
    QString accountErrorText() const;

    // The signed-in panel; null while it is not shown.
    QWidget *passwordCard() const { return m_passwordCard; }
    CompaniesJoinedNote *companiesJoinedNote() const { return m_joinedNote; }
    QFrame *joinCompanyCard() const { return m_joinCard; }
    SyncStatusCard *statusCard() const { return m_status; }
    AppListCard *companyCard() const { return m_companyCard; }
    SyncModeCard *modeCard() const { return m_modeCard; }
    PhotoQualityCard *photoCard() const { return m_photoCard; }
    ElidedButton *signOutButton(bool everywhere) const { return everywhere ? m_signOutAll : m_signOut; }
    // "Загрузка…", "Не удалось загрузить", the hint without a company, or its name and tax number.
    QString companyLabel() const;
    bool canSync() const;

    void signIn();
    // Everywhere asks first.
    void signOut(bool everywhere);
    // Starts a visible sync; its failure shows in the status card.
    void syncNow();
    // Pushes the join screen; with the active company's tax number in its request when
    // `askThatCompany`.
    void openJoinCompany(bool askThatCompany);

    // For the coroutines that read and act for the screen.
    void setBusy(bool busy);
    void setSigningOut(bool signingOut);
    void refreshAccount();
    void refreshCompany();
    void showStoredAddress(const QString &address);
    void notifyPrepared() { Q_EMIT prepared(); }

Q_SIGNALS:
    // After each change of isBusy(), with the controls already set for it.
    void busyChanged(bool busy);
    // The preparation after the first frame or after a sign-in has ended.
    void prepared();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The company card's subtitle: companyLabel(), its tax number never cut.
    void showCompanyLabel();
    QWidget *buildForm();
    void buildPanel();
    void destroyPanel();
    void updatePanel();
    void showBody(Body body);
    void showAccount(const std::optional<SyncAccount> &account, const QString &error);
    void showCompany(CompanyLoad load, const std::optional<CompanyProfile> &company);

    CoreProviders &m_core;
    CompanyProviders &m_companies;
    SyncProviders &m_sync;
    Navigator &m_navigator;
    SyncController &m_controller;
    Body m_body = Body::Loading;
    bool m_busy = false;
    bool m_signingOut = false;
    bool m_shownOnce = false;
    LatestRead m_accountRead;
    LatestRead m_companyRead;
    std::optional<SyncAccount> m_account;
    CompanyLoad m_companyLoad = CompanyLoad::Loading;
    std::optional<CompanyProfile> m_company;

    LoadStatePages *m_pages = nullptr;
    QWidget *m_formPage = nullptr;
    QString m_accountError;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_addressError = nullptr;
    BusyButton *m_signIn = nullptr;
    ElidedButton *m_register = nullptr;

    QWidget *m_panelPage = nullptr;
    QPointer<QWidget> m_panel;
    QWidget *m_passwordCard = nullptr;
    CompaniesJoinedNote *m_joinedNote = nullptr;
    QFrame *m_joinCard = nullptr;
    SyncStatusCard *m_status = nullptr;
    AppListCard *m_companyCard = nullptr;
    SyncModeCard *m_modeCard = nullptr;
    PhotoQualityCard *m_photoCard = nullptr;
    ElidedButton *m_signOut = nullptr;
    ElidedButton *m_signOutAll = nullptr;
};

} // namespace kelmor
