#pragma once

#include <QWidget>

class QLabel;

namespace kelmor {

class Navigator;
struct SecurityProviders;

// The screen of "/": runs the start-up check right after it is shown and routes on.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    SplashScreen(SecurityProviders &security, Navigator &navigator, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    SecurityProviders &m_security;
    Navigator &m_navigator;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
};

} // namespace kelmor
