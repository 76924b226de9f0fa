#pragma once

#include <QFrame>

class QLabel;

namespace kelmor {

class ElidedLabel;
class TrailingWrapLayout;

// The strip under the update banner that tells how many records wait to be sent
// ("syncPending" with the count and an upload icon in the warning colour) or that
// everything is synchronised ("syncAllSynced", a tick in the success colour), with
// "offlineMode" at its end while the device works without the server; the text stays
// whole and the note goes under it when both do not fit on one line. It does not react
// to taps.
class SyncStatusBanner : public QFrame {
    Q_OBJECT
public:
    explicit SyncStatusBanner(QWidget *parent = nullptr);

    void setWaitingCount(qint64 count);
    qint64 waitingCount() const { return m_count; }
    void setOffline(bool offline);
    bool showsOffline() const { return m_offlineShown; }
    QString text() const;
    // "offlineMode" in the current language, also while it is not shown.
    QString offlineText() const;
    // Whether the offline note stands under the text at the current width.
    bool isOfflineBelow() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    qint64 m_count = 0;
    bool m_offlineShown = false;
    QLabel *m_icon = nullptr;
    ElidedLabel *m_text = nullptr;
    ElidedLabel *m_offline = nullptr;
    TrailingWrapLayout *m_texts = nullptr;
};

} // namespace kelmor
