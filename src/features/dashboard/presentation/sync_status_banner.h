#pragma once

#include "features/dashboard/application/sync_banner_status.h"

#include <QFrame>

class QLabel;

namespace kelmor {

class ElidedLabel;
class TrailingWrapLayout;

// The strip under the update banner that tells a `SyncBannerStatus`: "offlineMode" alone
// with a struck-through cloud while synchronisation is not set up; "syncLastRunFailed"
// (an alert in the danger colour) after a refused or failed run, with "syncPending" and
// the count under it when records wait, and "offlineMode" at its end when the run could
// not reach the server; "syncPending" with the count (an upload icon in the warning
// colour) while records wait; "syncRestoredHeadline" over "syncRestoredNeedsRun" (two
// chasing arrows in the warning colour) after a restore until a run has ended well;
// "syncAllSynced" (a tick in the success colour). The texts
// stay whole and the note goes under them when both do not fit on one line. It does not
// react to taps; whoever holds it hides it when there is nothing to say.
class SyncStatusBanner : public QFrame {
    Q_OBJECT
public:
    explicit SyncStatusBanner(QWidget *parent = nullptr);

    void setStatus(const SyncBannerStatus &status);
    const SyncBannerStatus &status() const { return m_status; }
    // The first line as it reads in the current language.
    QString text() const;
    // The line under the first: the count under a failure, what restored data need;
    // empty while it is not shown.
    QString waitingText() const;
    // Whether "offlineMode" stands beside or under a failure.
    bool showsOffline() const;
    // "offlineMode" in the current language, also while it is not shown.
    QString offlineText() const;
    // Whether the offline note stands under the texts at the current width.
    bool isOfflineBelow() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    SyncBannerStatus m_status;
    QLabel *m_icon = nullptr;
    ElidedLabel *m_text = nullptr;
    ElidedLabel *m_waiting = nullptr;
    ElidedLabel *m_offline = nullptr;
    TrailingWrapLayout *m_texts = nullptr;
};

} // namespace kelmor
