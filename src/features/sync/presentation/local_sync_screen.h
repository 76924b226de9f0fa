#pragma once

#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace kelmor {

class BusyButton;
class Message;
class Navigator;
class PeerHostController;
class PeerLinkController;

// "/settings/local-sync": the direct exchange with a second device on the same network.
// The host panel opens access here and shows the code and this machine's addresses; the
// connect panel runs one exchange with another device's address and code. Access and
// the last result outlive the screen (the controllers live for the process).
class LocalSyncScreen : public QWidget {
    Q_OBJECT
public:
    LocalSyncScreen(PeerHostController &host, PeerLinkController &link, Navigator &navigator,
                    QWidget *parent = nullptr);

    QLineEdit *addressField() const { return m_address; }
    QLineEdit *codeField() const { return m_code; }
    BusyButton *syncButton() const { return m_sync; }
    QPushButton *hostButton() const { return m_hostButton; }
    QWidget *hostPanel() const { return m_hostPanel; }
    QWidget *connectPanel() const { return m_connectPanel; }
    QLabel *stageLabel() const { return m_stage; }
    // The connect panel's message (error or result), null when none is shown.
    Message *linkMessage() const;

    // Runs the exchange with the two fields' texts.
    void startSync();

protected:
    void changeEvent(QEvent *event) override;

private:
    void showHostState();
    // The glyphs follow the theme's colours and the host button's kind.
    void paintIcons();
    void showLinkState();

    PeerHostController &m_host;
    PeerLinkController &m_link;
    QWidget *m_hostPanel = nullptr;
    QVBoxLayout *m_hostContent = nullptr;
    QPushButton *m_hostButton = nullptr;
    QWidget *m_connectPanel = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_code = nullptr;
    QAction *m_addressIcon = nullptr;
    QAction *m_codeIcon = nullptr;
    BusyButton *m_sync = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_stage = nullptr;
    QPointer<Message> m_linkMessage;
};

} // namespace kelmor
