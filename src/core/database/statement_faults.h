#pragma once

#include <QString>

#include <atomic>

namespace kelmor {

// A test seam of the connection: it counts the statements run after it was armed and
// makes a chosen one fail as the engine would fail it (a full disk, an I/O error, a busy
// file). The application never installs one; the connection checks one pointer per
// statement. Armed from the test's thread while the worker is idle, read on the worker.
class StatementFaults {
public:
    // Counts from zero again; the `nth` statement from now (1-based) fails with `code`.
    void failNth(int nth, int code);
    // Counts from zero again; the statement after `skip` others whose text holds
    // `fragment` fails with `code`.
    void failMatching(const QString &fragment, int skip, int code);
    // Counts from zero again and fails nothing.
    void countOnly();

    // Statements run since the last arming.
    int statementsRun() const { return m_seen.load(); }
    // Whether the armed failure was raised.
    bool fired() const { return m_fired.load(); }

    // Called by the connection before it runs a statement; throws the armed failure as
    // a DatabaseException carrying `code` when this statement is the chosen one.
    void beforeStatement(const QString &sql);

private:
    std::atomic<int> m_seen{0};
    std::atomic<int> m_failAt{0};
    std::atomic<int> m_code{0};
    std::atomic<bool> m_fired{false};
    // Set while the worker is idle, read on it: the queue that hands it work orders them.
    QString m_fragment;
    std::atomic<int> m_matchesLeft{0};
};

} // namespace kelmor
