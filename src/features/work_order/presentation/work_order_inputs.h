#pragma once

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QToolButton;

namespace kelmor {

class BlockFieldSet;
class ElidedLabel;
class LabeledTextField;

// A work-order date: a read-only field showing the column's text as stored, with a
// calendar button. A click on the field or the button, and Return or Space on the field,
// open the calendar (this year, or the wide range); a picked day replaces the text as
// "dd.MM.yyyy", a closed calendar changes nothing. A date cannot be typed or emptied.
class WorkOrderDateField : public QWidget {
    Q_OBJECT
public:
    WorkOrderDateField(const QString &label, const QString &column, bool wide, BlockFieldSet &fields,
                       QWidget *parent = nullptr);

    LabeledTextField *field() const { return m_field; }
    QToolButton *calendarButton() const { return m_button; }
    void openCalendar();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_column;
    bool m_wide;
    BlockFieldSet &m_fields;
    LabeledTextField *m_field = nullptr;
    QToolButton *m_button = nullptr;
};

// A yes/no flag: the label, then the segments "Yes" and "No", exactly one chosen (yes for
// the texts `isYesText` accepts). Choosing the other segment stores "yes" or "no";
// choosing the one already shown writes nothing.
class YesNoField : public QWidget {
    Q_OBJECT
public:
    YesNoField(const QString &label, const QString &column, BlockFieldSet &fields, QWidget *parent = nullptr);

    QAbstractButton *yesButton() const;
    QAbstractButton *noButton() const;

private:
    void refresh();

    QString m_column;
    BlockFieldSet &m_fields;
    QButtonGroup *m_group = nullptr;
};

} // namespace kelmor
