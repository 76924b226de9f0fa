#pragma once

#include "features/sync/application/sync_state.h"

#include <QFrame>
#include <QString>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kelmor {

class ElidedLabel;

// The status card of the sync settings: the server, the running sync's progress or the
// last run's outcome, the hint that keeps a sync from starting, the warning about rows
// the server keeps refusing, and the button that starts a sync. Under a refusal of the
// active company's tax number, for an account in no company, a button offers to ask the
// company that has it to take the account in; whoever holds the card acts on it.
class SyncStatusCard : public QFrame {
    Q_OBJECT
public:
    // What the card shows besides the sync state.
    struct Context {
        std::optional<QString> serverAddress;
        bool canSync = false;
        bool mustChangePassword = false;
        // The account is in no company yet.
        bool withoutCompany = false;
    };

    // "Отправлено 1, получено 2, конфликтов 0, файлы ↑3 ↓4".
    static QString summaryLine(const SyncSummary &summary);
    // Local hours, minutes and seconds, two digits each.
    static QString timeText(const QDateTime &time);

    explicit SyncStatusCard(QWidget *parent = nullptr);

    void showState(const SyncState &state, const Context &context);

    QPushButton *syncButton() const { return m_sync; }
    // "Отправить заявку в эту компанию"; hidden unless the last run was refused so.
    QPushButton *askToJoinButton() const { return m_askToJoin; }
    QProgressBar *progressBar() const { return m_progress; }
    // The shown lines, top to bottom, without the server and the warning.
    QStringList shownLines() const;
    // The warning's text; empty while it is hidden.
    QString stuckWarning() const;
    QLabel *stuckWarningLabel() const { return m_stuckText; }
    QString serverLine() const;

private:
    ElidedLabel *m_server = nullptr;
    QProgressBar *m_progress = nullptr;
    QList<QLabel *> m_lines;
    QWidget *m_stuckRow = nullptr;
    QLabel *m_stuckText = nullptr;
    QPushButton *m_askToJoin = nullptr;
    QPushButton *m_sync = nullptr;
};

} // namespace kelmor
