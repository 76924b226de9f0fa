#pragma once

#include "core/common/latest_read.h"
#include "features/sync/domain/sync_dtos.h"
#include "features/sync/presentation/join_company_opening.h"

#include <QList>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kelmor {

class Navigator;
struct SyncProviders;

// "/auth/join": for an account that belongs to no company yet. Joins a company by an
// invitation code or link, sends a join request to a company found by its INN, creates
// a company, goes on without one or signs out, and lists the account's requests that
// still wait for a decision (handed over by the navigation, or over the sync settings read
// from the account; replaced after a request).
// After a sign-in on the welcome screen, joining and going on lead to the dashboard and
// signing out to the welcome screen; over the sync settings (`JoinCompanyOpening`) each
// of them, and the back arrow, leads back to the settings, which show the outcome. A tax
// number handed over fills the request, which then has the focus.
class JoinCompanyScreen : public QWidget {
    Q_OBJECT
public:
    JoinCompanyScreen(QList<PendingMembership> pending, SyncProviders &sync, Navigator &navigator,
                      JoinCompanyOpening opening = {}, QWidget *parent = nullptr);

    void acceptInvite();
    void requestByInn();
    void signOut();

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    const QList<PendingMembership> &pending() const { return m_pending; }
    void setPending(QList<PendingMembership> pending);

    QLineEdit *inviteField() const { return m_invite; }
    QLineEdit *innField() const { return m_inn; }
    // The pending card; null while the list is empty.
    QFrame *pendingCard() const { return m_pendingCard; }
    QLabel *pendingTitle() const { return m_pendingTitle; }
    QList<QPushButton *> buttons() const { return m_buttons; }
    // Leaves the screen the way its opening leads: `welcomeRoad` after a sign-in on the
    // welcome screen, back to the sync settings over them.
    void leaveFor(const QString &welcomeRoad);

Q_SIGNALS:
    // After each change of isBusy(), with the controls already set for it.
    void busyChanged(bool busy);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildPendingCard();

    SyncProviders &m_sync;
    Navigator &m_navigator;
    JoinCompanyOpening m_opening;
    bool m_shownOnce = false;
    QList<PendingMembership> m_pending;
    bool m_busy = false;
    QVBoxLayout *m_layout = nullptr;
    QFrame *m_pendingCard = nullptr;
    QLabel *m_pendingTitle = nullptr;
    QLineEdit *m_invite = nullptr;
    QLineEdit *m_inn = nullptr;
    QFrame *m_innSection = nullptr;
    QList<QPushButton *> m_buttons;
    LatestRead m_pendingRead;
};

} // namespace kelmor
