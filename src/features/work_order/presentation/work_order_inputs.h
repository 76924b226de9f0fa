#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QToolButton;

namespace kelmor {

class AppIcon;
class BlockFieldSet;
class ElidedLabel;
class LabeledTextField;

// A read-only field showing the column's text as stored, with a button at its end. A
// click on the field or the button, and Return or Space on the field, open the picker;
// a picked value replaces the text, a closed picker changes nothing. The text cannot be
// typed or emptied.
class WorkOrderPickedField : public QWidget {
    Q_OBJECT
public:
    LabeledTextField *field() const { return m_field; }
    QToolButton *pickButton() const { return m_button; }
    void openPicker();

protected:
    // `name` tells the object names apart: "<name>Field_<column>", "pick<Name>_<column>".
    WorkOrderPickedField(const QString &label, const QString &column, const QString &name, const AppIcon &icon,
                         BlockFieldSet &fields, QWidget *parent);
    // Opens the picker on the field's text; `done` takes the picked text.
    virtual void pick(const QString &text, std::function<void(QString)> done) = 0;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_column;
    BlockFieldSet &m_fields;
    LabeledTextField *m_field = nullptr;
    QToolButton *m_button = nullptr;
};

// A work-order date with a calendar (this year, or the wide range); a picked day is
// stored as "dd.MM.yyyy".
class WorkOrderDateField : public WorkOrderPickedField {
    Q_OBJECT
public:
    WorkOrderDateField(const QString &label, const QString &column, bool wide, BlockFieldSet &fields,
                       QWidget *parent = nullptr);

    QToolButton *calendarButton() const { return pickButton(); }
    void openCalendar() { openPicker(); }

protected:
    void pick(const QString &text, std::function<void(QString)> done) override;

private:
    bool m_wide;
};

// A work period's start or end time with the time dialog; a picked time is stored as
// "HH:mm".
class WorkOrderTimeField : public WorkOrderPickedField {
    Q_OBJECT
public:
    WorkOrderTimeField(const QString &label, const QString &column, BlockFieldSet &fields, QWidget *parent = nullptr);

protected:
    void pick(const QString &text, std::function<void(QString)> done) override;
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
