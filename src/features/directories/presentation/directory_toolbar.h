#pragma once

#include "features/directories/application/directory_filter.h"

#include <QWidget>

class QAction;
class QButtonGroup;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kelmor {

// The search field, the two-segment sort switch (by name, by date modified) and the
// sort direction button of a directory list, with the "shown / read" counter under them
// while the trimmed search is not empty. When the window leaves room for side navigation
// (700 wide) the three stand in one row; narrower, the field stands above the others.
class DirectoryToolbar : public QWidget {
    Q_OBJECT
public:
    explicit DirectoryToolbar(QWidget *parent = nullptr);

    QString searchText() const;
    DirectorySort sort() const { return m_sort; }
    bool descending() const { return m_descending; }
    // The counter's numbers: rows that pass the search, rows read.
    void setCounts(int shown, int total);

    bool isOneRow() const { return m_oneRow; }
    QLineEdit *searchField() const { return m_search; }
    QAction *clearAction() const { return m_clear; }
    QPushButton *titleSortButton() const { return m_byTitle; }
    QPushButton *updatedSortButton() const { return m_byUpdated; }
    QToolButton *directionButton() const { return m_direction; }
    QLabel *counter() const { return m_counter; }

Q_SIGNALS:
    void searchTextChanged(const QString &text);
    void sortChosen(DirectorySort sort);
    void descendingChanged(bool descending);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void arrange();
    void retranslate();
    void updateIcons();
    void updateCounter();

    QLineEdit *m_search = nullptr;
    QAction *m_clear = nullptr;
    QButtonGroup *m_sortGroup = nullptr;
    QPushButton *m_byTitle = nullptr;
    QPushButton *m_byUpdated = nullptr;
    QToolButton *m_direction = nullptr;
    QLabel *m_counter = nullptr;
    QGridLayout *m_grid = nullptr;
    QWidget *m_controls = nullptr;
    DirectorySort m_sort = DirectorySort::Title;
    bool m_descending = false;
    bool m_oneRow = false;
    bool m_arranged = false;
    int m_shown = 0;
    int m_total = 0;
};

} // namespace kelmor
