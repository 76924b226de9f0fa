#pragma once

#include "core/common/latest_read.h"
#include "features/pilot/application/pilot_readiness_service.h"

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kelmor {

class ElidedButton;
class KelmorAppBar;
class LoadStatePages;
class Navigator;
class ProgressRing;
struct PilotProviders;

// The readiness checks ("/settings/pilot-readiness"): a ring until the first run
// answers, then one card per check, a green tick or a red mark, with the hint under a
// failed check. "Retry" starts another run at once, also while one is still going; the
// cards stay until the run started last answers, and only its answer is shown.
class PilotReadinessScreen : public QWidget {
    Q_OBJECT
public:
    PilotReadinessScreen(PilotProviders &pilot, Navigator &navigator, QWidget *parent = nullptr);

    KelmorAppBar *appBar() const { return m_appBar; }
    ElidedButton *retryButton() const { return m_retry; }
    // The checks shown (empty until the first answer) and whether a run is going.
    const QList<PilotReadinessCheck> &shownChecks() const { return m_checks; }
    bool isRunning() const { return m_running; }
    // How many runs were started.
    int runsStarted() const { return m_runsStarted; }

    void runChecks();

Q_SIGNALS:
    // A run started while none was going, or the answer of the run started last is shown.
    void runningChanged(bool running);
    // The answer of the run started last is shown.
    void checksShown();

protected:
    void changeEvent(QEvent *event) override;

private:
    void showChecks(const QList<PilotReadinessCheck> &checks);
    void rebuildCards();
    QWidget *makeCard(const PilotReadinessCheck &check);
    void retranslate();

    PilotProviders &m_pilot;
    KelmorAppBar *m_appBar = nullptr;
    LoadStatePages *m_pages = nullptr;
    QWidget *m_results = nullptr;
    QVBoxLayout *m_cardList = nullptr;
    ElidedButton *m_retry = nullptr;
    ProgressRing *m_retryRing = nullptr;
    QList<PilotReadinessCheck> m_checks;
    LatestRead m_read;
    // Set before runningChanged(true) is told, so a run that answers at once still comes after it.
    bool m_running = false;
    int m_runsStarted = 0;
};

} // namespace kelmor
