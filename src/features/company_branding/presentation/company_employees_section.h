#pragma once

#include "core/common/latest_read.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace kelmor {

class AppListCard;
class DirectoryRepository;

// What an employee's card shows: its name and the position ("" when blank).
struct CompanyEmployeeCard {
    QString id;
    QString name;
    QString position;
};

// The employees of a company on the company form: one card per live employee but the
// primary one, most recently updated first, each with its position when it has one, and
// an "Add employee" button. Read anew at each `reload`; while the read runs, and when it
// fails, only the button shows.
class CompanyEmployeesSection : public QWidget {
    Q_OBJECT
public:
    CompanyEmployeesSection(DirectoryRepository &directories, QWidget *parent = nullptr);

    void reload(const QString &companyId, const std::optional<QString> &primaryEmployeeId);
    // Cards and the button are disabled while the form is busy.
    void setBusy(bool busy);

    QList<AppListCard *> cards() const { return m_cards; }
    QPushButton *addButton() const { return m_add; }
    bool isLoading() const { return m_read.isRunning(); }

Q_SIGNALS:
    // An employee's card (with its id) or the add button (none).
    void employeeOpened(const std::optional<QString> &id);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showRows(QList<CompanyEmployeeCard> rows);
    void clearCards();
    void retranslate();

    DirectoryRepository &m_directories;
    QVBoxLayout *m_cardsLayout = nullptr;
    QPushButton *m_add = nullptr;
    QList<AppListCard *> m_cards;
    LatestRead m_read;
    bool m_busy = false;
};

} // namespace kelmor
