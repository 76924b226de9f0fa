#pragma once

#include <QFrame>

#include <functional>

namespace kelmor {

// A frame that acts as one button: it takes focus (Tab or click), and a click that
// starts and ends inside it, Return, Enter or Space (without modifiers, not repeated)
// run its action while it is enabled.
class TappableFrame : public QFrame {
    Q_OBJECT
public:
    explicit TappableFrame(std::function<void()> onTap, QWidget *parent = nullptr);

    // Runs the action as a click would. Last thing the caller does: the action may
    // navigate away and delete this frame.
    void tap();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

} // namespace kelmor
