#pragma once

#include <QFrame>

class QLabel;

namespace kelmor {

class ElidedLabel;

// The strip under the update banner that tells how many documents wait for
// synchronisation ("syncPending" with the count and an upload icon in the warning
// colour) or that everything is synchronised ("syncAllSynced", a tick in the success
// colour), with "offlineMode" at its end. It does not react to taps.
class SyncStatusBanner : public QFrame {
    Q_OBJECT
public:
    explicit SyncStatusBanner(QWidget *parent = nullptr);

    void setWaitingCount(int count);
    int waitingCount() const { return m_count; }
    QString text() const;
    QString offlineText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    int m_count = 0;
    QLabel *m_icon = nullptr;
    ElidedLabel *m_text = nullptr;
    ElidedLabel *m_offline = nullptr;
};

} // namespace kelmor
