#pragma once

#include <QWidget>

class QToolButton;

namespace kelmor {

class ElidedLabel;

// The top bar of a directory list in selection mode: a close button that ends the mode,
// "Selected: N", the select-all (or clear-selection) action and, where the table allows
// it, the delete action. It takes the system back (Esc) while shown, which ends the
// selection before anything goes back.
class DirectorySelectionBar : public QWidget {
    Q_OBJECT
public:
    explicit DirectorySelectionBar(QWidget *parent = nullptr);

    // The number of selected ids, whether the shown rows are all selected, whether the
    // delete action exists and whether it is enabled.
    void showState(qsizetype count, bool allShownSelected, bool deleteShown, bool deleteEnabled);

    QString title() const;
    bool showsDeselectAll() const { return m_allSelected; }
    QToolButton *closeButton() const { return m_close; }
    QToolButton *selectAllButton() const { return m_selectAll; }
    QToolButton *deleteButton() const { return m_delete; }

public Q_SLOTS:
    // The platform's back request: ends the selection.
    void handleSystemBack();

Q_SIGNALS:
    void closeRequested();
    void selectAllRequested();
    void deselectAllRequested();
    void deleteRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QToolButton *m_close = nullptr;
    ElidedLabel *m_title = nullptr;
    QToolButton *m_selectAll = nullptr;
    QToolButton *m_delete = nullptr;
    qsizetype m_count = 0;
    bool m_allSelected = false;
};

} // namespace kelmor
