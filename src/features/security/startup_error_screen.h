#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace kelmor {

class Navigator;
class Providers;

// The screen of "/startup-error?code=...": what went wrong at start-up, a retry and the
// way to the error journal.
class StartupErrorScreen : public QWidget {
    Q_OBJECT
public:
    StartupErrorScreen(std::optional<QString> code, Providers &providers, Navigator &navigator,
                       QWidget *parent = nullptr);

    // Whether a copy of the database from before its last upgrade can be put back. The
    // restore itself comes with schema upgrades; until then no such copy is ever made.
    void setBackupAvailable(bool available);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    std::optional<QString> m_code;
    Navigator &m_navigator;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_codeChip = nullptr;
    QPushButton *m_retry = nullptr;
    QPushButton *m_diagnostics = nullptr;
    QPushButton *m_restore = nullptr;
};

} // namespace kelmor
