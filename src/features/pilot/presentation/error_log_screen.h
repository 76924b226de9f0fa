#pragma once

#include "core/common/latest_read.h"
#include "core/diagnostics/error_log_entry.h"
#include "features/pilot/presentation/tester_screen_parts.h"

#include <QList>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace kelmor {

class AppListCard;
class Navigator;
struct CoreProviders;

// The error journal ("/settings/error-log", reachable signed out too): export and clear
// side by side, then one card per entry, newest first (at most 200), or the "no errors"
// card. A card opens the entry's details; clear asks first. The ring turns until the first
// list; a failed listing shows "unexpected_error" in its place.
class ErrorLogScreen : public TesterScreen {
    Q_OBJECT
public:
    ErrorLogScreen(CoreProviders &core, Navigator &navigator, QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    bool isBusy() const { return m_busy; }
    const std::vector<ErrorLogEntry> &entries() const { return m_entries; }
    const QList<AppListCard *> &cards() const { return m_cards; }
    TesterButton *exportButton() const { return m_export; }
    TesterButton *clearButton() const { return m_clear; }
    // The failed-listing text, shown in place of the list; none while the list shows.
    QLabel *failureLabel() const { return m_failure; }

    // Reads the journal again; the shown list stays until the new one replaces it.
    void reload();
    // Opens the details of the entry at `index` in a dialog that Esc or "back" closes.
    void showDetails(int index);

    // An entry's card title: its user message, else its technical message, else the
    // "unexpected_error" text.
    static QString entryTitle(const ErrorLogEntry &entry);
    // Its time, " · " and the category, then " · " and the screen when there is one.
    static QString entrySubtitle(const ErrorLogEntry &entry);
    // What the details show, one line each: the time, level and category, then the screen,
    // action, user message and technical message where set. Never the stack trace, the
    // document id or the extra data.
    static QStringList detailLines(const ErrorLogEntry &entry);

protected:
    void changeEvent(QEvent *event) override;

private:
    friend struct ErrorLogSteps;

    void showEntries(std::vector<ErrorLogEntry> entries);
    void showFailure();
    void exportLog();
    void askToClear();
    void setBusy(bool busy);
    void updateButtons();

    CoreProviders &m_core;
    std::vector<ErrorLogEntry> m_entries;
    QList<AppListCard *> m_cards;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLabel *m_failure = nullptr;
    TesterButton *m_export = nullptr;
    TesterButton *m_clear = nullptr;
    bool m_loaded = false;
    bool m_busy = false;
    LatestRead m_read;
};

} // namespace kelmor
