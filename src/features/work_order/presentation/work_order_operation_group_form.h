#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kelmor {

class LabeledTextField;

// The form that adds several operations under one reason: the reason, then numbered rows
// of operation name and labour hours, and a button that adds a row. At least one row is
// always there; each row has a delete button while there are two or more.
class WorkOrderOperationGroupForm : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QWidget *card = nullptr;
        QLabel *header = nullptr;
        QToolButton *remove = nullptr;
        LabeledTextField *name = nullptr;
        LabeledTextField *hours = nullptr;
    };
    // One operation as typed: the name and the hours, trimmed.
    struct Entry {
        QString name;
        QString hours;
    };

    explicit WorkOrderOperationGroupForm(QWidget *parent = nullptr);

    LabeledTextField *reasonField() const { return m_reason; }
    QPushButton *addButton() const { return m_add; }
    const QList<Row> &rows() const { return m_rows; }

    void addRow();
    void removeRow(int index);

    // The trimmed reason, and the rows in order (those without a name too).
    QString reason() const;
    QList<Entry> entries() const;
    // Something was typed: a reason, or a name or hours in any row.
    bool hasInput() const;

    // The controls in Tab order: the reason, each row's delete button (when shown), name
    // and hours, then the add button.
    QList<QWidget *> focusChain() const;

Q_SIGNALS:
    // A row was added or removed.
    void rowsChanged();

private:
    void renumber();

    LabeledTextField *m_reason = nullptr;
    QVBoxLayout *m_rowColumn = nullptr;
    QPushButton *m_add = nullptr;
    QList<Row> m_rows;
};

} // namespace kelmor
