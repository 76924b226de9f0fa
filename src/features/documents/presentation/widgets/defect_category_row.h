#pragma once

#include "core/common/latest_read.h"
#include "features/directories/data/directory_scope.h"
#include "features/directories/domain/directory_definition.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QComboBox;
class QToolButton;

namespace kelmor {

class DirectoryRepository;
class ElidedLabel;

// The defect's category: a drop-down over the live rows of the "defect_categories"
// directory with buttons to add a category and to delete the chosen one. The category is
// held as text, so a stored name that no row offers any more shows first, chosen, until
// the user picks another. There is no empty choice: a category is emptied only by
// deleting it from the directory. It offers the categories of `scope` (those the defect's
// document may name).
class DefectCategoryRow : public QWidget {
    Q_OBJECT
public:
    DefectCategoryRow(DirectoryRepository &directories, DirectoryScope scope, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // Sets the text as the program; no textChosen.
    void setText(const QString &text);

    // The rows of the last read; empty while it runs and after a failed one.
    const QList<DirectoryEntity> &rows() const { return m_rows; }
    // Reads that have ended, failed ones included.
    int readCount() const { return m_readCount; }
    // The first row whose name is the trimmed text; none for an empty text.
    std::optional<DirectoryEntity> selectedCategory() const;

    QComboBox *comboBox() const { return m_combo; }
    QToolButton *addButton() const { return m_add; }
    QToolButton *removeButton() const { return m_remove; }

    // Reads the directory again.
    void reload();
    // Asks for a name, then adds it.
    void askToAdd();
    // Asks, then deletes the chosen category's row.
    void askToDelete();
    // Adds a row named `name` (nothing for a blank one) and chooses it. A failure is not
    // caught here.
    static QCoro::Task<> addCategory(QPointer<DefectCategoryRow> row, QString name);
    // Soft-deletes the row and empties the text. Defects that carry the name keep it.
    static QCoro::Task<> deleteCategory(QPointer<DefectCategoryRow> row, QString id);

Q_SIGNALS:
    // The user chose a category (or one was added or deleted).
    void textChosen(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showRows(QList<DirectoryEntity> rows);
    void refresh();
    void retranslate();
    void choose(const QString &text);

    DirectoryRepository &m_directories;
    DirectoryScope m_scope;
    QString m_text;
    QList<DirectoryEntity> m_rows;
    LatestRead m_read;
    int m_readCount = 0;
    ElidedLabel *m_label = nullptr;
    QComboBox *m_combo = nullptr;
    QToolButton *m_add = nullptr;
    QToolButton *m_remove = nullptr;
};

} // namespace kelmor
