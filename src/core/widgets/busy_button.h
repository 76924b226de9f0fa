#pragma once

#include <QIcon>
#include <QPushButton>

class QTimer;

namespace kelmor {

// A push button for an action that runs a while: busy, it is disabled and shows a
// turning progress ring in place of its icon and the busy text in place of its label.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(QWidget *parent = nullptr);

    // What the button shows when idle and when busy.
    void setIdleContent(const QString &text, const QIcon &icon);
    void setBusyText(const QString &text);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

private:
    void showContent();
    void paintRingFrame();

    bool m_busy = false;
    QString m_idleText;
    QIcon m_idleIcon;
    QString m_busyText;
    int m_angle = 0;
    QTimer *m_timer = nullptr;
};

} // namespace kelmor
