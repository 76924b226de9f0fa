#pragma once

#include "core/widgets/elided_button.h"

#include <QIcon>

class QTimer;

namespace kelmor {

// A push button for an action that runs a while: busy, it is disabled and shows a
// turning progress ring in place of its icon and the busy text in place of its label.
// Focused when it turns busy, it has the focus again when the work ends
// (setEnabledDuringWork).
// A label wider than the button is elided (the whole label in the tooltip).
class BusyButton : public ElidedButton {
    Q_OBJECT
public:
    explicit BusyButton(QWidget *parent = nullptr);

    // What the button shows when idle and when busy.
    void setIdleContent(const QString &text, const QIcon &icon);
    void setBusyText(const QString &text);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

Q_SIGNALS:
    void busyChanged(bool busy);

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
