#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kelmor {

class AppDatabase;
class Navigator;

// The screen of "/startup-error?code=...": what went wrong at start-up, a retry, the
// way to the error journal and, when a copy of the database from before its last schema
// upgrade exists, the way back to that copy.
class StartupErrorScreen : public QWidget {
    Q_OBJECT
public:
    // `database` answers whether a pre-migration copy exists and restores it.
    StartupErrorScreen(std::optional<QString> code, AppDatabase &database, Navigator &navigator,
                       QWidget *parent = nullptr);

    // Shows or hides the restore button; the screen asks the database itself when built.
    void setBackupAvailable(bool available);
    // While busy every button is disabled and a progress indicator runs.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void updateIcons();
    void confirmRestore();

    std::optional<QString> m_code;
    AppDatabase &m_database;
    Navigator &m_navigator;
    bool m_busy = false;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_codeChip = nullptr;
    QPushButton *m_retry = nullptr;
    QPushButton *m_diagnostics = nullptr;
    QPushButton *m_restore = nullptr;
    QProgressBar *m_progress = nullptr;
};

} // namespace kelmor
